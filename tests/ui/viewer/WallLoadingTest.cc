// test-labels: viewer-wall failures-shown threads
#include "ui/viewer/WallLayer.h"

#include "support/BitmapLoaderFixture.h"
#include "support/LowSpeedWindow.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/ImageLoaderMediaCell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

// Every pixel has the same opaque colour, so the tests tell a thumbnail from a full-size image by
// its dimensions, not by its content.
std::vector<uint8_t> png(int width, int height)
{
    return encodePng(width, height, std::vector<Rgba>(width * height, Rgba{200, 100, 50, 255}));
}

// Runs a wall against the fixture's local server, whose replies a test can hold, release or
// replace, so that each stage of a load can be checked while it lasts.
class WallLoadingTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        // The harness is built on the fixture's queue, so the base set-up comes first and, in
        // TearDown, the harness goes before the base is torn down.
        h.reset(new WallHarness(queue));
    }
    void TearDown() override
    {
        h.reset();
        BitmapLoaderFixture::TearDown();
    }

    // Items whose thumbnails are /t<i>.png and full-size images /big<i>.png,
    // all served.
    void setServedItems(int count)
    {
        // Both addresses are served before the wall gets its items, so no request can come too
        // early. Thumbnails are 8 x 6 and full-size images 40 x 20; a content width of 40
        // therefore proves that the full-size one is shown.
        for (int i = 0; i < count; ++i) {
            server.serve("/t" + std::to_string(i) + ".png", png(8, 6), "image/png");
            server.serve("/big" + std::to_string(i) + ".png", png(40, 20), "image/png");
        }
        h->setItems(count, [this](int i, ContentItem& item) {
            item.setStringList(L"thumbnailUrls", {server.url("/t" + std::to_string(i) + ".png")});
            item.setStringList(L"hiResContentUrls", {server.url("/big" + std::to_string(i) + ".png")});
        });
    }

    // Frames, with the loader's work between them, until the condition holds
    // (for ten seconds at most).
    bool framesUntil(const std::function<bool()>& condition)
    {
        // The limit runs on real time because the downloads do; the frames advance only the
        // harness's own clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            h->frame();
            queue.waitForJobs(0.005);
        }
        return true;
    }

    // A free slot has a null cell, so it never matches.
    bool inSlot(int index)
    {
        for (const WallLayer::LoaderSlot& slot : h->wall.loaderSlots())
            if (slot.cell == h->wall.cells()[index])
                return true;
        return false;
    }

    std::unique_ptr<WallHarness> h;
};

} // namespace

TEST_F(WallLoadingTest, AtMostTwelveThumbnailsLoadAtOnceFromTheMiddleOut)
{
    // Holding every thumbnail keeps the slots occupied: a reply during the frames below would free
    // one and spoil the counts.
    for (int i = 0; i < 60; ++i)
        server.hold("/t" + std::to_string(i) + ".png");
    setServedItems(60);
    h->frame();
    // Columns 0 to 3 are in view: cells 0 to 11 fill the twelve slots.
    EXPECT_EQ(12, h->busySlots());
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(inSlot(i)) << i;
    h->frames(3);
    EXPECT_EQ(12, h->busySlots());
    EXPECT_FALSE(inSlot(12));

    // A slot that frees up goes to the nearest cell still lacking one.
    server.release("/t5.png");
    // Only the queue runs here, with no frame. The finished download therefore leaves 11 slots
    // busy, and it takes the next frame to fill the twelfth.
    ASSERT_TRUE(runQueueUntil(queue, [&] { return h->wall.cells()[5]->thumbnail() != nullptr; }));
    EXPECT_EQ(11, h->busySlots());
    h->frame();
    EXPECT_EQ(12, h->busySlots());
    // With three rows, cell 12 starts column 4, the first one beyond the view.
    EXPECT_TRUE(inSlot(12));
    EXPECT_FALSE(inSlot(13));
}

TEST_F(WallLoadingTest, ACellRemovedWhileItsThumbnailLoadsLeavesItsSlot)
{
    for (int i = 0; i < 6; ++i)
        server.hold("/t" + std::to_string(i) + ".png");
    setServedItems(6);
    h->frame();
    ASSERT_EQ(6, h->busySlots());
    // The feed now holds the last three items only.
    std::vector<ContentFeed::ItemPtr> kept(h->feed->items().begin() + 3, h->feed->items().end());
    // The kept items were copied out first, as clearing empties the feed. The same item objects go
    // back in, and setFeed makes the wall match its cells to them.
    h->feed->clear();
    h->feed->addItems(kept, h->feed->url(), true);
    h->wall.setFeed(h->feed);
    EXPECT_EQ(3u, h->wall.cells().size());
    EXPECT_EQ(3, h->busySlots());
    // The downloads of the removed cells end without reaching them.
    server.releaseAll();
    ASSERT_TRUE(framesUntil([&] { return h->busySlots() == 0; }));
    for (WallCell* cell : h->wall.cells())
        EXPECT_TRUE(cell->thumbnail());
}

TEST_F(WallLoadingTest, AFocusLeftWithinAQuarterSecondLoadsNoFullSizeImage)
{
    setServedItems(30);
    h->select(4);
    // Six frames of 0.035 s stay below the 0.25 s a focus needs to settle, so cell 4 never gets to
    // ask for its large image.
    for (int i = 0; i < 6; ++i)
        h->frame(0.035); // 0.21 s
    h->select(5);
    ASSERT_TRUE(framesUntil([&] { return h->wall.cells()[5]->shownLevel() == 2 && !h->wall.cells()[5]->incomingMedia(); }));
    // Further frames give a late or repeated request the chance to show up in the hit counts.
    h->frames(10);
    EXPECT_EQ(0, server.hits("/big4.png"));
    EXPECT_EQ(1, server.hits("/big5.png"));
    EXPECT_EQ(0, h->wall.cells()[4]->requestedLevel());
    EXPECT_FLOAT_EQ(40.0f, h->wall.cells()[5]->mediaCell()->contentSize().x);
}

TEST_F(WallLoadingTest, EnterOnALoadingImageOpensTheDetailViewOnceItIsReady)
{
    server.hold("/big4.png");
    setServedItems(30);
    h->frame();
    h->select(4);
    // Enter comes before the focus has settled, so the activation is pending before the full-size
    // load has even begun.
    h->key(keyEnter);
    EXPECT_TRUE(h->wall.activationPending());
    ASSERT_TRUE(framesUntil([&] { return h->wall.cells()[4]->incomingMedia() != nullptr; }));
    h->frames(3);
    EXPECT_TRUE(h->wall.activationPending());
    EXPECT_EQ(&h->content.wall, h->content.display());
    // A blue frame and a progress bar while it waits.
    h->window.clearCalls();
    h->window.requestRedraw();
    h->frame();
    bool blue = false;
    for (const DrawCall& call : h->window.callsOf(DrawCall::setColor))
        blue = blue || call.describe() == "setColor 0.15 0.5 1 0.75";
    EXPECT_TRUE(blue);
    EXPECT_TRUE(h->window.flags() & Window::redrawRequested); // the bar redraws while loading

    server.release("/big4.png");
    ASSERT_TRUE(framesUntil([&] { return h->content.display() == &h->content.detail; }));
    EXPECT_FALSE(h->wall.activationPending());
}

TEST_F(WallLoadingTest, AFailedImageCancelsThePendingActivation)
{
    setServedItems(30);
    // This replaces the good image that setServedItems has just served, so it must come after it.
    // One byte is no PNG: the download succeeds but the decoding fails.
    server.serve("/big4.png", std::vector<uint8_t>{'x'}, "image/png");
    // The thumbnail has to be there first, or the later check that it stays would prove nothing.
    ASSERT_TRUE(framesUntil([&] { return h->wall.cells()[4]->thumbnail() != nullptr; }));
    h->select(4);
    h->key(keyEnter);
    WallCell* cell = h->wall.cells()[4];
    ASSERT_TRUE(framesUntil([&] { return cell->hasFailedMedia(); }));
    EXPECT_FALSE(h->wall.activationPending());
    EXPECT_TRUE(cell->failIconAlpha().isAnimating());
    // Twenty frames of 1/30 s are about 0.67 s, enough for a detail view to start opening if the
    // activation were still alive.
    h->frames(20);
    EXPECT_EQ(&h->content.wall, h->content.display());
    // The thumbnail stays.
    EXPECT_EQ(cell->thumbnail(), cell->mediaCell()->bitmap());
    // Enter again opens nothing, and nothing waits to open.
    h->key(keyEnter);
    h->frames(20);
    EXPECT_EQ(&h->content.wall, h->content.display());
    EXPECT_FALSE(h->content.isTransitioning());
    EXPECT_FALSE(h->wall.activationPending());
}

TEST_F(WallLoadingTest, AThumbnailThatFailsShowsTheFailedMarkAndIsNotAskedForAgain)
{
    setServedItems(8);
    server.serve("/t3.png", std::vector<uint8_t>{'x'}, "image/png");
    WallCell* cell = h->wall.cells()[3];
    // Waiting for the slots to empty as well lets the other seven thumbnails finish, so the
    // failure is judged against completed loads.
    ASSERT_TRUE(framesUntil([&] { return cell->thumbnailFailed() && h->busySlots() == 0; }));
    EXPECT_FALSE(cell->thumbnail());
    // Slots are free during these frames, so a cell still counted as lacking its thumbnail would
    // be requested again and raise the hit count.
    h->frames(30);
    EXPECT_EQ(1, server.hits("/t3.png"));
    EXPECT_EQ(0, h->busySlots());
    for (WallCell* other : h->wall.cells())
        EXPECT_EQ(other == cell, other->thumbnailFailed());
}
