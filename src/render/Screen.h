#pragma once

#include "render/Geometry.h"

namespace tesvara {

// A monitor, held by boost::shared_ptr<Screen>.
class Screen {
public:
    // The whole monitor rectangle in pixels.
    virtual Rect frame() = 0;

protected:
    ~Screen() {}
};

} // namespace tesvara
