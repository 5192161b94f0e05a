/*
 * Draws the focus frame around a rectangle; the slice is looked up on the first call and reused
 * afterwards.
 */
#include "ui/msg/FocusBorder.h"

#include "render/BitmapSlice.h"
#include "render/Window.h"

namespace tesvara {

void drawFocusBorder(Window* window, const Rect& rect)
{
    static const BitmapSlice9 border(getUiPart("focus.border"), 10.0f, 10.0f);
    window->drawSlice9(rect.x - 5.0f, rect.y - 5.0f, rect.width + 10.0f, rect.height + 10.0f, border);
}

} // namespace tesvara
