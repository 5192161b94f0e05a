#pragma once

#include "render/Geometry.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

// A monitor, held by boost::shared_ptr<Screen>.
class Screen {
public:
    // The whole monitor rectangle in pixels.
    virtual Rect frame() = 0;

    // The monitor of the foreground window (the primary one when there is
    // none); the viewer opens there. The platform defines both.
    static boost::shared_ptr<Screen> forForegroundWindow();
    // The primary monitor. Any thread.
    static boost::shared_ptr<Screen> forPrimaryMonitor();

protected:
    virtual ~Screen() {}
};

} // namespace tesvara
