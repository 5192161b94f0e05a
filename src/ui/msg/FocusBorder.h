#pragma once

#include "render/Geometry.h"

namespace tesvara {

class Window;

// The blue ring of the message widgets around what has the keyboard or a
// hovering drop: the atlas nine-slice "focus.border" (insets 10), one shared
// instance, drawn over the rectangle grown by 5 on every side.
void drawFocusBorder(Window* window, const Rect& rect);

} // namespace tesvara
