#pragma once

#include "render/Screen.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

// The monitor description of this platform. Until monitors are queried from
// the display, the primary monitor has a settable frame, 1280x1024 at first.
class ScreenWin : public Screen {
public:
    Rect frame() override;

    // The screen of the primary monitor. Any thread.
    static boost::shared_ptr<Screen> primary();
    static void setPrimaryFrame(const Rect& frame);

private:
    ScreenWin() {}
};

} // namespace tesvara
