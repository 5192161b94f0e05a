// test-labels: viewer-wall threads
#include "ui/viewer/WallLayer.h"

#include "platform/win/WindowPixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/SoftwareFrame.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kWidth = 640;
const int kHeight = 480;

// The software back end, counting the frames it draws.
class CountingPixo : public WindowPixo {
public:
    CountingPixo() : WindowPixo(boost::shared_ptr<Screen>(new FixedSizeScreen(kWidth, kHeight))) {}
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
    window.openFrameBuffer(kWidth, kHeight);
    window.setViewport(kWidth, kHeight);
    window.applyViewport();
    window.resetInput();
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
