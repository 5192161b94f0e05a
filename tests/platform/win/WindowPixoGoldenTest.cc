// test-labels: platform-window
#include "platform/win/WindowPixo.h"
#include "render/Bitmap.h"
#include "render/ProbeLayer.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

using namespace tesvara;
using tesvara::test::ProbeLayer;

namespace {

class FixedScreen : public Screen {
public:
    Rect frame() override { return Rect(0, 0, 64, 48); }
};

// A 16x16 bitmap: red rising to the right, green downwards, opaque, with a
// half-transparent white bottom-right quarter (premultiplied).
BitmapRef gradientBitmap()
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

} // namespace

// A root that clears and draws a coloured rectangle, a child with a bitmap at
// its own size and a scaled, half-transparent copy, and a scissored grandchild.
TEST(WindowPixoGolden, ASmallLayerTree)
{
    WindowPixo window(boost::shared_ptr<Screen>(new FixedScreen));
    window.openFrameBuffer(64, 48);
    window.setViewport(64, 48);
    window.applyViewport();
    window.resetInput();

    std::vector<std::string> log;
    ProbeLayer root("root", &log, 0, 0, 64, 48);
    ProbeLayer picture("picture", &log, 30, 4, 32, 40);
    ProbeLayer clipped("clipped", &log, 0, 24, 32, 16);
    test::coverWindowInPixels(root, 64, 48);
    root.addChild(&picture);
    picture.addChild(&clipped);

    BitmapRef bitmap = gradientBitmap();
    root.onDraw = [](Window* w) {
        w->clear(0.1f, 0.2f, 0.3f, 1.0f);
        w->setColor(1.0f, 0.5f, 0.0f, 1.0f);
        w->drawQuad(Quad::fromRect(Rect(4, 4, 20, 12), 0.0f));
        w->setColor(0.0f, 0.0f, 1.0f, 0.5f);
        w->drawQuad(Quad::fromRect(Rect(10, 10, 16, 30), 0.0f));
    };
    picture.onDraw = [&bitmap](Window* w) {
        w->setAlpha(1.0f);
        w->drawBitmapAt(0, 0, bitmap);
        w->setAlpha(0.5f);
        w->drawBitmap(Quad::fromRect(Rect(16, 0, 16, 24), 0.0f), bitmap);
    };
    clipped.onDraw = [&bitmap](Window* w) {
        w->setScissor(34, 30, 20, 8);
        w->setAlpha(1.0f);
        w->drawBitmap(Quad::fromRect(Rect(0, 0, 32, 16), 0.0f), bitmap);
        w->clearScissor();
    };
    window.setRootLayer(&root);
    window.renderFrame();
    window.setRootLayer(nullptr);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGolden(*window.frameBuffer, "raster/window-pixo-layer-tree.png"));
}
