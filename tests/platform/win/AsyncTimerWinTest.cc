// test-labels: platform-core threads
#include "platform/win/AsyncTimerWin.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tesvara;

namespace {

// Runs timers on a hand-moved clock and a hand-drained queue. An expiry only posts a job, and the
// callback runs when the test drains the queue, so the counts depend on the steps and not on real
// time.
class AsyncTimerWinTest : public testing::Test {
protected:
    // The clock first: timers read it when they start.
    test::TestClock clock{1.0e9};
    ManualThreadQueue queue;
    int calls = 0;
    bool allOnQueueThread = true;

    // The job points back at the fixture, so a timer must not outlive it; the tests keep theirs in
    // locals.
    Job counter()
    {
        return [this] {
            ++calls;
            allOnQueueThread = allOnQueueThread && queue.isQueueThread();
        };
    }

    // Steps the clock, then runs what the timers posted.
    int stepAndRun(double seconds)
    {
        // The result is the running total of calls, not the calls made by this step.
        clock.step(seconds);
        queue.runUntilIdle();
        return calls;
    }
};

} // namespace

TEST_F(AsyncTimerWinTest, OneShotFiresOnceAfterItsIntervalAndStaysRunning)
{
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, false));
    EXPECT_FALSE(timer->isRunning());
    timer->start();
    EXPECT_EQ(stepAndRun(0.4), 0);
    // This completes the 0.5 s. The clock is stepped alone to show that the expiry waits in the
    // queue.
    clock.step(0.1);
    EXPECT_EQ(calls, 0) << "the callback waits for the program's thread";
    queue.runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stepAndRun(5.0), 1);
    // A one-shot that has fired still counts as running until stop() is called.
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(allOnQueueThread);
}

TEST_F(AsyncTimerWinTest, RepeatingFiresEveryIntervalOnTheProgramThread)
{
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, true));
    timer->start();
    EXPECT_EQ(stepAndRun(0.5), 1);
    EXPECT_EQ(stepAndRun(0.5), 2);
    EXPECT_EQ(stepAndRun(0.25), 2);
    // From 1.25 s to 3.25 s the expiries at 1.5, 2.0, 2.5 and 3.0 fall due, so one long step adds
    // four calls to the two before.
    EXPECT_EQ(stepAndRun(2.0), 6);
    EXPECT_TRUE(allOnQueueThread);
}

TEST_F(AsyncTimerWinTest, StartedTwiceRunsOneSeriesFromTheSecondStart)
{
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, true));
    timer->start();
    EXPECT_EQ(stepAndRun(0.25), 0);
    // Restarting at 0.25 s moves the first expiry from 0.5 s to 0.75 s.
    timer->start();
    EXPECT_EQ(stepAndRun(0.25), 0) << "the first series was stopped";
    EXPECT_EQ(stepAndRun(0.25), 1);
    EXPECT_EQ(stepAndRun(0.5), 2);
}

TEST_F(AsyncTimerWinTest, StopAfterAOneShotFiredEndsItAndStartArmsItAgain)
{
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, false));
    timer->start();
    EXPECT_EQ(stepAndRun(1.0), 1);
    timer->stop();
    EXPECT_FALSE(timer->isRunning());
    // Stopping a stopped timer is allowed and changes nothing.
    timer->stop();
    EXPECT_EQ(stepAndRun(1.0), 1);
    timer->start();
    EXPECT_EQ(stepAndRun(0.5), 2);
}

TEST_F(AsyncTimerWinTest, NewIntervalTakesEffectAtTheNextStart)
{
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, true));
    timer->start();
    timer->setInterval(2.0);
    EXPECT_DOUBLE_EQ(timer->getInterval(), 2.0);
    // The running series keeps its old 0.5 s interval, although getInterval() already gives 2.0.
    EXPECT_EQ(stepAndRun(0.5), 1);
    timer->stop();
    timer->start();
    EXPECT_EQ(stepAndRun(1.5), 1);
    EXPECT_EQ(stepAndRun(0.5), 2);
}

TEST_F(AsyncTimerWinTest, ExpiryPostedBeforeTheTimerIsDeletedNeverCallsBack)
{
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, true));
    timer->start();
    clock.step(0.5);
    // The expiry must already be queued here, otherwise the deletion below would not be tested
    // against a waiting job.
    ASSERT_EQ(queue.pendingCount(), 1u);
    timer.reset();
    queue.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(AsyncTimerWinTest, ReplacedCallbackIsTheOneCalled)
{
    int other = 0;
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create(counter(), 0.5, false));
    timer->start();
    // The timer is already running, so the callback must be looked up when it fires, not when it
    // starts.
    timer->setCallback([&] { ++other; });
    stepAndRun(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(other, 1);
}

TEST(AsyncTimerWinRealClock, RepeatingTimerPostsFromTheTimerThread)
{
    ManualThreadQueue queue;
    int calls = 0;
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create([&] { ++calls; }, 0.01, true));
    timer->start();
    // Real time applies here, so the loop waits for jobs instead of counting steps. The callbacks
    // run inside runPending() on this thread, which is why the plain counter needs no lock.
    while (calls < 3) {
        ASSERT_TRUE(queue.waitForJobs(10.0));
        queue.runPending();
    }
    timer->stop();
    EXPECT_FALSE(timer->isRunning());
}
