#pragma once

// The viewer's words on a screen a test captured (XDesktop.h): light grey
// text, not a page's white, which a tab behind a viewer not yet drawn
// shows. Counted in pixels, on a screen of 1024 by 768.

#include "platform/shim/raster/FrameBuffer.h"

#include <cstdint>
#include <cstdlib>

namespace tesvara::test {

// Pixels of the viewer's words in a band of the screen's rows.
inline int viewerWordsIn(const shim::FrameBuffer& screen, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom && y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const uint32_t pixel = screen.pixel(x, y);
            if (std::abs(static_cast<int>((pixel >> 16) & 0xFF) - 230) < 20
                && std::abs(static_cast<int>((pixel >> 8) & 0xFF) - 230) < 20
                && std::abs(static_cast<int>(pixel & 0xFF) - 230) < 20)
                ++count;
        }
    }
    return count;
}

// The words of the status panel, in the middle of the screen, 40% down:
// some 90 pixels for "Loading...", over a hundred for a failure's message
// and cause, some 470 for "The feed holds no pictures the viewer can show.".
inline int statusWords(const shim::FrameBuffer& screen)
{
    return viewerWordsIn(screen, 230, 400);
}

} // namespace tesvara::test
