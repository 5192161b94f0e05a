#pragma once

// Pieces for drawing a layer tree with the software back end without a
// monitor: a screen of a fixed size and a root that clears the frame (the
// back end keeps the previous frame's pixels otherwise).

#include "render/Layer.h"
#include "render/Screen.h"
#include "render/Window.h"

namespace tesvara::test {

class FixedSizeScreen : public Screen {
public:
    FixedSizeScreen(int width, int height) : width_(width), height_(height) {}
    Rect frame() override { return Rect(0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)); }

private:
    int width_;
    int height_;
};

// Clears the frame to opaque black before its children draw.
class ClearingRoot : public Layer {
public:
    void draw(Window* window_) override { window_->clear(0.0f, 0.0f, 0.0f, 1.0f); }
};

} // namespace tesvara::test
