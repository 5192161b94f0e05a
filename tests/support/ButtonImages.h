#pragma once

#include "render/BitmapSlice.h"
#include "ui/widgets/Button.h"

#include <cstring>

namespace tesvara::test {

// The button's normal image is the named piece of the interface atlas.
inline bool showsImage(const Button& button, const char* name)
{
    const BitmapSlice part = getUiPart(name);
    return button.normalImage().bitmap == part.bitmap &&
           std::memcmp(&button.normalImage().corners, &part.corners, sizeof part.corners) == 0;
}

} // namespace tesvara::test
