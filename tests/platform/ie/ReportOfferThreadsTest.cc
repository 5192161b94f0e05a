// test-labels: stats-net threads
// An update offered in the reply to the usage report goes from the report's
// client through the application object to the updater's dialog.
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/PluginIE.h"
#include "platform/shim/base/ThreadPool.h"
#include "stats/Stats.h"
#include "stats/StatsUpdater.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"
#include "support/UpdateTab.h"
#include "support/UpdateTesting.h"

#include <gtest/gtest.h>

#include <future>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Runs the function as a job on the program's thread and waits for it.
template <class Function>
auto onProgramThread(Function function) -> decltype(function())
{
    std::packaged_task<decltype(function())()> task(function);
    auto result = task.get_future();
    ThreadQueue::getInstance()->post([&task] { task(); });
    return result.get();
}

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

} // namespace

TEST(ReportOffer, TheOfferOfAReportReplyReachesTheUpdateDialog)
{
    // The clock comes first: the tab's timers read it from the start. The
    // tab needs the program's own thread, where the report's client runs too.
    test::TestClock clock(1.0e9);
    test::clearUpdaterSettings();
    test::SigningKey key;
    key.install();
    test::PackageServer packages;
    PluginIE plugin;
    test::UpdateTab tab(plugin);

    test::StatsServer server;
    server.install();
    // As the service start hands offers to the published plug-in.
    BaseUpdater::setUpdateOfferHook(
        [&plugin](const std::wstring& version, const std::wstring& address, const std::wstring& signature) {
            plugin.offerUpdate(version, address, signature);
        });

    const std::string package = "the package";
    const std::wstring url = packages.add("update.cab", package);
    server.setReportReply(test::StatsServer::reportReply("1", "1.8.0.4273", toUtf8(url), toUtf8(key.sign(package))));
    // A day into the period, the client's first tick sends the report.
    onProgramThread([] {
        Stats::instance()->resetAfterReport();
        return 0;
    });
    clock.step(86400);
    StatsUpdater* updater = onProgramThread([] { return new StatsUpdater; });
    clock.step(60);

    // The signed package was fetched and the user is asked.
    const HWND dialog = test::waitForWindow(test::kUpdateDialogTitle);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(server.requestsTo(test::StatsServer::reportPath).size(), 1u);
    EXPECT_EQ(packages.hits("update.cab"), 1);
    test::pressButton(dialog, CUpdate::kButtonRemindMeLater);
    EXPECT_TRUE(waitForWorkItems(10000));
    onProgramThread([updater] {
        delete updater;
        return 0;
    });
    BaseUpdater::setUpdateOfferHook(BaseUpdater::UpdateOfferHook());
}
