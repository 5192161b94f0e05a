#pragma once

// The platform's image decoder (declared in render/ImageDecode.h) and the
// scaling step it shares between its two forms.

#include "render/ImageDecode.h"

namespace tesvara {

namespace shim {
class Image;
}

// The scaling step shared by both.
uint32_t* scaleImageToFit(const shim::Image& image, const Vec2& maxSize, Vec2& outSize,
                          int& outWidth);

} // namespace tesvara
