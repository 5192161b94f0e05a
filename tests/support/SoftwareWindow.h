#pragma once

// A window of the software back end with a frame buffer of its own size and
// no monitor: what golden tests and benchmarks draw into.

#include "platform/win/WindowPixo.h"
#include "support/SoftwareFrame.h"

#include <boost/shared_ptr.hpp>

namespace tesvara::test {

class SoftwareWindow : public WindowPixo {
public:
    SoftwareWindow(int pixelsWide, int pixelsHigh)
        : WindowPixo(boost::shared_ptr<Screen>(new FixedSizeScreen(pixelsWide, pixelsHigh)))
    {
        openFrameBuffer(pixelsWide, pixelsHigh);
        setViewport(pixelsWide, pixelsHigh);
        applyViewport();
        resetInput();
    }
};

} // namespace tesvara::test
