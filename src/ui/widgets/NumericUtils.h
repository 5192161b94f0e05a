#pragma once

// Rounding and stepping helpers shared by the viewer's layout, the text
// layout and the text fields. `lerp` lives with the geometry types.

#include "render/Geometry.h"

namespace tesvara {

// roundHalfAway under the name the viewer's layout uses.
float roundToInt(float x);

// Both coordinates through roundToInt.
Vec2 roundPoint(const Vec2& point);

// Steps back over the one line break (LF, CR LF or CR) that ends just before
// `position`; otherwise returns `position`. Lands on the CR of a CR LF.
const wchar_t* skipLineBreakBackward(const wchar_t* position, const wchar_t* begin);

} // namespace tesvara
