#pragma once

// The small layer tree of the golden picture raster/window-pixo-layer-tree.png
// (64 x 48 pixels), which every back end draws alike: a root that clears and
// draws two coloured rectangles, a child with a bitmap at its own size and a
// scaled, half-transparent copy, and a scissored grandchild.

#include "render/Bitmap.h"
#include "render/ProbeLayer.h"
#include "render/Window.h"

#include <string>
#include <vector>

namespace tesvara::test {

// A 16x16 bitmap: red rising to the right, green downwards, opaque, with a
// half-transparent white bottom-right quarter (premultiplied).
inline BitmapRef gradientBitmap()
{
    BitmapRef bitmap = Bitmap::create(16, 16);
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t argb = 0xFF000000u | (static_cast<uint32_t>(x * 17) << 16) | (static_cast<uint32_t>(y * 17) << 8);
            if (x >= 8 && y >= 8)
                argb = 0x80808080u;
            pixels[y * 16 + x] = argb;
        }
    bitmap->setPixels(pixels.data(), 16);
    return bitmap;
}

struct GoldenLayerTree {
    static constexpr int width = 64;
    static constexpr int height = 48;
    static constexpr const char* golden = "raster/window-pixo-layer-tree.png";

    GoldenLayerTree()
        : root("root", &log, 0, 0, width, height), picture("picture", &log, 30, 4, 32, 40),
          clipped("clipped", &log, 0, 24, 32, 16), bitmap(gradientBitmap())
    {
        coverWindowInPixels(root, width, height);
        root.addChild(&picture);
        picture.addChild(&clipped);
        root.onDraw = [](Window* w) {
            w->clear(0.1f, 0.2f, 0.3f, 1.0f);
            w->setColor(1.0f, 0.5f, 0.0f, 1.0f);
            w->drawQuad(Quad::fromRect(Rect(4, 4, 20, 12), 0.0f));
            w->setColor(0.0f, 0.0f, 1.0f, 0.5f);
            w->drawQuad(Quad::fromRect(Rect(10, 10, 16, 30), 0.0f));
        };
        picture.onDraw = [this](Window* w) {
            w->setAlpha(1.0f);
            w->drawBitmapAt(0, 0, bitmap);
            w->setAlpha(0.5f);
            w->drawBitmap(Quad::fromRect(Rect(16, 0, 16, 24), 0.0f), bitmap);
        };
        clipped.onDraw = [this](Window* w) {
            w->setScissor(34, 30, 20, 8);
            w->setAlpha(1.0f);
            w->drawBitmap(Quad::fromRect(Rect(0, 0, 32, 16), 0.0f), bitmap);
            w->clearScissor();
        };
    }

    // One frame of the tree on the window, which must have its viewport set.
    void drawOn(Window& window)
    {
        window.setRootLayer(&root);
        window.renderFrame();
        window.setRootLayer(nullptr);
    }

    std::vector<std::string> log;
    ProbeLayer root;
    ProbeLayer picture;
    ProbeLayer clipped;
    BitmapRef bitmap;
};

} // namespace tesvara::test
