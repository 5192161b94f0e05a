// test-labels: stats-net threads
// An update offered in the reply to the usage report goes from the report's
// client through the application object to the updater's dialog.
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/PluginIE.h"
#include "platform/shim/base/ThreadPool.h"
#include "stats/BaseUpdater.h"
#include "stats/Stats.h"
#include "support/PlatformTesting.h"
#include "support/ProgramThread.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"
#include "support/UpdateTab.h"
#include "support/UpdateTesting.h"

#include <gtest/gtest.h>

#include <future>

using namespace tesvara;
using tesvara::test::onProgramThread;
using namespace tesvara::shim;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

} // namespace

TEST(ReportOffer, TheOfferOfAReportReplyReachesTheUpdateDialog)
{
    // The clock comes first: the tab's timers read it from the start. The
    // tab needs the program's own thread, where the report's client runs too.
    test::TestClock clock(1.0e9);
    // The tab starts the services: a welcomed installation, whose reporting
    // servers are this machine's.
    test::markWelcomed();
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
    // The service start's report client ticks each minute; the first tick a
    // day on sends the report (a second client would send a second one).
    clock.step(86400);

    // The signed package was fetched and the user is asked.
    const HWND dialog = test::waitForWindow(test::kUpdateDialogTitle);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(server.requestsTo(test::StatsServer::reportPath).size(), 1u);
    EXPECT_EQ(packages.hits("update.cab"), 1);
    test::pressButton(dialog, CUpdate::kButtonRemindMeLater);
    EXPECT_TRUE(waitForWorkItems(10000));
    // The requests' deferred deletions (with their documents) run before
    // the process ends.
    for (int i = 0; i < 2; ++i)
        onProgramThread([] { return 0; });
    BaseUpdater::setUpdateOfferHook(BaseUpdater::UpdateOfferHook());
}
