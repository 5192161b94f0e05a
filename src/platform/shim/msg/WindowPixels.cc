/*
 * Passes 32-bit pixels between callers and the display layer, looking the window up in the window
 * table first so that an unknown handle fails before the display is asked.
 */
#include "platform/shim/msg/WindowPixels.h"

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/WindowTable.h"

namespace tesvara::shim {

BOOL blitPixels(HDC dc, int x, int y, int width, int height, const void* pixels, int pitchBytes)
{
    HWND window = WindowFromDC(dc);
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    // A row holds 4 bytes per pixel, so a width of 100 needs a pitch of at least 400.
    if (!record || !record->visible || !pixels || width <= 0 || height <= 0 || pitchBytes < width * 4)
        return FALSE;
    return DisplayLayer::instance().blit(window, x, y, width, height, pixels, pitchBytes) ? TRUE : FALSE;
}

BOOL captureWindowPixels(HWND window, std::vector<uint32_t>& pixels, int* width, int* height)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !width || !height)
        return FALSE;
    RECT rect = record->rect();
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The size is written only after a successful capture; a failure leaves it untouched.
    if (!DisplayLayer::instance().capture(window, w, h, pixels))
        return FALSE;
    *width = w;
    *height = h;
    return TRUE;
}

} // namespace tesvara::shim
