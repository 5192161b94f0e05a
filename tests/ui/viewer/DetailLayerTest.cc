// test-labels: viewer-detail threads
// The detail view in a content layer over a feed whose full-size images come
// from a loopback server: fitting, requests and preloads, the loading
// indicator, the cross-fade, the deferred return, keys, the slideshow's
// holds and skips, failures, and the hand-over from the wall and back.
#include "ui/viewer/DetailLayer.h"

#include "support/BitmapLoaderFixture.h"
#include "support/FakeMoviePlayer.h"
#include "support/LowSpeedWindow.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/ImageLoaderMediaCell.h"
#include "ui/viewer/SlideshowController.h"
#include "ui/viewer/VideoMediaCell.h"

#include "ui/widgets/DragInfo.h"
#include "ui/widgets/DragPane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

// A picture of one colour; the tests care only about its size and its bytes.
std::vector<uint8_t> png(int width, int height)
{
    return encodePng(width, height, std::vector<Rgba>(width * height, Rgba{200, 100, 50, 255}));
}

bool drew(const RecordingWindow& window, DrawCall::Op op, const std::string& text)
{
    // The whole description has to match, character for character, so the numbers in the expected
    // text must be written just as describe() prints them.
    for (const DrawCall& call : window.callsOf(op))
        if (call.describe() == text)
            return true;
    return false;
}

// A quad of the given size was drawn.
bool drewQuadOf(const RecordingWindow& window, float width, float height)
{
    // Sizes are compared exactly, which works because the callers ask for whole pixels. The
    // position is not looked at, so any quad of that size counts.
    for (const DrawCall& call : window.callsOf(DrawCall::drawQuad)) {
        const Rect r = rectOfQuad(call.quad);
        if (r.width == width && r.height == height)
            return true;
    }
    return false;
}

// The loading indicator's dimming over the 1000 x 800 view, and its
// progress box.
bool drewDimmedScreen(const RecordingWindow& window)
{
    return drewQuadOf(window, 1000.0f, 800.0f);
}
bool drewProgressBox(const RecordingWindow& window)
{
    return drewQuadOf(window, 300.0f, 25.0f);
}

// has_slots breaks its connections when it is destroyed, so a counter can live on a test's stack
// while the signal belongs to the shared controller.
struct SelectionCounter : public sigslot::has_slots<> {
    void onNavEvent(UIController*, NavEvent event) { count += event == NavSelectionChanged ? 1 : 0; }
    int count = 0;
};

class DetailLayerTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        // The harness is given the queue of the base class, so the base has to be set up first.
        // The fitting and dimming checks depend on 1000 by 800.
        h.reset(new WallHarness(queue, 1000, 800));
    }
    void TearDown() override
    {
        // The order is the reverse of the set-up: the slideshow stops while the view still exists,
        // then the view goes, and only then the loader beneath it.
        slideshow()->setPlaying(false);
        h.reset();
        BitmapLoaderFixture::TearDown();
    }

    static SlideshowController* slideshow() { return UIController::instance()->slideshow(); }
    DetailLayer& detail() { return h->content.detail; }
    DetailControlsLayer& controls() { return UIController::instance()->hudLayer()->lowerBar.detailControls; }

    // Items by kind, one letter each: 'i' an image /big<i>.png (served,
    // 100 x 50), 'v' a video, 'x' an image of no URL at all.
    void setItems(const std::string& kinds)
    {
        // Each index gets a picture, whatever its kind, so a test can ask for the hits of any
        // path. Which URL an item really names is decided in the callback below.
        for (size_t i = 0; i < kinds.size(); ++i)
            server.serve(path(static_cast<int>(i)), png(100, 50), "image/png");
        h->setItems(static_cast<int>(kinds.size()), [this, kinds](int i, ContentItem& item) {
            item.setInt(L"contentType", kinds[i] == 'v' ? 2 : 1);
            if (kinds[i] == 'x')
                item.setStringList(L"hiResContentUrls", {});
            else
                item.setStringList(L"hiResContentUrls",
                                   {server.url(kinds[i] == 'v' ? "/clip.mp4" : path(i))});
        });
    }
    static std::string path(int index) { return "/big" + std::to_string(index) + ".png"; }

    // The detail view shown without a cross-fade, on the item at the index.
    void showDetail(int index)
    {
        UIController::instance()->clearSelection();
        // Leaving the display empty for a moment makes the view be entered afresh even if it was
        // already shown, so one test can call this several times with different items.
        h->content.setDisplay(nullptr, false);
        h->content.setDisplay(&h->content.detail, false);
        h->frame();
        h->select(index);
    }
    // The selected item's media presented, the clock standing still.
    bool waitPresented()
    {
        // Slot 0 is the load of the selected item; it empties when the media becomes the current
        // cell. Only the queue runs here, so no time passes for fades, for the loading indicator
        // or for the slideshow.
        return runQueueUntil(queue, [this] { return detail().currentCell() && !detail().incomingCell(0); });
    }
    // The preloads at these indices loaded; their downloads end in any order.
    bool waitPreloaded(std::initializer_list<int> indices)
    {
        // The numbers are distances ahead of the selected item, not places in the feed: with item
        // 2 selected, 1 and 2 mean items 3 and 4. A video ahead has no cell, so asking for its
        // slot would never succeed.
        return runQueueUntil(queue, [this, indices] {
            for (int i : indices)
                if (!detail().incomingCell(i) || detail().incomingCell(i)->loadState() != MediaCell::ready)
                    return false;
            return true;
        });
    }
    // Frames with the loader's work between them until the condition holds.
    bool framesUntil(const std::function<bool()>& condition, double step = 1.0 / 30.0)
    {
        // The limit is measured in real time, since the frames advance only the test's clock. A
        // condition that never comes true ends after ten seconds with false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            h->frame(step);
            // A wait of up to 5 ms gives the loader's threads a chance to deliver, so the loop
            // does not race through thousands of frames.
            queue.waitForJobs(0.005);
        }
        return true;
    }

    FakeMoviePlayer::Install players;
    // Held by pointer so that it can be made after the base's set-up and destroyed before the
    // base's tear-down.
    std::unique_ptr<WallHarness> h;
};

} // namespace

TEST_F(DetailLayerTest, MediaIsFittedEnlargedAtMostTwoPointOneTimesUnlessFitToScreen)
{
    setItems("i");
    showDetail(0);
    ASSERT_FLOAT_EQ(1000.0f, detail().bounds.width);
    ASSERT_FLOAT_EQ(800.0f, detail().bounds.height);
    // With fit off, 100 x 50 grows by 2.1 to 210 x 105 and starts at (1000 - 210) / 2 = 395 and
    // (800 - 105) / 2 = 347.5. With fit on the factor is the smaller of 10 and 16, giving 1000 x
    // 500. Larger media shrink either way: 4000 x 400 by 4, 500 x 1600 by 2.
    const struct {
        const char* name;
        float width, height;
        bool fit;
        Rect expected;
    } cases[] = {
        {"small, fit off", 100, 50, false, Rect(395, 347.5f, 210, 105)},
        {"small, fit on", 100, 50, true, Rect(0, 150, 1000, 500)},
        {"wide", 4000, 400, false, Rect(0, 350, 1000, 100)},
        {"tall", 500, 1600, true, Rect(375, 0, 250, 800)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIController::instance()->setDetailFitToScreen(c.fit);
        const Rect r = detail().fitRect(c.width, c.height);
        EXPECT_FLOAT_EQ(c.expected.x, r.x);
        EXPECT_FLOAT_EQ(c.expected.y, r.y);
        EXPECT_FLOAT_EQ(c.expected.width, r.width);
        EXPECT_FLOAT_EQ(c.expected.height, r.height);
    }

    // The shown image follows the setting over half a second.
    UIController::instance()->setDetailFitToScreen(false);
    ASSERT_TRUE(waitPresented());
    EXPECT_FLOAT_EQ(210.0f, detail().currentCell()->bounds.width);
    EXPECT_FLOAT_EQ(395.0f, detail().currentCell()->position.x);
    UIController::instance()->setDetailFitToScreen(true);
    // Half of the half second, so the width must lie strictly between the two sizes; the next
    // frame brings the total to 0.55 and so past the end.
    h->frame(0.25);
    EXPECT_GT(detail().currentCell()->bounds.width, 210.0f);
    EXPECT_LT(detail().currentCell()->bounds.width, 1000.0f);
    h->frame(0.3);
    EXPECT_FLOAT_EQ(1000.0f, detail().currentCell()->bounds.width);
    // The setting is the shared controller's and would otherwise reach the tests that expect a
    // width of 210.
    UIController::instance()->setDetailFitToScreen(false);
}

TEST_F(DetailLayerTest, TheSelectedItemAndTheNextTwoImagesAreRequested)
{
    // The two literals join to "iviii", so the video is item 1 and images follow at 2, 3 and 4.
    setItems("ivii" "i");
    showDetail(0);
    // The item after the video is the second one ahead; the video is never
    // preloaded.
    EXPECT_EQ(h->feed->items()[0], detail().requestedItem(0));
    // The slot of the video stays empty; the image behind it is not moved up. Slot 2 therefore
    // still means two items ahead.
    EXPECT_FALSE(detail().requestedItem(1));
    EXPECT_EQ(h->feed->items()[2], detail().requestedItem(2));
    EXPECT_EQ(0u, players.count());
    ASSERT_TRUE(waitPresented());
    ASSERT_TRUE(waitPreloaded({2}));
    EXPECT_EQ(1, server.hits(path(2)));
    EXPECT_EQ(0, server.hits("/clip.mp4"));
    // Item 3 is three ahead, outside the window of two, and must not be fetched just because the
    // video's slot is free.
    EXPECT_EQ(0, server.hits(path(3)));

    // Moving on: the preloaded image is cached and shown at once, the next
    // two are asked for.
    h->frame(1.0);
    h->select(2);
    ASSERT_TRUE(waitPreloaded({1, 2}));
    // Still a single download: the preloaded picture is used again and not fetched a second time
    // when its item is selected.
    EXPECT_EQ(1, server.hits(path(2)));
    EXPECT_EQ(1, server.hits(path(3)));
    EXPECT_EQ(1, server.hits(path(4)));
    EXPECT_EQ(h->feed->items()[2], UIController::instance()->selectedItem());
    EXPECT_TRUE(detail().outgoingCell()) << "the old image fades out";
    EXPECT_TRUE(detail().crossFadeRunning());

    // A video selected: played at once, with a loading indicator but no
    // progress box.
    h->frame(1.0);
    h->select(1);
    ASSERT_EQ(1u, players.count());
    EXPECT_TRUE(players.last()->playing);
    // After the step back to item 1, items 2 and 3 are the next two and fill the slots again.
    EXPECT_EQ(h->feed->items()[2], detail().requestedItem(1));
    EXPECT_EQ(h->feed->items()[3], detail().requestedItem(2));
    h->window.clearCalls();
    h->frames(10);
    EXPECT_FLOAT_EQ(1.0f, detail().loadingFadeTarget());
    EXPECT_TRUE(drewDimmedScreen(h->window));
    EXPECT_FALSE(drewProgressBox(h->window));
    // The fake player reports its picture size, and only then does the video leave slot 0 and
    // become the current cell, which also sends the indicator away.
    players.last()->open(320, 240);
    EXPECT_TRUE(detail().currentCell());
    EXPECT_FALSE(detail().incomingCell(0));
    EXPECT_FLOAT_EQ(0.0f, detail().loadingFadeTarget());
}

TEST_F(DetailLayerTest, TheLoadingIndicatorShowsOnlyForLoadsOverAQuarterSecond)
{
    // Item 3 lies three ahead of item 0, so showing item 0 does not touch the held path.
    setItems("iiii");
    // Items 1 and 2 are preloaded with item 0; item 3 is held.
    server.hold(path(3));
    // Loaded while the clock stands still: no indicator at all.
    showDetail(0);
    ASSERT_TRUE(waitPresented());
    h->window.clearCalls();
    h->frames(30);
    EXPECT_FLOAT_EQ(0.0f, detail().loadingFadeTarget());
    EXPECT_FALSE(drewDimmedScreen(h->window));

    // A held image: nothing for a quarter second, then the dimming and the
    // progress box.
    h->select(3);
    for (int i = 0; i < 7; ++i)
        h->frame(0.035); // 0.245 s
    // Seven frames of 0.035 make 0.245 seconds, just short of the quarter second. The eighth
    // brings 0.28 and turns the target to 1.
    EXPECT_FLOAT_EQ(0.0f, detail().loadingFadeTarget());
    h->frame(0.035);
    EXPECT_FLOAT_EQ(1.0f, detail().loadingFadeTarget());
    h->window.clearCalls();
    // The frame before only set the fade's target; half a second more makes the dimming and the
    // box really visible in the recorded calls.
    h->frame(0.5);
    EXPECT_TRUE(drewDimmedScreen(h->window));
    EXPECT_TRUE(drewProgressBox(h->window));
    server.release(path(3));
    ASSERT_TRUE(waitPresented());
    EXPECT_FLOAT_EQ(0.0f, detail().loadingFadeTarget());
}

TEST_F(DetailLayerTest, EnterWhileTheMediaLoadsReturnsOnceItHasBeenShown)
{
    setItems("iiii");
    server.hold(path(3));
    showDetail(0);
    ASSERT_TRUE(waitPresented());
    h->frames(30);
    h->select(3);
    // The item is still loading, so Enter cannot return yet. The view remembers the wish and stays
    // on display.
    h->key(keyEnter);
    EXPECT_TRUE(detail().returnPending());
    EXPECT_EQ(&h->content.detail, h->content.display());
    // The blue frame round the media still shown.
    h->window.clearCalls();
    h->frame();
    EXPECT_TRUE(drew(h->window, DrawCall::setColor, "setColor 0.15 0.5 1 1"));

    server.release(path(3));
    ASSERT_TRUE(waitPresented());
    // The release alone does not return: the new media is presented and its fade runs first. At
    // 0.6 seconds the view is still shown, at 0.75 the wall is back.
    h->frame(0.6);
    EXPECT_EQ(&h->content.detail, h->content.display());
    h->frame(0.15);
    EXPECT_EQ(&h->content.wall, h->content.display());
}

TEST_F(DetailLayerTest, ArrowsMoveWithoutWrappingAndFlashTheirButtons)
{
    setItems("ii");
    showDetail(0);
    h->frame(1.0); // earlier flashes have faded
    const struct {
        const char* name;
        uint32_t key;
        int from;
        int to;
        // A pointer to a member, so a row can name the button and the loop can look it up in the
        // heads-up display's own controls.
        Button DetailControlsLayer::*button;
    } cases[] = {
        {"up on the first item", keyUp, 0, 0, &DetailControlsLayer::previousButton},
        {"left on the first item", keyLeft, 0, 0, &DetailControlsLayer::previousButton},
        {"down", keyDown, 0, 1, &DetailControlsLayer::nextButton},
        {"right on the last item", keyRight, 1, 1, &DetailControlsLayer::nextButton},
        {"down on the last item", keyDown, 1, 1, &DetailControlsLayer::nextButton},
        {"left", keyLeft, 1, 0, &DetailControlsLayer::previousButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->select(c.from);
        // A second lets the flash of the row before die away; the check for 1 below makes sure of
        // it, or an old flash could pass for a new one.
        h->frame(1.0);
        Button& button = controls().*c.button;
        ASSERT_FLOAT_EQ(1.0f, button.fadeValue());
        h->key(c.key);
        EXPECT_EQ(c.to, h->selectedIndex());
        // The button flashes even where the selection cannot move, so a key press at either end of
        // the feed still gets an answer.
        EXPECT_LT(button.fadeValue(), 1.0f) << "the button flashes";
    }
}

TEST_F(DetailLayerTest, AClickClearsTheFocusAndKeysStillReachTheView)
{
    setItems("iii");
    showDetail(0);
    ASSERT_TRUE(waitPresented());
    Layer2D other;
    h->content.addChild(&other);
    h->window.setFocusLayer(&other);
    h->click(Vec2(0.1f, 0.1f));
    EXPECT_EQ(nullptr, h->window.focusLayer());
    // This layer lives on the stack, so it has to leave the content layer before the test returns.
    other.removeFromParent();
    h->key(keyRight);
    EXPECT_EQ(1, h->selectedIndex());
    // Leaving the view can be put off while media loads, so the new item is waited for before
    // Escape.
    ASSERT_TRUE(waitPresented());
    h->key(keyEscape);
    EXPECT_EQ(&h->content.wall, h->content.display());
}

TEST_F(DetailLayerTest, APressMovedPastNinePixelsDragsTheShownItem)
{
    setItems("iii");
    showDetail(1);
    ASSERT_TRUE(waitPresented());
    DragPane& pane = *UIController::instance()->dragPane();
    h->window.mouseMove(0.1f, 0.1f, 0);
    h->window.renderFrame();
    h->window.mouseButton(0, true, 1, 0);
    // Distances in pixels are divided by 512 to give the mouse's coordinates. Nine pixels from the
    // press is the largest movement that starts no drag.
    h->window.mouseMove(0.1f + 9.0f / 512.0f, 0.1f, 0);
    EXPECT_FALSE(pane.dragInfo()) << "9 pixels: no drag";
    // The distance counts from the press, not from the last position: 10 pixels to the left of it
    // is past the limit, although the pointer has moved 19 since the event before.
    h->window.mouseMove(0.1f - 10.0f / 512.0f, 0.1f, 0);
    ASSERT_TRUE(pane.dragInfo());
    EXPECT_EQ(*pane.dragInfo()->find<UIController::ItemPtr>(DragInfo::contentItemType),
              UIController::instance()->selectedItem());
    EXPECT_TRUE(*pane.dragInfo()->find<BitmapRef>(DragInfo::imageType));
    // The pane is the controller's and outlives this test, so the drag is ended by hand before the
    // button is released.
    pane.endDrag();
    h->window.mouseButton(0, false, 1, 0);
}

TEST_F(DetailLayerTest, KeysAndDoubleClicksDuringATransitionDoNothing)
{
    setItems("iii");
    h->select(1);
    // The wall cell has to have its level 2 media in place, with nothing else on the way, before
    // Enter hands it over.
    ASSERT_TRUE(framesUntil([&] {
        WallCell* cell = h->wall.cells()[1];
        return cell->shownLevel() == 2 && !cell->incomingMedia();
    }));
    h->key(keyEnter);
    ASSERT_EQ(&h->content.detail, h->content.display());
    ASSERT_TRUE(h->content.isTransitioning());
    // The key names and the space have different types, and a braced list needs a single one,
    // hence the casts.
    for (uint32_t key : {uint32_t(keyEscape), uint32_t(keyEnter), uint32_t(keyRight), uint32_t(' ')})
        h->key(key);
    h->click(Vec2(0.0f, 0.0f), 2);
    EXPECT_EQ(1, h->selectedIndex());
    EXPECT_FALSE(slideshow()->isPlaying());
    EXPECT_EQ(&h->content.detail, h->content.display());
    EXPECT_FALSE(detail().returnPending());
    // 0.8 seconds is longer than the transition; the assertion below makes sure that the double
    // click really comes afterwards.
    h->frame(0.8);
    ASSERT_FALSE(h->content.isTransitioning());
    // Afterwards a double click returns.
    h->click(Vec2(0.0f, 0.0f), 2);
    EXPECT_EQ(&h->content.wall, h->content.display());
}

TEST_F(DetailLayerTest, TheWallHandsItsMediaOverAndTakesItBackWithoutLoadingAgain)
{
    setItems("iiiiii");
    h->select(4);
    WallCell* cell = h->wall.cells()[4];
    ASSERT_TRUE(framesUntil([&] { return cell->shownLevel() == 2 && !cell->incomingMedia(); }));
    // A copy of the pointer is kept, so the checks below can show that this same object moves to
    // the view and back, not an equal one loaded again.
    const boost::shared_ptr<MediaCell> media = cell->mediaCell();
    ASSERT_EQ(1, server.hits(path(4)));
    HudLayer* hud = UIController::instance()->hudLayer();
    // Hidden on purpose, or the check after Enter would hold without anything having woken the
    // display.
    hud->setHudHidden(true);
    h->key(keyEnter);
    EXPECT_FALSE(hud->isHudHidden()) << "entering wakes the heads-up display";
    EXPECT_EQ(h->clock.now(), hud->lastActivity());
    h->frame(0.8);
    ASSERT_FALSE(h->content.isTransitioning());
    ASSERT_EQ(media, detail().currentCell());
    EXPECT_EQ(&detail(), media->parent);
    // The cast to the listener base is needed to compare like with like, because a base class may
    // lie at another address within the object.
    EXPECT_EQ(static_cast<MediaCell::Listener*>(&detail()), media->listener);
    EXPECT_FLOAT_EQ(210.0f, media->bounds.width);
    h->window.clearCalls();
    // Nothing has changed since the last frame, so a redraw is asked for to have draw calls to
    // look at.
    h->window.requestRedraw();
    h->frame();
    bool drawn = false;
    // The picture may be drawn whole or in part, depending on the path taken, so both kinds of
    // call are searched for the same bitmap.
    for (const DrawCall& call : h->window.callsOf(DrawCall::drawWholeBitmap))
        drawn = drawn || call.bitmap == media->bitmap().get();
    for (const DrawCall& call : h->window.callsOf(DrawCall::drawBitmap))
        drawn = drawn || call.bitmap == media->bitmap().get();
    EXPECT_TRUE(drawn);

    h->key(keyEscape);
    ASSERT_EQ(&h->content.wall, h->content.display());
    EXPECT_FALSE(detail().currentCell());
    h->frame(0.8);
    EXPECT_EQ(media, h->wall.cells()[4]->mediaCell());
    // The count covers the whole way from the wall to the view and back: a second hit would mean
    // that the media had been dropped and fetched again.
    EXPECT_EQ(1, server.hits(path(4)));
}

TEST_F(DetailLayerTest, AnImageWhoseUrlsAllFailSaysSoAndIsStillPresented)
{
    server.serve(path(0), png(100, 50), "image/png");
    // Item 0's first URL works. Both of item 1's fail, so the view has to go through its whole
    // list before it gives up.
    server.serve(path(1), {}, "text/plain", 404);
    h->setItems(2, [this](int i, ContentItem& item) {
        item.setStringList(L"hiResContentUrls", {server.url(path(i)), server.url("/missing.png")});
    });
    showDetail(0);
    ASSERT_TRUE(waitPresented());
    h->frames(3);
    h->select(1);
    ASSERT_TRUE(waitPresented());
    // A failed cell is presented like any other. That empties slot 0, so neither a return nor the
    // slideshow has to wait for media that will never come.
    EXPECT_EQ(MediaCell::failed, detail().currentCell()->loadState());
    EXPECT_EQ(L"The image could not be loaded.", UIController::instance()->hudLayer()->status.message());
    // The limit reads "at least one": each URL must have been tried, while a repeated request is
    // allowed.
    EXPECT_LE(1, server.hits(path(1)));
    EXPECT_LE(1, server.hits("/missing.png"));
    // The next item that loads hides the message again.
    h->select(0);
    ASSERT_TRUE(waitPresented());
    EXPECT_FLOAT_EQ(0.0f, UIController::instance()->hudLayer()->status.fadeTarget());
}

TEST_F(DetailLayerTest, ACachedImageDuringTheSlideshowIsShownAtOnceAndRestartsTheInterval)
{
    setItems("iiii");
    showDetail(0);
    ASSERT_TRUE(waitPresented());
    // Items 1 and 2 are preloaded, so cached.
    ASSERT_TRUE(waitPreloaded({1, 2}));
    h->frame(1.0);
    slideshow()->setPlaying(true);
    // The slideshow's interval lies between 2.6 and 2.63 seconds: nothing moves at the first, and
    // the short frame after it brings the tick.
    h->frame(2.6);
    EXPECT_EQ(0, h->selectedIndex());
    h->frame(0.03);
    // The tick selected item 1, shown at once, and its interval started then.
    EXPECT_EQ(1, h->selectedIndex());
    EXPECT_FALSE(detail().incomingCell(0));
    EXPECT_EQ(h->feed->items()[1], detail().requestedItem(0));
    // Counted from the last tick, 2.58 seconds are too few and 2.63 are enough. An interval that
    // started at any earlier moment would already have ended here.
    h->frame(2.58);
    EXPECT_EQ(1, h->selectedIndex());
    h->frame(0.05);
    EXPECT_EQ(2, h->selectedIndex());
}

TEST_F(DetailLayerTest, ASlowSlideStaysAWholeIntervalAfterItIsReady)
{
    // The pieces join to "iixi": item 1 is the slow slide and item 2 has no URL.
    setItems("ii" "x" "i");
    server.hold(path(1));
    showDetail(0);
    ASSERT_TRUE(waitPresented());
    slideshow()->setPlaying(true);
    h->frame(2.65);
    ASSERT_EQ(1, h->selectedIndex());
    // Loading holds the slideshow however long it takes.
    for (int i = 0; i < 8; ++i)
        h->frame(1.0);
    // Eight seconds are about three intervals, and the selection has not moved, so the interval
    // does not run while the slide loads.
    EXPECT_EQ(1, h->selectedIndex());
    server.release(path(1));
    ASSERT_TRUE(waitPresented());
    // The clock stood still while the image came in, so these 2.6 seconds count from the moment it
    // was presented.
    h->frame(2.6);
    EXPECT_EQ(1, h->selectedIndex());
    // The clock and the queue are moved by hand, not by a frame, so that each turn of the queue
    // can be looked at on its own: the first selects item 2, the second item 3.
    h->clock.step(0.03);
    queue.runPending(); // the tick
    EXPECT_EQ(2, h->selectedIndex());
    // Item 2 has no URL: it fails, says so and the next slide follows one
    // turn of the queue later.
    EXPECT_EQ(L"The image could not be loaded.", UIController::instance()->hudLayer()->status.message());
    queue.runPending();
    EXPECT_EQ(3, h->selectedIndex());
}

TEST_F(DetailLayerTest, AStalledDownloadIsSkippedOnlyWhileTheSlideshowPlays)
{
    setItems("iiiiii");
    std::vector<uint8_t> big = png(300, 200);
    // The picture's bytes come first and zeros follow. The server sends 200 bytes and stops, so
    // the cell reports some progress but never finishes.
    big.resize(big.size() + 20000, 0); // room to stop half-way
    for (int stalled : {2, 4}) {
        server.serve(path(stalled), big, "image/png");
        server.holdAfter(path(stalled), 200);
    }

    const struct {
        const char* name;
        bool playing;
    } cases[] = {{"stopped", false}, {"playing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a stalled file of its own, so the second does not meet a download that the
        // first has already begun.
        const int index = c.playing ? 4 : 2;
        showDetail(index - 1);
        ASSERT_TRUE(waitPresented());
        slideshow()->setPlaying(c.playing);
        h->select(index);
        // Steps of a millisecond keep the test's clock nearly still while the first bytes arrive,
        // so little of the waiting time is used up here.
        ASSERT_TRUE(framesUntil([&] {
            return detail().incomingCell(0) && detail().incomingCell(0)->loadProgress() > 0.0f;
        }, 0.001));
        // The watch starts at the frame that sees the first progress.
        h->frame(0.1);
        // Ten frames of 0.99 make 9.9 seconds without progress, which is still tolerated. The 0.2
        // after them crosses the limit, and only a playing slideshow moves on.
        for (int i = 0; i < 10; ++i)
            h->frame(0.99);
        EXPECT_EQ(index, h->selectedIndex());
        h->frame(0.2);
        EXPECT_EQ(c.playing ? index + 1 : index, h->selectedIndex());
        if (!c.playing) {
            EXPECT_TRUE(detail().incomingCell(0)) << "outside a slideshow the view keeps waiting";
        }
        slideshow()->setPlaying(false);
        // The view is left without a transition, so the next case enters it from the wall with
        // nothing still running.
        h->content.setDisplay(&h->content.wall, false);
    }
}

TEST_F(DetailLayerTest, ASlideshowOverAFeedWhoseEveryUrlFailsEnds)
{
    // Every item fails at once: no URL, or a URL already failed in the cache.
    server.serve("/gone.png", {}, "text/plain", 404);
    // The failure is put into the cache first, so later requests for this URL fail without asking
    // the server; the single hit counted at the end is this one.
    const BitmapRef gone = loadAndWait(server.url("/gone.png"));
    ASSERT_EQ(Bitmap::Failed, gone->state());
    // Odd items have the failed URL and even ones have none, so both ways of failing at once
    // follow each other all round the feed.
    h->setItems(400, [this](int i, ContentItem& item) {
        if (i % 2)
            item.setStringList(L"hiResContentUrls", {server.url("/gone.png")});
        else
            item.setStringList(L"hiResContentUrls", {});
    });
    showDetail(0);
    ASSERT_TRUE(detail().currentCell());
    SelectionCounter selections;
    // Connected only after item 0 is shown, so its own selection is not counted: items 1 to 399
    // and then item 0 again make 400.
    UIController::instance()->navEvent.connect(&selections, &SelectionCounter::onNavEvent);
    slideshow()->setPlaying(true);
    h->frame(2.65);
    // Each failure moves on in a later turn of the queue, so a feed of this length does not nest
    // 400 calls. The wait ends only when the slideshow has stopped itself.
    EXPECT_TRUE(runQueueUntil(queue, [] { return !slideshow()->isPlaying(); }));
    // It went round once, back to the first item, and stopped there.
    EXPECT_EQ(400, selections.count);
    EXPECT_EQ(0, h->selectedIndex());
    EXPECT_EQ(1, server.hits("/gone.png"));
    h->frames(3);
    EXPECT_FALSE(slideshow()->isPlaying());
}

TEST_F(DetailLayerTest, EscapeLeavesADetailViewWhoseVideoHasNoUrl)
{
    // Item 1 has a list with one entry and the others have an empty list, so both shapes of a
    // missing address are tried.
    h->setItems(3, [](int i, ContentItem& item) {
        item.setInt(L"contentType", 2);
        item.setStringList(L"hiResContentUrls", i == 1 ? std::vector<std::wstring>{L""} : std::vector<std::wstring>{});
    });
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        showDetail(index);
        // No queue has run since the selection, so the view must present the failed video within
        // the call itself.
        ASSERT_TRUE(detail().currentCell());
        EXPECT_FALSE(detail().incomingCell(0));
        EXPECT_EQ(L"The video could not be loaded.", UIController::instance()->hudLayer()->status.message());
        // Had a load still been pending, these frames would give the loading indicator time to
        // appear.
        h->frames(20);
        EXPECT_FLOAT_EQ(0.0f, detail().loadingFadeTarget());
        h->key(keyEscape);
        // The media counts as presented, so Escape acts at once and does not have to be put off.
        EXPECT_FALSE(detail().returnPending());
        EXPECT_EQ(&h->content.wall, h->content.display());
    }
    // Neither item got as far as asking for a movie player.
    EXPECT_EQ(0u, players.count());
}
