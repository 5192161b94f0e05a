// test-labels: viewer-core threads
// The first start comes from the program's thread itself. One process, since
// the start happens once per process.
#include "core/utils/ThreadQueue.h"
#include "render/AVLibrary.h"
#include "support/PlatformTesting.h"
#include "support/ScopedRegistry.h"
#include "support/ServiceStartTrace.h"
#include "ui/viewer/ServiceStart.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace tesvara;
using namespace tesvara::test;

TEST(PluginStart, AFirstCallOnTheProgramThreadRunsTheServicesThereAtOnce)
{
    TempDir dataHome;
    ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome.path().c_str());
    ScopedRegistry registry;
    ServiceStartTrace trace;

    struct {
        bool ready = false;
        size_t services = 0;
    } atReturn;
    std::promise<void> done;
    ThreadQueue::getInstance()->post([&] {
        runServiceInitAndWait();
        atReturn.ready = isServiceStartReady();
        atReturn.services = trace.size();
        done.set_value();
    });
    done.get_future().wait();
    const auto all = ServiceStartTrace::fixedOrder();
    EXPECT_TRUE(atReturn.ready) << "the start ran inline, before the call returned";
    EXPECT_EQ(atReturn.services, all.size());
    EXPECT_EQ(trace.offQueueThread(), 0);
    EXPECT_FALSE(AVLibrary::isLoaded()) << "the start leaves the video libraries to the first video";

    // A browser thread now finds the services ready and returns at once.
    std::thread browser([] { runServiceInitAndWait(); });
    browser.join();
    std::promise<void> later;
    ThreadQueue::getInstance()->post([&] { later.set_value(); });
    later.get_future().wait();
    EXPECT_EQ(trace.services(), all) << "nothing started twice";
}
