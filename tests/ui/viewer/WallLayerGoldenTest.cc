// test-labels: viewer-wall threads
#include "ui/viewer/WallLayer.h"

#include "platform/win/WindowPixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/LowSpeedWindow.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/MediaCell.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>
#include <functional>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

const int kWidth = 640;
const int kHeight = 480;

// The software back end, counting the frames it draws.
class CountingPixo : public SoftwareWindow {
public:
    CountingPixo() : SoftwareWindow(kWidth, kHeight) {}
    void beginFrame() override
    {
        ++framesDrawn;
        WindowPixo::beginFrame();
    }
    int framesDrawn = 0;
};

class WallLayerGoldenTest : public BitmapLoaderFixture {};

} // namespace

// Twenty items in a bare root: thumbnails of four colours in portrait,
// landscape and square shapes, one that fails (the placeholder stays), a
// video (its badge), and reflections under the bottom row; no hover.
TEST_F(WallLayerGoldenTest, ASettledWall)
{
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    const Rgba colours[] = {{220, 80, 60, 255}, {60, 160, 220, 255}, {90, 200, 90, 255}, {230, 200, 60, 255}};
    const int sizes[][2] = {{40, 30}, {30, 40}, {40, 40}, {60, 30}};
    // Local files: the pictures do not depend on a server's timing.
    TempDir folder;
    boost::shared_ptr<WallTestFeed> feed = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < 20; ++i) {
        const std::string path = folder.file("g" + std::to_string(i) + ".png");
        const int w = sizes[i % 4][0], h = sizes[i % 4][1];
        const std::vector<uint8_t> bytes =
            i == 6 ? std::vector<uint8_t>{'x'} : encodePng(w, h, std::vector<Rgba>(w * h, colours[(i / 4) % 4]));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"g" + std::to_wstring(i));
        item->setString(L"title", L"A title that is not shown");
        item->setInt(L"contentType", i == 4 ? 2 : 1);
        item->setString(L"mimeType", i == 4 ? L"video/mp4" : L"image/png");
        item->setStringList(L"thumbnailUrls", {fromUtf8("file://" + path)});
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();

    TestClock clock(1.0e9);
    CountingPixo window;
    ClearingRoot root;
    WallLayer wall(nullptr);
    root.addChild(&wall);
    window.setRootLayer(&root);
    // The pointer over the empty wall, away from every cell.
    window.mouseMove(-0.98f, -0.7f, 0);
    UIController::instance()->setFeed(feed);
    wall.setFeed(feed);

    // Settled: no download in flight, every visible cell with its thumbnail
    // or failed, and a frame that drew nothing.
    bool settled = false;
    for (int i = 0; i < 600 && !settled; ++i) {
        const int before = window.framesDrawn;
        clock.step(1.0 / 30.0);
        window.renderFrame();
        runQueueUntil(queue, [&] { return true; });
        bool loaded = true;
        for (const WallLayer::LoaderSlot& slot : wall.loaderSlots())
            loaded = loaded && !slot.cell;
        for (WallCell* cell : wall.cells())
            loaded = loaded && ((cell->flags & Layer::hidden) || cell->thumbnail() || cell->item()->getString(L"id") == L"g6");
        settled = loaded && window.framesDrawn == before && i > 2;
        if (!loaded)
            queue.waitForJobs(0.01);
    }
    ASSERT_TRUE(settled);
    window.setRootLayer(nullptr);
    UIController::instance()->setFeed(ContentFeed::Ptr());
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/wall-settled.png"));
}

// The full-size picture of the focused cell fails while Enter waits for it:
// the detail view does not open, now or at a second Enter, the thumbnail
// stays, and the not-found icon fades in over half a second, drawn at the
// end of the fade; it fades out again once the focus leaves.
TEST_F(WallLayerGoldenTest, AFullSizePictureThatFails)
{
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    const Rgba colours[] = {{220, 80, 60, 255}, {60, 160, 220, 255}, {90, 200, 90, 255}, {230, 200, 60, 255}};
    TempDir folder;
    boost::shared_ptr<WallTestFeed> feed = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < 9; ++i) {
        const std::string path = folder.file("f" + std::to_string(i) + ".png");
        const std::vector<uint8_t> bytes = encodePng(40, 30, std::vector<Rgba>(40 * 30, colours[i % 4]));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"f" + std::to_wstring(i));
        item->setInt(L"contentType", 1);
        item->setString(L"mimeType", L"image/png");
        item->setStringList(L"thumbnailUrls", {fromUtf8("file://" + path)});
        item->setStringList(L"hiResContentUrls", {server.url("/big" + std::to_string(i) + ".png")});
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();
    // Held until the camera has come to rest on the focused cell, then
    // missing.
    server.hold("/big4.png");

    TestClock clock(1.0e9);
    CountingPixo window;
    ClearingRoot root;
    ContentLayer content;
    root.addChild(&content);
    window.setRootLayer(&root);
    content.setDisplay(&content.wall, false);
    WallLayer& wall = content.wall;
    window.mouseMove(-0.98f, -0.7f, 0);
    UIController::instance()->setFeed(feed);

    // Frames of 1/30 s (drawn only when something asked for it) until the
    // condition holds.
    auto framesUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 900; ++i) {
            if (condition())
                return true;
            clock.step(1.0 / 30.0);
            window.renderFrame();
            runQueueUntil(queue, [] { return true; });
            queue.waitForJobs(0.002);
        }
        return condition();
    };
    auto frame = [&](double seconds) {
        clock.step(seconds);
        window.renderFrame();
        queue.runUntilIdle();
    };
    WallCell* cell = wall.cells()[4];
    ASSERT_TRUE(framesUntil([&] {
        for (WallCell* each : wall.cells())
            if (!each->thumbnail() || each->alpha != 1.0f || each->fadeStartTime() != 0.0)
                return false;
        return true;
    }));

    UIController::instance()->selectItem(items[4], false);
    window.keyEvent(keyEnter, true, 0);
    window.keyEvent(keyEnter, false, 0);
    EXPECT_TRUE(wall.activationPending());
    // At rest: a frame that moved neither the camera nor the cell.
    std::vector<float> before;
    ASSERT_TRUE(framesUntil([&] {
        const std::vector<float> now = {wall.zoom(), wall.scrollX(), wall.scrollY(), wall.tilt(),
                                        cell->focusAmount(), cell->position.x, cell->position.y, cell->position.z};
        const bool still = now == before;
        before = now;
        return still && cell->incomingMedia() && cell->focusAmount() == 1.0f && !cell->placement().isAnimating();
    }));
    ASSERT_EQ(MediaCell::loading, cell->incomingMedia()->loadState());

    server.release("/big4.png");
    ASSERT_TRUE(framesUntil([&] { return cell->hasFailedMedia(); }));
    EXPECT_FALSE(wall.activationPending());
    EXPECT_EQ(0.0f, cell->failIconAlpha().value());
    // Eased over half a second, half-way at a quarter, each step drawn.
    int drawn = window.framesDrawn;
    frame(0.25);
    EXPECT_EQ(drawn + 1, window.framesDrawn);
    EXPECT_NEAR(0.5f, cell->failIconAlpha().value(), 1e-4f);
    frame(0.25);
    EXPECT_EQ(drawn + 2, window.framesDrawn);
    EXPECT_EQ(1.0f, cell->failIconAlpha().value());
    EXPECT_EQ(&content.wall, content.display());
    EXPECT_EQ(cell->thumbnail(), cell->mediaCell()->bitmap());
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/wall-full-size-failed.png"));

    // Enter again: still nothing opens.
    window.keyEvent(keyEnter, true, 0);
    window.keyEvent(keyEnter, false, 0);
    for (int i = 0; i < 30; ++i)
        frame(1.0 / 30.0);
    EXPECT_EQ(&content.wall, content.display());
    EXPECT_FALSE(content.isTransitioning());
    EXPECT_FALSE(wall.activationPending());

    // The focus leaves: the icon fades out over half a second, drawn.
    UIController::instance()->clearSelection();
    drawn = window.framesDrawn;
    frame(0.25);
    EXPECT_NEAR(0.5f, cell->failIconAlpha().value(), 1e-4f);
    EXPECT_GT(window.framesDrawn, drawn);
    frame(0.25);
    EXPECT_EQ(0.0f, cell->failIconAlpha().value());

    UIController::instance()->setFeed(ContentFeed::Ptr());
    content.setDisplay(nullptr, false);
    window.setRootLayer(nullptr);
}
