// test-labels: failures-shown viewer-hud threads
// What the viewer shows of pictures that cannot be loaded, and of a picture
// under the top bar, drawn by the software back end under the test clock and
// compared with golden pictures.
#include "feeds/ContentItem.h"
#include "render/LayerEvent.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/SoftwareWindow.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/MediaCell.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/StatusPanel.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kWidth = 640;
const int kHeight = 480;
const Rgba kPhoto{200, 190, 170, 255};

class FailuresShownGoldenTest : public BitmapLoaderFixture {
protected:
    FailuresShownGoldenTest() : window(kWidth, kHeight)
    {
        // The interface's pictures and fonts before the controller builds
        // its layers.
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        usePinnedFonts();
        controller = UIController::instance();
        feed = boost::make_shared<WallTestFeed>();
    }
    ~FailuresShownGoldenTest() override
    {
        window.setRootLayer(nullptr);
        controller->clearSelection();
        main().content.setDisplay(nullptr, false);
        controller->setFeed(ContentFeed::Ptr());
        main().hud.status.hide();
        queue.runUntilIdle();
    }

    MainLayer& main() { return *controller->mainLayer(); }

    // An item whose thumbnail and full-size image are the file; `bytes` empty
    // leaves the file missing.
    void addItem(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder.file(name);
        if (!bytes.empty())
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", fromUtf8(name));
        item->setInt(L"contentType", 1);
        item->setString(L"mimeType", L"image/png");
        item->setStringList(L"thumbnailUrls", {fromUtf8("file://" + path)});
        item->setStringList(L"hiResContentUrls", {fromUtf8("file://" + path)});
        items.push_back(item);
    }
    void show(ContentDisplayLayer* display)
    {
        feed->addItems(items, feed->url(), true);
        feed->markAllLoaded();
        window.setRootLayer(&main());
        // The pointer rests at the left, over no cell and no bar.
        window.mouseMove(-0.9f, 0.2f, 0);
        controller->setFeed(feed);
        main().content.setDisplay(display, false);
        main().hud.upperBar.clearFeedIcon();
    }

    // Frames of 1/30 s with the loaders' work between them until the
    // condition holds (600 frames at most).
    bool framesUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 600; ++i) {
            if (condition())
                return true;
            frame();
            queue.waitForJobs(0.01);
            queue.runUntilIdle();
        }
        return condition();
    }
    void frame()
    {
        clock.step(1.0 / 30.0);
        window.requestRedraw();
        window.renderFrame();
        queue.runUntilIdle();
    }
    // Two seconds of frames: every fade and move has ended. The display
    // stays awake.
    void restFrames()
    {
        main().hud.wake();
        for (int i = 0; i < 60; ++i)
            frame();
    }

    TestClock clock{1.0e9};
    TempDir folder;
    test::SoftwareWindow window;
    UIController* controller = nullptr;
    boost::shared_ptr<WallTestFeed> feed;
    std::vector<ContentFeed::ItemPtr> items;
};

std::vector<uint8_t> solidPng(int width, int height, const Rgba& colour)
{
    return encodePng(width, height, std::vector<Rgba>(width * height, colour));
}

} // namespace

// A photo that fills the window in the detail view, the top bar shown over
// it while signed out: along the left edge, under the bar and the discover
// tab, the photo shows as it is.
TEST_F(FailuresShownGoldenTest, TheDetailViewUnderTheTopBarHasNoSmudge)
{
    addItem("photo.png", solidPng(kWidth, kHeight, kPhoto));
    show(&main().content.detail);
    controller->selectItem(items[0], false);
    ASSERT_TRUE(framesUntil([&] {
        return main().content.detail.currentCell() && !main().content.detail.incomingCell(0);
    }));
    restFrames();
    ASSERT_EQ(main().hud.showValue(), 1.0);

    ASSERT_TRUE(window.frameBuffer);
    const shim::FrameBuffer& frame = *window.frameBuffer;
    // Below the discover tab (y 46 and its height) and above the bottom bar.
    int smudged = 0;
    for (int y = 120; y < 360; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint32_t pixel = frame.pixel(x, y);
            smudged += ((pixel >> 16) & 0xFF) != kPhoto.r || ((pixel >> 8) & 0xFF) != kPhoto.g ||
                       (pixel & 0xFF) != kPhoto.b;
        }
    }
    EXPECT_EQ(smudged, 0) << "pixels at the left edge not the photo's colour";
    EXPECT_TRUE(matchesGolden(frame, "ui/detail-under-top-bar.png"));
}

// Loaded pictures beside one missing from the disk and one cut short: the
// failed ones show the not-found icon on their bottom-left corners. Enter on a
// failed one opens nothing; the detail view, reached from a loaded one, says
// that the image could not be loaded.
TEST_F(FailuresShownGoldenTest, AFailedPictureOnTheWallAndInTheDetailView)
{
    const Rgba colours[] = {{220, 80, 60, 255}, {60, 160, 220, 255}, {90, 200, 90, 255}};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "w" + std::to_string(i) + ".png";
        if (i == 2) {
            addItem(name, {});
        } else if (i == 4) {
            std::vector<uint8_t> cut = solidPng(40, 30, colours[0]);
            cut.resize(cut.size() / 3);
            addItem(name, cut);
        } else {
            addItem(name, solidPng(40, 30, colours[i % 3]));
        }
    }
    show(&main().content.wall);
    WallLayer& wall = main().content.wall;
    const auto settledThumbnails = [&] {
        for (const WallLayer::LoaderSlot& slot : wall.loaderSlots())
            if (slot.cell)
                return false;
        for (WallCell* cell : wall.cells()) {
            if (!cell->thumbnail() && !cell->thumbnailFailed())
                return false;
            // The focused cell's full-size picture too.
            if (cell->incomingMedia() && cell->incomingMedia()->loadState() == MediaCell::loading)
                return false;
        }
        BitmapManager& manager = BitmapManager::instance();
        return manager.inFlightCount() == 0 && manager.pendingCount() == 0;
    };
    ASSERT_TRUE(framesUntil(settledThumbnails));
    restFrames();
    ASSERT_TRUE(framesUntil(settledThumbnails));
    restFrames();
    EXPECT_TRUE(wall.cells()[2]->thumbnailFailed());
    EXPECT_TRUE(wall.cells()[4]->thumbnailFailed());
    EXPECT_FALSE(wall.cells()[3]->thumbnailFailed());
    // The icon is centred on the cell's bottom-left corner.
    const Rect mark = wall.cells()[2]->failedMarkRect();
    const Rect& cellBounds = wall.cells()[2]->bounds;
    EXPECT_EQ(mark.x + mark.width / 2, cellBounds.x);
    EXPECT_EQ(mark.y + mark.height / 2, cellBounds.y + cellBounds.height);
    EXPECT_GT(mark.width, 0.0f);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/wall-failed-cells.png"));

    controller->selectItem(items[2], false);
    WallCell* failed = wall.cells()[2];
    ASSERT_TRUE(framesUntil([&] { return failed->shownLevel() == 2 && failed->hasFailedMedia(); }));
    window.keyEvent(keyEnter, true, 0);
    window.keyEvent(keyEnter, false, 0);
    restFrames();
    EXPECT_EQ(main().content.display(), &main().content.wall);
    EXPECT_FALSE(wall.activationPending());

    // The next picture opens; the one after it is the one cut short.
    controller->selectItem(items[3], false);
    ASSERT_TRUE(framesUntil([&] { return wall.cells()[3]->shownLevel() == 2 && !wall.cells()[3]->incomingMedia(); }));
    window.keyEvent(keyEnter, true, 0);
    window.keyEvent(keyEnter, false, 0);
    ASSERT_TRUE(framesUntil([&] {
        return main().content.display() == &main().content.detail && !main().content.isTransitioning();
    }));
    window.keyEvent(keyRight, true, 0);
    window.keyEvent(keyRight, false, 0);
    ASSERT_TRUE(framesUntil([&] { return main().hud.status.message() == L"The image could not be loaded."; }));
    EXPECT_EQ(controller->selectedItem(), items[4]);
    restFrames();
    EXPECT_EQ(main().hud.status.message(), L"The image could not be loaded.");
    EXPECT_EQ(main().hud.status.fadeTarget(), 1.0f);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/detail-failed-picture.png"));
}

// A feed that failed says so in the system's words, and why on a second line
// below them, inside the status box.
TEST_F(FailuresShownGoldenTest, AFailedFeedTellsItsCauseBelowTheMessage)
{
    show(&main().content.wall);
    StatusPanel& status = main().hud.status;
    status.showLoadFailed(L"feed", L"The server answered 500 (Internal Server Error).");
    restFrames();
    EXPECT_EQ(status.message(), L"The feed could not be loaded.");
    EXPECT_EQ(status.cause(), L"The server answered 500 (Internal Server Error).");
    // Two lines, the cause below the message, both inside the box.
    const Rect message = status.messageRect(), cause = status.causeRect();
    EXPECT_EQ(cause.x, message.x);
    EXPECT_GE(cause.y, message.y + message.height);
    EXPECT_GE(message.y, status.bounds.y);
    EXPECT_LE(cause.y + cause.height, status.bounds.y + status.bounds.height);
    // The box alone: the bars around it show what earlier tests left.
    ASSERT_TRUE(window.frameBuffer);
    const Rect box = status.frame();
    // The box is wider than this window: its part inside.
    const int left = std::max(0, static_cast<int>(box.x)), top = static_cast<int>(box.y);
    const int width = std::min(static_cast<int>(box.x + box.width), kWidth) - left;
    const int height = static_cast<int>(box.height);
    ASSERT_TRUE(width > 0 && top >= 0 && top + height <= kHeight);
    const boost::shared_ptr<shim::FrameBuffer> shown = shim::FrameBuffer::open(width, height);
    ASSERT_TRUE(shown);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            shown->pixels()[y * width + x] = window.frameBuffer->pixel(left + x, top + y);
    }
    EXPECT_TRUE(matchesGolden(*shown, "ui/feed-failed-cause.png"));
}
