// test-labels: platform-core
#include "platform/ie/ManualThreadQueue.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <string>

using namespace tesvara;

// A post wakes the thread only when it finds the list empty. Here a wakes it, b and c join the
// waiting batch, and d wakes it again because runPending has emptied the list.
TEST(ManualThreadQueue, BurstOfPostsWakesOnceAndANonEmptyListNever)
{
    ManualThreadQueue queue;
    std::string order;
    queue.post([&] { order += 'a'; });
    queue.post([&] { order += 'b'; });
    queue.post([&] { order += 'c'; });
    EXPECT_EQ(queue.wakeCount(), 1u);
    queue.runPending();
    EXPECT_EQ(order, "abc");
    queue.post([&] { order += 'd'; });
    EXPECT_EQ(queue.wakeCount(), 2u);
}

TEST(ManualThreadQueue, JobPostedByARunningJobWaitsForTheNextBatch)
{
    ManualThreadQueue queue;
    std::string order;
    queue.post([&] {
        order += 'a';
        // The local queue is the process instance while it lives, so this reaches the same list.
        // The batch of a and b is already running, so c stays pending for the next call.
        ThreadQueue::getInstance()->post([&] { order += 'c'; });
    });
    queue.post([&] { order += 'b'; });
    queue.runPending();
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(queue.pendingCount(), 1u);
    queue.runPending();
    EXPECT_EQ(order, "abc");
    // The result counts the batches run, so an empty queue gives 0.
    EXPECT_EQ(queue.runUntilIdle(), 0u);
}

TEST(ManualThreadQueue, RunUntilIdleStopsAtItsBatchLimit)
{
    ManualThreadQueue queue;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        // Each run posts one successor, so the queue never goes idle and only the limit ends the
        // loop: five batches of one job give five runs.
        queue.post(again);
    };
    queue.post(again);
    EXPECT_EQ(queue.runUntilIdle(5), 5u);
    EXPECT_EQ(runs, 5);
}

TEST(ManualThreadQueue, IsTheProcessQueueWhileItLives)
{
    ManualThreadQueue outer;
    EXPECT_EQ(ThreadQueue::getInstance(), &outer);
    {
        ManualThreadQueue inner;
        EXPECT_EQ(ThreadQueue::getInstance(), &inner);
    }
    // Queues nest: destroying the inner one makes the outer one the process instance again.
    EXPECT_EQ(ThreadQueue::getInstance(), &outer);
    EXPECT_TRUE(outer.isQueueThread());
}

TEST(ManualThreadQueue, ThrowingJobIsReportedAndTheBatchGoesOn)
{
    ManualThreadQueue queue;
    bool after = false;
    queue.post([] { throw std::runtime_error("bad job"); });
    queue.post([&] { after = true; });
    // The report goes to stderr, so capturing has to start before the batch runs.
    testing::internal::CaptureStderr();
    queue.runPending();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(after);
    EXPECT_NE(errors.find("bad job"), std::string::npos);
}

TEST(ManualThreadQueue, EmptyJobIsIgnored)
{
    ManualThreadQueue queue;
    queue.post(Job());
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.wakeCount(), 0u);
}

TEST(ManualThreadQueue, DestructionFreesPendingJobsWithoutRunningThem)
{
    auto token = boost::make_shared<int>(0);
    bool ran = false;
    {
        ManualThreadQueue queue;
        boost::shared_ptr<int> held = token;
        queue.post([held, &ran] { ran = true; });
        // The three owners are token, held and the copy inside the queued job. Leaving the block
        // releases the last two.
        EXPECT_EQ(token.use_count(), 3);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(token.use_count(), 1);
}
