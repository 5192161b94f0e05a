// test-labels: render-gl
// The wall with every effect, drawn by the OpenGL back end on Mesa llvmpipe
// under Xvfb (started here): the lit background and the glow of the
// selected cell, then the motion blur of a fast scroll with the button held.
#include "ui/viewer/WallLayer.h"

#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/OpenGLProbe.h"
#include "render/BitmapManager.h"
#include "render/Effect.h"
#include "support/GLTesting.h"
#include "support/GoldenImage.h"
#include "support/PreferencesEnvironment.h"
#include "support/WallTesting.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallCell.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

const ::testing::Environment* const display =
    ::testing::AddGlobalTestEnvironment(new GLDisplayEnvironment(kWidth, kHeight));
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

// Thumbnails of four colours and shapes, made in memory.
BitmapRef thumbnail(int index)
{
    static const uint32_t colours[4] = {0xFFDC503Cu, 0xFF3CA0DCu, 0xFF5AC85Au, 0xFFE6C83Cu};
    static const int sizes[4][2] = {{40, 30}, {30, 40}, {40, 40}, {60, 30}};
    const int w = sizes[index % 4][0], h = sizes[index % 4][1];
    BitmapRef bitmap = Bitmap::create(w, h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colours[(index / 4) % 4]);
    // A lighter band, so that blur and glow have edges to show.
    for (int y = h / 3; y < h / 2; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = 0xFFF0F0F0u;
    bitmap->setPixels(pixels.data(), w);
    return bitmap;
}

} // namespace

TEST(WallEffectsGL, TheWallAtLevelThreeWithBackgroundGlowAndBlur)
{
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"all"));
    probeOpenGL();
    registerEffects();
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    ManualThreadQueue queue;
    TestClock clock(1.0e9);

    boost::shared_ptr<WallTestFeed> feed = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < 30; ++i) {
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"g" + std::to_wstring(i));
        item->setInt(L"contentType", 1);
        item->setString(L"mimeType", L"image/png");
        item->setStringList(L"thumbnailUrls", {});
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();

    auto* window = new CapturingWindowGL(boost::shared_ptr<Screen>(new FixedSizeScreen(kWidth, kHeight)));
    window->show();
    ASSERT_TRUE(window->renderingContext());
    ASSERT_EQ(window->effectsLevel(), Window::effectsAll);
    ClearingRoot root;
    std::unique_ptr<WallLayer> wallOwner(new WallLayer(nullptr));
    WallLayer& wall = *wallOwner;
    root.addChild(&wall);
    window->setRootLayer(&root);
    window->mouseMove(-0.98f, -0.55f, 0);
    UIController::instance()->setFeed(feed);
    wall.setFeed(feed);
    auto frame = [&] {
        clock.step(1.0 / 30.0);
        window->requestRedraw();
        window->renderFrame();
        queue.runUntilIdle();
    };
    frame();
    for (size_t c = 0; c < wall.cells().size(); ++c)
        wall.cells()[c]->setThumbnail(thumbnail(static_cast<int>(c)));
    ASSERT_TRUE(wall.backgroundEffect() && wall.blurEffect() && wall.selectionEffect());
    ASSERT_TRUE(wall.blurBuffer() && wall.selectionBuffer());

    wall.setSelection(items[3]);
    for (int i = 0; i < 60; ++i)
        frame();
    ASSERT_TRUE(window->lastFrame);
    EXPECT_TRUE(matchesGoldenWithin(*window->lastFrame, "ui/wall-gl-glow.png", 6, 200));

    // The button held over the wall while the focus jumps far ahead: the
    // camera lags, and the blur builds up.
    window->mouseButton(0, true, 1, 0);
    wall.setSelection(items[24]);
    bool blurred = false;
    for (int i = 0; i < 45; ++i) {
        frame();
        blurred = blurred || wall.wallSpeed() > 0.05f;
    }
    EXPECT_TRUE(blurred);
    EXPECT_GT(wall.wallSpeed(), 0.05f) << "still blurred in the last frame";
    EXPECT_TRUE(matchesGoldenWithin(*window->lastFrame, "ui/wall-gl-blur.png", 6, 200));
    window->mouseButton(0, false, 1, 0);

    EXPECT_TRUE(window->glErrors.empty()) << window->glErrors.front();
    window->setRootLayer(nullptr);
    EXPECT_FALSE(wall.backgroundEffect()) << "deleted when the wall leaves the window";
    EXPECT_FALSE(wall.blurBuffer());
    UIController::instance()->clearSelection();
    UIController::instance()->setFeed(ContentFeed::Ptr());
    window->close();
    // Released bitmaps are deleted by queued jobs.
    wallOwner.reset();
    queue.runUntilIdle();
}
