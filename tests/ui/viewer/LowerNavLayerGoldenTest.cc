// test-labels: viewer-lowerbar threads
// The lower bar in the detail view drawn by the software back end: the mode
// button, the detail controls, the thumbnail strip with its paging buttons
// and the about thumbnail, under the test clock.
#include "ui/viewer/LowerNavLayer.h"

#include "platform/win/WindowPixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MainLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kWidth = 1024;
const int kHeight = 768;

class LowerNavLayerGoldenTest : public BitmapLoaderFixture {};

// The window's bottom rows.
boost::shared_ptr<shim::FrameBuffer> bottomRows(const shim::FrameBuffer& frame, int rows)
{
    boost::shared_ptr<shim::FrameBuffer> crop = shim::FrameBuffer::open(frame.width(), rows);
    for (int y = 0; y < rows; ++y)
        std::memcpy(crop->row(y), frame.row(frame.height() - rows + y), static_cast<size_t>(frame.pitch()));
    return crop;
}

} // namespace

// Twelve items with thumbnails of four colours in landscape, portrait and
// square shapes, one that fails (the placeholder stays) and a video (its
// badge); the third is selected and framed, the strip at its first page.
TEST_F(LowerNavLayerGoldenTest, TheBarInTheDetailViewWithItsStrip)
{
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    usePinnedFonts();
    // Local files: the pictures do not depend on a server's timing.
    TempDir folder;
    const Rgba colours[] = {{220, 80, 60, 255}, {60, 160, 220, 255}, {90, 200, 90, 255}, {230, 200, 60, 255}};
    const int sizes[][2] = {{40, 30}, {30, 40}, {40, 40}, {60, 30}};
    boost::shared_ptr<WallTestFeed> feed = makeWallTestFeed(12, [&](int i, ContentItem& item) {
        const std::string path = folder.file("s" + std::to_string(i) + ".png");
        const int w = sizes[i % 4][0], h = sizes[i % 4][1];
        const std::vector<uint8_t> bytes =
            i == 1 ? std::vector<uint8_t>{'x'} : encodePng(w, h, std::vector<Rgba>(w * h, colours[i % 4]));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        item.setString(L"mimeType", i == 3 ? L"video/mp4" : L"image/png");
        item.setStringList(L"thumbnailUrls", {fromUtf8("file://" + path)});
        item.setStringList(L"hiResContentUrls", {fromUtf8("file://" + path)});
    });

    TestClock clock(1.0e9);
    test::SoftwareWindow window(kWidth, kHeight);
    UIController* controller = UIController::instance();
    MainLayer& main = *controller->mainLayer();
    window.setRootLayer(&main);
    // The pointer over the middle of the view, away from the bar.
    window.mouseMove(0.0f, 0.0f, 0);
    controller->setFeed(feed);
    main.content.setDisplay(&main.content.detail, false);
    controller->selectItem(feed->items()[2], false);
    ThumbstripLayer& strip = main.hud.lowerBar.thumbstrip;

    // Settled: every drawn thumbnail loaded or failed and faded in, the bar
    // grown.
    bool settled = false;
    for (int i = 0; i < 600 && !settled; ++i) {
        main.hud.wake();
        clock.step(1.0 / 30.0);
        window.requestRedraw();
        window.renderFrame();
        runQueueUntil(queue, [&] { return true; });
        bool loaded = main.hud.lowerBar.modeValue() == 1.0f;
        // Cells 0 to 4 fill the view.
        for (int c = 0; c < 5; ++c) {
            ThumbstripCell& cell = *strip.cells()[c];
            loaded = loaded && (cell.loader().state == ImageLoader::Failed ||
                                (cell.loader().state == ImageLoader::Loaded && !cell.fade().isAnimating() &&
                                 !cell.size().isAnimating()));
        }
        settled = loaded && i > 30;
        if (!loaded)
            queue.waitForJobs(0.01);
    }
    ASSERT_TRUE(settled);
    EXPECT_EQ(strip.cells()[2].get(), strip.selectedCell());
    EXPECT_EQ(101.0f, main.hud.lowerBar.bounds.height);

    window.setRootLayer(nullptr);
    controller->clearSelection();
    main.content.setDisplay(nullptr, false);
    controller->setFeed(ContentFeed::Ptr());
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*bottomRows(*window.frameBuffer, 101), "ui/lower-bar-detail.png"));
    queue.runUntilIdle();
}
