#pragma once

// The small layer tree both back ends draw for their golden picture
// (raster/window-pixo-layer-tree.png, 64 x 48): a root that clears and draws
// two coloured rectangles, a child with a bitmap at its own size and a
// scaled, half-transparent copy, and a scissored grandchild.

#include "render/Bitmap.h"
#include "render/ProbeLayer.h"

#include <string>
#include <vector>

namespace tesvara::test {

class LayerTreeScene {
public:
    LayerTreeScene() : root("root", &log, 0, 0, 64, 48), picture("picture", &log, 30, 4, 32, 40),
                       clipped("clipped", &log, 0, 24, 32, 16)
    {
        // 16 x 16: red rising to the right, green downwards, opaque, with a
        // half-transparent white bottom-right quarter (premultiplied).
        bitmap = Bitmap::create(16, 16);
        std::vector<uint32_t> pixels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[y * 16 + x] = x >= 8 && y >= 8
                    ? 0x80808080u
                    : 0xFF000000u | static_cast<uint32_t>(x * 17) << 16 | static_cast<uint32_t>(y * 17) << 8;
        bitmap->setPixels(pixels.data(), 16);

        coverWindowInPixels(root, 64, 48);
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
    LayerTreeScene(const LayerTreeScene&) = delete;
    LayerTreeScene& operator=(const LayerTreeScene&) = delete;

    static constexpr const char* golden = "raster/window-pixo-layer-tree.png";

    std::vector<std::string> log;
    BitmapRef bitmap;
    ProbeLayer root;
    ProbeLayer picture;
    ProbeLayer clipped;
};

} // namespace tesvara::test
