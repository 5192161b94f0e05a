#pragma once

#include <cstdint>

namespace tesvara {

// A colour of components 0 to 1 (premultiplied where the pixel is) as a
// bitmap pixel 0xAARRGGBB; each component is scaled by 255, truncated and
// capped at 255.
uint32_t packColor(float r, float g, float b, float a);

// Starts the gradients' noise over, as in a fresh process.
void restartGradientNoiseForTesting();

} // namespace tesvara
