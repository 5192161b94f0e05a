#pragma once

// A window of the software back end with a frame buffer of its own size and
// no monitor: what golden tests and benchmarks draw into.

#include "platform/win/WindowPixo.h"
#include "support/SoftwareFrame.h"

#include <boost/shared_ptr.hpp>

namespace tesvara::test {

class SoftwareWindow : public WindowPixo {
public:
    SoftwareWindow(int width, int height) : WindowPixo(boost::shared_ptr<Screen>(new FixedSizeScreen(width, height)))
    {
        openFrameBuffer(width, height);
        setViewport(width, height);
        applyViewport();
        resetInput();
    }
};

} // namespace tesvara::test
