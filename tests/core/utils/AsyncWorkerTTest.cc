// test-labels: msg-server threads
#include "core/utils/AsyncWorkerT.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace tesvara;

namespace {

// Records the items and the threads that handled them; an item of -1 waits
// until released.
class Recorder : public AsyncWorkerT<int, Recorder> {
public:
    // The order matters: stop() waits for the running item, and an item of -1 only ends once
    // released. Stopping here, and not in the base class, ends the thread while the members it
    // uses still exist.
    ~Recorder() override
    {
        release();
        stop();
    }

    // Returns a copy made under the lock, so the test can look at it while the worker goes on
    // adding.
    std::vector<int> items()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_;
    }
    std::set<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    void release() { released_ = true; }
    bool blocked() const { return blocked_; }

protected:
    void asyncCallback(const int& item) override
    {
        // The flag is set before the wait, so a test that sees blocked() knows the item is running
        // and not yet recorded. Once released, later negative items pass straight through.
        if (item < 0) {
            blocked_ = true;
            while (!released_)
                std::this_thread::yield();
        }
        // Taken only after the wait. Held during it, the lock would block a test that calls
        // items() while the worker is stuck.
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(item);
        threads_.insert(std::this_thread::get_id());
    }

private:
    std::mutex mutex_;
    std::vector<int> items_;
    std::set<std::thread::id> threads_;
    std::atomic<bool> released_{false};
    std::atomic<bool> blocked_{false};
};

} // namespace

TEST(AsyncWorkerT, PostsBeforeTheStartRunOnOneThreadInOrder)
{
    Recorder worker;
    // No thread runs yet, and the test never starts one itself: the posts below do.
    EXPECT_FALSE(worker.isStartedForTesting());
    worker.post(1);
    worker.post(2);
    worker.post(3);
    ASSERT_TRUE(test::waitUntil([&] { return worker.items().size() == 3; }));
    EXPECT_EQ(worker.items(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(worker.threads().size(), 1u);
    EXPECT_EQ(worker.threads().count(std::this_thread::get_id()), 0u) << "never the poster's thread";

    // Drained and asleep: a later post wakes the same thread.
    worker.post(4);
    ASSERT_TRUE(test::waitUntil([&] { return worker.items().size() == 4; }));
    EXPECT_EQ(worker.threads().size(), 1u);
}

TEST(AsyncWorkerT, PostWhileBusyReturnsAndRunsAfterTheCurrentItem)
{
    Recorder worker;
    worker.post(-1);
    ASSERT_TRUE(test::waitUntil([&] { return worker.blocked(); }));
    worker.post(5); // returns although the worker is stuck in -1
    worker.post(6);
    // The worker is still held in -1, so neither later item can have overtaken it.
    EXPECT_TRUE(worker.items().empty());
    worker.release();
    ASSERT_TRUE(test::waitUntil([&] { return worker.items().size() == 3; }));
    EXPECT_EQ(worker.items(), (std::vector<int>{-1, 5, 6}));
}

TEST(AsyncWorkerT, StopJoinsAndLaterPostsDoNothing)
{
    Recorder worker;
    worker.post(-1);
    ASSERT_TRUE(test::waitUntil([&] { return worker.blocked(); }));
    worker.post(7); // queued; stop drops it
    // stop() blocks this thread until -1 ends, so another thread has to release it. The delay
    // gives stop() time to begin first.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker.release();
    });
    worker.stop(); // waits for the running item
    releaser.join();
    // The running item is finished and recorded, while 7, still in the queue, is gone.
    EXPECT_EQ(worker.items(), std::vector<int>{-1});
    worker.post(8);
    // A second stop() on a stopped worker returns at once, and 8 has not been run.
    worker.stop();
    EXPECT_EQ(worker.items(), std::vector<int>{-1});

    // A restarted worker takes posts on a new thread.
    worker.restartForTesting();
    worker.post(9);
    // Two items are -1 and 9: neither the dropped 7 nor the ignored 8 comes back with the restart.
    ASSERT_TRUE(test::waitUntil([&] { return worker.items().size() == 2; }));
    EXPECT_EQ(worker.items().back(), 9);
}
