#pragma once

// Layered windows: a window whose picture is an image with per-pixel alpha
// times a constant alpha, composed here. On X11 the composed picture is
// shown over a copy of the screen beneath the window, taken when the window
// is shown or moves and again when a window beneath it goes, as a composing
// desktop would show what lies beneath; the null display keeps every
// composed frame for tests.

#include "platform/shim/msg/Messages.h"

#include <cstdint>
#include <vector>

namespace tesvara::shim {

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0x00;
// The source has per-pixel alpha (premultiplied).
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_ALPHA = 0x00000002;

// Gives the WS_EX_LAYERED window its picture: `pixels` (premultiplied blue,
// green, red, alpha, width × height rows, the window's size) times the
// blend's constant alpha. Null pixels keep the picture given before and
// apply only the new constant alpha, as a fade step does. FALSE for a window
// that is not layered, a flag other than ULW_ALPHA or a size that does not
// match. The window's thread.
BOOL UpdateLayeredWindow(HWND window, const uint32_t* pixels, int width, int height, const BLENDFUNCTION* blend,
                         DWORD flags);

// A window that covered `area` of the screen was hidden or destroyed: the
// shown layered windows over that area take their copy of the screen beneath
// them again and show their pictures over it. Any thread.
void layeredWindowsUncovered(HWND gone, const RECT& area);

// One picture composed for a layered window: premultiplied pixels (the
// image times the constant alpha), before any background.
struct LayeredFrame {
    int width = 0;
    int height = 0;
    BYTE constantAlpha = 0;
    std::vector<uint32_t> pixels;
};

// Tests on the null display: the frames composed for the window so far,
// oldest first, kept until cleared.
std::vector<LayeredFrame> layeredFramesForTesting(HWND window);
void clearLayeredFramesForTesting(HWND window);

// Blends count premultiplied pixels of `top` over those of `under`.
void blendPremultipliedOver(const uint32_t* top, uint32_t* under, size_t count);

// The image times a constant alpha, channel by channel, rounded.
void composeLayeredPixels(const uint32_t* pixels, size_t count, BYTE constantAlpha, std::vector<uint32_t>& out);

} // namespace tesvara::shim
