// test-labels: viewer-core threads
// The first start comes from a browser thread. One process, since the start
// happens once per process.
#include "ui/viewer/Plugin.h"

#include "core/utils/Storage.h"
#include "core/utils/ThreadQueue.h"
#include "platform/win/LaunchButtonWin.h"
#include "stats/ConfigUpdater.h"
#include "stats/LaunchPingUpdater.h"
#include "stats/Stats.h"
#include "stats/StatsStreamUpdater.h"
#include "stats/StatsUpdater.h"
#include "stats/WelcomeUpdater.h"
#include "support/PlatformTesting.h"
#include "support/ProgramThread.h"
#include "support/ScopedRegistry.h"
#include "support/ServiceStartTrace.h"
#include "support/TestPlugin.h"
#include "ui/viewer/ServiceStart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

using namespace tesvara;
using namespace tesvara::test;

TEST(PluginStart, OneStartJobForAllBrowserThreadsAndNoWaitOnTheProgramThread)
{
    TempDir dataHome;
    ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome.path().c_str());
    ScopedRegistry registry;
    TestPlugin& plugin = TestPlugin::published();

    // The start job holds at its first service until a second browser
    // thread waits as well.
    std::atomic<bool> secondWaiterSeen{false};
    ServiceStartTrace trace([&](const std::string& service) {
        if (service == "config")
            secondWaiterSeen = waitUntil([] { return serviceStartWaiters() == 2; });
    });

    // A job on the program's thread, ahead of the start job: the first
    // browser thread posts the start behind it, and a start called here then
    // returns at once without running the services.
    struct {
        bool firstWaiterSeen = false;
        bool readyAfterInlineCall = true;
        size_t servicesAfterInlineCall = 99;
    } ahead;
    std::promise<void> aheadDone;
    ThreadQueue::getInstance()->post([&] {
        ahead.firstWaiterSeen = waitUntil([] { return serviceStartWaiters() == 1; });
        runServiceInitAndWait();
        ahead.readyAfterInlineCall = isServiceStartReady();
        ahead.servicesAfterInlineCall = trace.size();
        aheadDone.set_value();
    });

    size_t servicesSeenByFirst = 0;
    std::thread first([&] {
        plugin.start();
        servicesSeenByFirst = trace.size();
    });
    aheadDone.get_future().wait();
    EXPECT_TRUE(ahead.firstWaiterSeen);
    EXPECT_FALSE(ahead.readyAfterInlineCall) << "the program's thread never waits for the start";
    EXPECT_EQ(ahead.servicesAfterInlineCall, 0u) << "the start job is still queued";

    ASSERT_TRUE(waitUntil([&] { return trace.size() >= 1; }));
    size_t servicesSeenBySecond = 0;
    std::thread second([&] {
        runServiceInitAndWait();
        servicesSeenBySecond = trace.size();
    });
    first.join();
    second.join();
    EXPECT_TRUE(secondWaiterSeen) << "a caller arriving while the job runs waits as well";

    const auto all = ServiceStartTrace::fixedOrder();
    EXPECT_EQ(servicesSeenByFirst, all.size()) << "waiters return only once every service started";
    EXPECT_EQ(servicesSeenBySecond, all.size());
    EXPECT_EQ(serviceStartWaiters(), 0);

    // A second start job would run the services again; any job posted by the
    // waiters would run before this one.
    onProgramThread([] { return 0; });
    EXPECT_EQ(trace.services(), all) << "one start job, services in their fixed order";
    EXPECT_EQ(trace.offQueueThread(), 0);

    // Later calls return at once on any thread.
    runServiceInitAndWait();
    onProgramThread([] {
        runServiceInitAndWait();
        return 0;
    });
    EXPECT_EQ(trace.size(), all.size());

    // The services are up: the preference store is open in the data folder.
    EXPECT_TRUE(onProgramThread([] {
        return Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"StartTest", L"1");
    }));
    bool prefsInDataFolder = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataHome.path()))
        prefsInDataFolder |= entry.path().filename() == "prefs.sqlite";
    EXPECT_TRUE(prefsInDataFolder);
    // A first start in a fresh data folder is an install: the launch ping
    // waits for the viewer. No product site is configured, so no welcome
    // page opens.
    EXPECT_EQ(onProgramThread([] { return WelcomeUpdater::installType(); }), L"i");
    EXPECT_TRUE(onProgramThread([] { return LaunchPingUpdater::instance()->isArmed(); }));
    EXPECT_EQ(onProgramThread([&] { return plugin.opened.size(); }), 0u);

    // The start hands the launch button's clicks to the plug-in: with nothing
    // hovered a click launches nothing.
    EXPECT_TRUE(onProgramThread([] {
        const uint32_t launches = Stats::instance()->numLaunches();
        LaunchButton::Callback click = LaunchButtonWin::getInstance()->clickCallback();
        if (!click)
            return false;
        click();
        return Stats::instance()->numLaunches() == launches;
    }));

    // The last tab goes: the three periodic updaters stop.
    onProgramThread([&] {
        plugin.shutdown();
        return 0;
    });
    EXPECT_TRUE(onProgramThread([] { return !StatsUpdater::instance()->hasTimer(); }));
    EXPECT_TRUE(onProgramThread([] { return !ConfigUpdater::instance()->hasTimer(); }));
    EXPECT_TRUE(onProgramThread([] { return !StatsStreamUpdater::instance()->hasTimer(); }));
}
