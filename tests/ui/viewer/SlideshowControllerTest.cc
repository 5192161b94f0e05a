// test-labels: viewer-detail
// The slideshow on a wall harness: its one-shot timer under the test clock,
// its signal, and how the content layer stops it.
#include "ui/viewer/SlideshowController.h"

#include "support/WallTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

struct ChangeCounter : public sigslot::has_slots<> {
    void onChanged(SlideshowController*) { ++count; }
    int count = 0;
};

class SlideshowControllerTest : public ::testing::Test {
protected:
    SlideshowControllerTest() { slideshow->changed.connect(&changes, &ChangeCounter::onChanged); }
    ~SlideshowControllerTest() override { slideshow->setPlaying(false); }

    // The clock moves and the timer's posted tick runs.
    void step(double seconds)
    {
        h.clock.step(seconds);
        queue.runUntilIdle();
    }

    ManualThreadQueue queue;
    WallHarness h{queue};
    SlideshowController* slideshow = UIController::instance()->slideshow();
    ChangeCounter changes;
};

} // namespace

TEST_F(SlideshowControllerTest, PlayingTwiceStartsTheTimerOnceAndSignalsOnce)
{
    h.setItems(4);
    h.select(0);
    slideshow->setPlaying(true);
    step(1.0);
    slideshow->setPlaying(true);
    EXPECT_EQ(1, changes.count);
    // The countdown was not restarted by the second call.
    step(1.6);
    EXPECT_EQ(0, h.selectedIndex());
    step(0.03);
    EXPECT_EQ(1, h.selectedIndex());
    // One-shot: nothing more until somebody starts it again.
    step(10.0);
    EXPECT_EQ(1, h.selectedIndex());
    slideshow->holdTimer(true);
    step(2.62);
    EXPECT_EQ(2, h.selectedIndex());
}

TEST_F(SlideshowControllerTest, HoldingTheTimerWhileStoppedStartsNothing)
{
    h.setItems(4);
    h.select(0);
    slideshow->holdTimer(true);
    EXPECT_FALSE(slideshow->isPlaying());
    EXPECT_FALSE(slideshow->isTimerRunningForTesting());
    step(5.0);
    EXPECT_EQ(0, h.selectedIndex());
    EXPECT_EQ(0, changes.count);

    // While playing, holding stops the countdown and releasing restarts it.
    slideshow->togglePlaying();
    step(2.0);
    slideshow->holdTimer(false);
    step(5.0);
    EXPECT_EQ(0, h.selectedIndex());
    slideshow->holdTimer(true);
    step(2.6);
    EXPECT_EQ(0, h.selectedIndex());
    step(0.03);
    EXPECT_EQ(1, h.selectedIndex());
    slideshow->togglePlaying();
    EXPECT_EQ(2, changes.count);
    EXPECT_FALSE(slideshow->isTimerRunningForTesting());
}

TEST_F(SlideshowControllerTest, SwitchingFromTheDetailViewToTheWallStopsIt)
{
    h.setItems(4);
    h.select(1);
    h.content.setDisplay(&h.content.detail, false);
    slideshow->setPlaying(true);
    ASSERT_EQ(1, changes.count);
    h.content.setDisplay(&h.content.wall, false);
    EXPECT_FALSE(slideshow->isPlaying());
    EXPECT_EQ(2, changes.count);
    // A stopped slideshow's pending countdown goes with it.
    step(5.0);
    EXPECT_EQ(1, h.selectedIndex());
}

TEST_F(SlideshowControllerTest, ATickOnTheLastLoadedItemSelectsTheFirst)
{
    h.setItems(5, {}, 10); // the loaded window starts at index 10
    h.select(4);
    ASSERT_EQ(14, h.selectedIndex());
    slideshow->onTick();
    EXPECT_EQ(10, h.selectedIndex());
    slideshow->onTick();
    EXPECT_EQ(11, h.selectedIndex());
}
