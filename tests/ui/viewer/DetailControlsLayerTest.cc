// test-labels: viewer-detail
// The previous, play and next buttons: enabled at the ends of the feed by the
// selection, play images by the slideshow's signal.
#include "ui/viewer/DetailControlsLayer.h"

#include "support/ButtonImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/SlideshowController.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tesvara;
using namespace tesvara::test;

namespace {

class DetailControlsLayerTest : public ::testing::Test {
protected:
    // The slideshow belongs to the shared controller and would go on playing into the next test. A
    // destructor's body runs before the members go, so the queue and the harness still exist at
    // this point.
    ~DetailControlsLayerTest() override { UIController::instance()->slideshow()->setPlaying(false); }

    // The harness keeps working with this queue, so the queue is declared first and destroyed
    // last.
    ManualThreadQueue queue;
    WallHarness h{queue};
    // A separate set of buttons, not the one in the heads-up display. Both follow the same
    // controller, which lets the last test look at either.
    DetailControlsLayer controls;
};

} // namespace

TEST_F(DetailControlsLayerTest, TheArrowsFollowTheEndsOfTheFeed)
{
    // Both enabled until the first selection change.
    EXPECT_TRUE(controls.previousButton.isEnabled());
    EXPECT_TRUE(controls.nextButton.isEnabled());
    EXPECT_FLOAT_EQ(33.0f, controls.playButton.position.x);
    EXPECT_FLOAT_EQ(79.0f, controls.nextButton.position.x);
    EXPECT_FLOAT_EQ(3.0f, controls.nextButton.position.y);

    const struct {
        const char* name;
        int items;
        int selected;
        bool previous;
        bool next;
    } cases[] = {
        {"the first item", 3, 0, false, true},
        {"a middle item", 3, 1, true, true},
        {"the last item", 3, 2, true, false},
        {"a feed of one item", 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case brings a new feed and then a selection, and it is the selection change that
        // sets the buttons. With a single item, index 0 is both the first and the last, so both
        // arrows are disabled.
        h.setItems(c.items);
        h.select(c.selected);
        EXPECT_EQ(c.previous, controls.previousButton.isEnabled());
        EXPECT_EQ(c.next, controls.nextButton.isEnabled());
    }
}

TEST_F(DetailControlsLayerTest, ClicksMoveWithoutWrappingAndToggleTheSlideshow)
{
    h.setItems(3);
    h.select(1);
    controls.nextButton.performClick(true);
    EXPECT_EQ(2, h.selectedIndex());
    controls.nextButton.performClick(true);
    EXPECT_EQ(2, h.selectedIndex()) << "no wrap at the last item";
    controls.previousButton.performClick(true);
    controls.previousButton.performClick(true);
    // One step more than there are items to go back: the selection runs 2, 1, 0 and then stays at
    // 0.
    controls.previousButton.performClick(true);
    EXPECT_EQ(0, h.selectedIndex());

    controls.playButton.performClick(true);
    EXPECT_TRUE(UIController::instance()->slideshow()->isPlaying());
    // The test never sets the image; it has to change because the slideshow reports that it now
    // plays.
    EXPECT_TRUE(showsImage(controls.playButton, "ln.pause"));
    controls.playButton.performClick(true);
    EXPECT_FALSE(UIController::instance()->slideshow()->isPlaying());
    EXPECT_TRUE(showsImage(controls.playButton, "ln.play"));
}

TEST_F(DetailControlsLayerTest, SpaceOnTheWallOrInTheDetailViewShowsPause)
{
    // The URL lists are empty, so no image is downloaded and the test needs no server.
    h.setItems(3, [](int, ContentItem& item) { item.setStringList(L"hiResContentUrls", {}); });
    h.frame();
    h.select(1);
    h.frames(10);
    // Space on the wall opens the detail view and starts the slideshow.
    h.key(' ');
    ASSERT_EQ(&h.content.detail, h.content.display());
    EXPECT_TRUE(UIController::instance()->slideshow()->isPlaying());
    EXPECT_TRUE(showsImage(controls.playButton, "ln.pause"));

    // The detail view ignores keys while the transition from the wall runs, so it is ended before
    // the second press.
    h.content.finishTransition();
    h.key(' ');
    EXPECT_FALSE(UIController::instance()->slideshow()->isPlaying());
    EXPECT_TRUE(showsImage(controls.playButton, "ln.play"));
    h.key(' ');
    EXPECT_TRUE(showsImage(controls.playButton, "ln.pause"));
    // The viewer's own controls flashed for the key.
    DetailControlsLayer& shown = UIController::instance()->hudLayer()->lowerBar.detailControls;
    // A fade value of 1 is a button at rest; anything below it means that the flash has begun.
    EXPECT_LT(shown.playButton.fadeValue(), 1.0f);
    EXPECT_TRUE(showsImage(shown.playButton, "ln.pause"));
}
