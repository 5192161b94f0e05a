// test-labels: first-start threads
// The host stays while something of it is on the screen, and ends once
// nothing is and the program is idle. With no window left the user has no
// way to end it: work that never ends holds it only for a bounded time,
// and what held it is named. A viewer its user closed before the host
// looked came all the same.
#include "host/ScreenPresence.h"
#include "host/ViewerWatch.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/MainWindow.h"
#include "platform/shim/msg/Messages.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace tesvara;
using namespace tesvara::host;

namespace {

// A thread with a message queue that waits outside the message waits, as a
// thread blocked on a lock of its own does: never idle.
class ThreadBlockedOutsideItsQueue {
public:
    ThreadBlockedOutsideItsQueue()
        : thread_([this] {
              shim::MSG message;
              shim::PeekMessageW(&message, nullptr, 0, 0, shim::PM_NOREMOVE);
              std::unique_lock<std::mutex> lock(mutex_);
              id_ = shim::GetCurrentThreadId();
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
          })
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return id_ != 0; });
    }
    ~ThreadBlockedOutsideItsQueue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    shim::DWORD id() const { return id_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    shim::DWORD id_ = 0;
    bool released_ = false;
    std::thread thread_;
};

} // namespace

TEST(ScreenPresence, NothingShownAndAnIdleProgramEndTheWait)
{
    ASSERT_FALSE(ScreenPresence::anyShown(nullptr));
    // The limit is far off: the wait ends because the program is idle.
    EXPECT_TRUE(ScreenPresence::waitWhileShown(nullptr, 3600));
}

TEST(ScreenPresence, WorkThatNeverEndsWhileNothingIsShownEndsTheWaitNamingIt)
{
    // Each case holds the program busy while the wait runs, and answers the
    // words that name what held it.
    const struct {
        const char* what;
        std::function<std::string(const std::function<void()>&)> holdWhile;
    } cases[] = {
        {"outside work never ended",
         [](const std::function<void()>& wait) {
             shim::beginOutsideWork();
             wait();
             shim::endOutsideWork();
             return std::string("1 piece of outside work");
         }},
        {"a thread blocked outside its message waits",
         [](const std::function<void()>& wait) {
             const ThreadBlockedOutsideItsQueue blocked;
             wait();
             return "thread " + std::to_string(blocked.id()) + " busy";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool idle = true;
        std::string words;
        const std::string named = c.holdWhile([&] {
            testing::internal::CaptureStderr();
            idle = ScreenPresence::waitWhileShown(nullptr, 1);
            words = testing::internal::GetCapturedStderr();
        });
        EXPECT_FALSE(idle);
        EXPECT_NE(words.find("no window is shown, yet the program is still busy after 1 s (" + named + ")"),
                  std::string::npos)
            << words;
    }
    // Once the work has ended, the wait ends on an idle program again.
    EXPECT_TRUE(ScreenPresence::waitWhileShown(nullptr, 3600));
}

TEST(ScreenPresence, AViewerClosedBeforeTheHostLookedCameAllTheSame)
{
    ViewerWatch watch;
    const unsigned before = shim::mainWindowShowings();
    EXPECT_FALSE(watch.waitUntilShown(0)) << "no viewer has come yet";
    EXPECT_FALSE(ScreenPresence::waitForViewer(0, nullptr, before));

    // The program shows its window, names it, and its user closes it at once.
    test::MessageRecorder viewer;
    const shim::HWND window = viewer.create(shim::WS_POPUP, shim::RECT{0, 0, 200, 100});
    shim::ShowWindow(window, shim::SW_SHOWNORMAL);
    shim::setMainWindow(window);
    shim::ShowWindow(window, shim::SW_HIDE);

    EXPECT_TRUE(ScreenPresence::waitForViewer(0, nullptr, before));
    ASSERT_TRUE(watch.waitUntilShown(0));
    EXPECT_TRUE(watch.sawViewer());
    EXPECT_EQ(watch.settle(1), ViewerWatch::Gone);
    // That viewer is not taken for the next one.
    EXPECT_FALSE(watch.waitUntilShown(0));
    EXPECT_FALSE(ScreenPresence::waitForViewer(0, nullptr, watch.showingsSeen()));
    shim::DestroyWindow(window);
}
