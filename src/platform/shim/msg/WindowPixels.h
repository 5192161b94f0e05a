#pragma once

// Pixels to and from a window: the blit a software renderer ends its frame
// with, and a snapshot of what a window shows.

#include "platform/shim/msg/Messages.h"

#include <cstdint>
#include <vector>

namespace tesvara::shim {

// Copies width × height 32-bit pixels (memory order blue, green, red, alpha;
// rows pitchBytes apart) to the window of the device context at (x, y).
// False when the window is not on the display.
BOOL blitPixels(HDC dc, int x, int y, int width, int height, const void* pixels, int pitchBytes);

// The window's client area in the same layout (alpha 255), row after row.
BOOL captureWindowPixels(HWND window, std::vector<uint32_t>& pixels, int* width, int* height);

} // namespace tesvara::shim
