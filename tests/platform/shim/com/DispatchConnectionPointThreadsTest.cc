// test-labels: platform-browser threads
#include "platform/shim/com/DispatchConnectionPoint.h"

#include "support/RecordingSink.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace tesvara::shim;
using tesvara::test::RecordingSink;

// Sinks come and go on four threads while a fifth raises events: every sink
// is let go exactly once, none is called after its release, and the point
// holds only the sinks still advised.
TEST(DispatchConnectionPointThreads, AdviseAndUnadviseRaceWithEvents)
{
    boost::intrusive_ptr<DispatchConnectionPoint> point = DispatchConnectionPoint::create();
    RecordingSink* resident = new RecordingSink;
    DWORD residentCookie = 0;
    ASSERT_EQ(point->Advise(resident, &residentCookie), S_OK);

    std::atomic<bool> stop{false};
    std::atomic<bool> fired{false};
    boost::thread raiser([&] {
        while (!stop) {
            point->fire(259, nullptr);
            fired = true;
        }
    });
    // The tabs start once events flow: they race with them, and the resident
    // sink has surely been called before the raiser stops.
    while (!fired)
        boost::this_thread::yield();
    std::vector<boost::thread> tabs;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        tabs.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                RecordingSink* sink = new RecordingSink;
                DWORD cookie = 0;
                if (point->Advise(sink, &cookie) != S_OK)
                    ++failures;
                sink->Release();
                if (point->Unadvise(cookie) != S_OK)
                    ++failures;
            }
        });
    }
    for (boost::thread& tab : tabs)
        tab.join();
    stop = true;
    raiser.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(point->sinkCount(), 1u);
    EXPECT_FALSE(resident->calls.empty());
    point.reset();
    EXPECT_EQ(resident->refs(), 1u);
    resident->Release();
}
