// test-labels: stats-net
// The usage report, the welcome flow and the launch ping against the
// stand-in update server, wired to a recording plug-in and the download
// partner as the service start wires them.
#include "stats/ConfigUpdater.h"
#include "stats/LaunchPingUpdater.h"
#include "stats/StatsStreamUpdater.h"
#include "stats/StatsUpdater.h"
#include "stats/WelcomeUpdater.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/DownloadPartner.h"
#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "support/ConfigText.h"
#include "support/FormerServiceHosts.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"
#include "support/TestPlugin.h"
#include "ui/viewer/ServiceStart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::StatsServer;
using tesvara::test::TestClock;
using tesvara::test::TestPlugin;

namespace {

// Runs the reporting updaters through whole exchanges and checks both ends: the requests that
// arrive, and what a reply changes in storage, statistics, download partner and plug-in. Each test
// sets the Misc preferences and the server's reply, starts or ticks an updater, settles it and
// then counts. The viewer's visibility gates the periodic report and the update offer, so tests
// switch it between steps. The ping, the statistics, the partner and the plug-in are shared by the
// whole process, so their state is cleared or carried over deliberately.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

const double kStart = 1.0e9;

// Gives "(none)" for an absent key, which the tests tell apart from a stored "false" or an empty
// text.
std::wstring misc(const wchar_t* key)
{
    std::wstring value;
    return Storage::getInstance()->getValue(L"Prefs", L"Misc", key, value) ? value : L"(none)";
}

// Takes the text of the first such element, and only where its opening tag has no attributes.
// Without a closing tag the length reaches past the end, and substr returns the rest of the
// document.
std::string tagText(const std::string& document, const std::string& tag)
{
    const std::string open = "<" + tag + ">";
    const size_t start = document.find(open);
    if (start == std::string::npos)
        return "(none)";
    const size_t end = document.find("</" + tag + ">", start);
    return document.substr(start + open.size(), end - start - open.size());
}

// Its tick run by the test itself.
class TickedStatsUpdater : public StatsUpdater {
public:
    using StatsUpdater::update;
};

class ReportUpdatersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.install();
        // Connects the welcome flow, the ping and the plug-in through static hooks, which
        // TearDown() takes out again.
        connectReportingServices();
        BaseUpdater::setViewerVisibleHook([this] { return visible; });
        // The plug-in object is shared between tests, so records of an earlier test would
        // otherwise be counted in this one.
        plugin.opened.clear();
        plugin.offers.clear();
        // Disarms the process's ping.
        ping()->setType(std::wstring());
        ping()->start();
    }
    void TearDown() override
    {
        // Work still queued may call the hooks, so it runs before they are removed. Updaters
        // declared inside a test body are already destroyed by now.
        queue.runUntilIdle();
        BaseUpdater::setViewerVisibleHook(BaseUpdater::VisibleHook());
        BaseUpdater::setUpdateOfferHook(BaseUpdater::UpdateOfferHook());
        WelcomeUpdater::setHooks(WelcomeUpdater::OpenUrlHook(), WelcomeUpdater::PartnerIdHook(),
                                 WelcomeUpdater::PartnerOpenSearchHook());
    }

    static LaunchPingUpdater* ping() { return LaunchPingUpdater::instance(); }
    // Runs the queue until this updater has nothing pending. Work that its reply passed on to
    // other objects is not waited for, and a test that needs it drains the queue as well.
    void settle(BaseUpdater& updater)
    {
        ASSERT_TRUE(test::runQueueUntil(queue, [&updater] { return updater.pendingCount() == 0; }));
    }
    // What the controller does at each showing of the viewer.
    void showViewer(const WelcomeUpdater& welcome)
    {
        // The type has to be set before start(), because a ping with an empty type does not go
        // out. This is also how a start with nothing to report stays silent.
        ping()->setType(welcome.type());
        ping()->start();
        settle(*ping());
    }
    void setMisc(const wchar_t* key, const wchar_t* value)
    {
        Storage::getInstance()->setValue(L"Prefs", L"Misc", key, value);
    }
    // Removes the stored version, so the next WelcomeUpdater takes the start for a first install.
    void clearMisc() { Storage::getInstance()->removeGroup(L"Prefs", L"Misc"); }

    ManualThreadQueue queue;
    TestClock clock{kStart};
    StatsServer server;
    TestPlugin& plugin = TestPlugin::published();
    bool visible = false;
};

} // namespace

TEST_F(ReportUpdatersTest, TheWelcomeFlowTellsInstallsFromUpdates)
{
    const std::string id = toUtf8(Storage::getInstance()->getInstanceId());
    const struct {
        const char* name;
        const wchar_t* version;     // stored before the start; null: absent
        const wchar_t* showWelcome; // null: absent
        const char* type;           // "" when nothing happens
        bool page;
    } cases[] = {
        {"first start after an install", nullptr, nullptr, "i", true},
        {"the same version", L"1.8.0.4272", nullptr, "", false},
        {"the same version in capitals", L"1.8.0.4272", L"TRUE", "", false},
        {"an older version, page not wanted", L"1.7.0.1", L"false", "u", false},
        {"an older version, page wanted", L"1.7.0.1", L"True", "u", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMisc();
        if (c.version)
            setMisc(L"Version", c.version);
        if (c.showWelcome)
            setMisc(L"ShowWelcomeOnUpdate", c.showWelcome);
        // The counts below are per case, so the requests and opened pages of the case before have
        // to go.
        server.clearRequests();
        plugin.opened.clear();

        WelcomeUpdater welcome;
        welcome.start();
        settle(welcome);
        const bool happens = *c.type != 0;
        EXPECT_EQ(toUtf8(welcome.type()), c.type);
        // The ping is armed by the welcome start itself, before any viewer is shown.
        EXPECT_EQ(ping()->isArmed(), happens);

        ASSERT_EQ(plugin.opened.size(), c.page ? 1u : 0u);
        if (c.page) {
            const Url page(plugin.opened[0].url);
            EXPECT_EQ(toUtf8(page.getSchemeAndAuthority()), "http://" + server.host());
            EXPECT_EQ(toUtf8(page.path), StatsServer::welcomePagePath);
            // The whole query is decoded before the comparison, so the check covers names, values
            // and order but not which characters were escaped.
            EXPECT_EQ(toUtf8(urlDecode(page.query)), "g=" + id + "&t=" + c.type + "&v=1.8.0.4272");
            EXPECT_TRUE(plugin.opened[0].newTab);
            EXPECT_TRUE(plugin.opened[0].foreground);
        }

        const std::vector<StatsServer::Request> reports = server.requestsTo(StatsServer::welcomePath);
        ASSERT_EQ(reports.size(), happens ? 1u : 0u);
        if (happens) {
            EXPECT_EQ(reports[0].method, "POST");
            EXPECT_EQ(reports[0].header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(reports[0].header("Connection"), "close");
            // The report carries the type as a number: 2 for "i" and 3 for "u".
            EXPECT_EQ(tagText(reports[0].document, "installTypeID"), *c.type == 'i' ? "2" : "3");
            // The reply marks the build as welcomed.
            EXPECT_EQ(misc(L"Version"), L"1.8.0.4272");
            EXPECT_EQ(misc(L"ShowWelcomeOnUpdate"), L"true");
        }

        // The first showing pings once, the second not at all.
        showViewer(welcome);
        showViewer(welcome);
        // Counted after both showings, so one request means that the second showing added none.
        const std::vector<StatsServer::Request> pings = server.requestsTo(StatsServer::pingPath);
        ASSERT_EQ(pings.size(), happens ? 1u : 0u);
        if (happens) {
            EXPECT_EQ(pings[0].method, "GET");
            EXPECT_EQ(pings[0].query, (std::map<std::string, std::string>{{"g", id}, {"t", c.type}, {"v", "1.8.0.4272"}}));
            EXPECT_EQ(pings[0].header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(pings[0].header("Connection"), "close");
        }
    }
}

// Two stored values carry the state from one start to the next. The missing Version makes the
// second start an install again, which repeats the report, while ShowWelcomeOnUpdate is already
// "false" from opening the page, which keeps it from opening twice. Only the successful reply sets
// it back to "true".
TEST_F(ReportUpdatersTest, AFailedWelcomeIsRepeatedAtTheNextStartWithoutThePage)
{
    clearMisc();
    server.setWelcomeReply("<error/>", 500);
    {
        // The inner block destroys the first updater before the second is made, as separate starts
        // of the program would.
        WelcomeUpdater welcome;
        welcome.start();
        settle(welcome);
    }
    EXPECT_EQ(misc(L"Version"), L"(none)");
    EXPECT_EQ(misc(L"ShowWelcomeOnUpdate"), L"false");
    EXPECT_EQ(plugin.opened.size(), 1u);

    server.setWelcomeReply(StatsServer::welcomeReply(""));
    WelcomeUpdater again;
    again.start();
    settle(again);
    EXPECT_EQ(again.type(), L"i");
    EXPECT_EQ(server.requestsTo(StatsServer::welcomePath).size(), 2u);
    EXPECT_EQ(plugin.opened.size(), 1u) << "the page opens once";
    EXPECT_EQ(misc(L"ShowWelcomeOnUpdate"), L"true");
}

// The cases build on each other and cannot be reordered, since the partner keeps what earlier
// replies gave it. A reply with an id but no usable address changes the id alone, so the address
// from the first case lasts to the end. A reply without pid changes nothing, not even when it
// brings an address.
TEST_F(ReportUpdatersTest, TheWelcomeReplyNamesTheDownloadPartner)
{
    DownloadPartner* partner = DownloadPartner::instance();
    const struct {
        const char* name;
        std::string reply;
        std::wstring id;
        std::wstring openSearch; // the stored address afterwards
    } cases[] = {
        {"a percent-encoded address", StatsServer::welcomeReply("partner-1", "http%3A%2F%2F" + server.host() + "%2Fos.xml%3Fa%3D1"),
         L"partner-1", fromUtf8("http://" + server.host() + "/os.xml?a=1")},
        {"no openSearch", StatsServer::welcomeReply("partner-2"), L"partner-2",
         fromUtf8("http://" + server.host() + "/os.xml?a=1")},
        {"an address that is not a web address", StatsServer::welcomeReply("partner-3", "file%3A%2F%2F%2Fetc%2Fpasswd"),
         L"partner-3", fromUtf8("http://" + server.host() + "/os.xml?a=1")},
        {"openSearch without pid", "<w><partner><openSearch href='https://elsewhere.test/os.xml'/></partner></w>",
         L"partner-3", fromUtf8("http://" + server.host() + "/os.xml?a=1")},
        {"no partner", "<w/>", L"partner-3", fromUtf8("http://" + server.host() + "/os.xml?a=1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the Misc group but not the DownloadPartner group. Each case therefore sends a
        // report and gets a reply, while the stored partner values carry over.
        clearMisc();
        server.setWelcomeReply(c.reply);
        WelcomeUpdater welcome;
        welcome.start();
        settle(welcome);
        // The welcome request is finished at this point; this lets whatever the partner queued in
        // response run before its values are read.
        queue.runUntilIdle();
        EXPECT_EQ(misc(L"Version"), L"1.8.0.4272");
        EXPECT_EQ(partner->id(), c.id);
        std::wstring stored;
        Storage::getInstance()->getValue(L"Prefs", L"DownloadPartner", L"dlpOpenSearch", stored);
        EXPECT_EQ(stored, c.openSearch);
    }
}

// Reports depend on two separate times: the age of the statistics period, which must reach a day,
// and the time since the last try, which must reach an hour. An acknowledged report starts a new
// period, while a refused one leaves the period and its searches in place for the next try.
TEST_F(ReportUpdatersTest, TheUsageReportGoesOnceADayAndResetsWhenAcknowledged)
{
    Stats* stats = Stats::instance();
    // The statistics are shared by the process, so the test begins its own period at the current
    // clock time.
    stats->resetAfterReport();
    stats->recordSearch(1, L"cats");
    const double periodStart = stats->periodStart();
    StatsUpdater updater;
    auto reports = [this] { return server.requestsTo(StatsServer::reportPath).size(); };
    // Moves the clock in one jump, so the times below are exact: 86340 seconds is too early, 86400
    // is due but the viewer shows, and 86460 sends the report.
    auto tick = [&](double seconds) {
        clock.step(seconds);
        settle(updater);
    };

    tick(86400 - 60);
    EXPECT_EQ(reports(), 0u) << "the period is not a day old yet";
    visible = true;
    tick(60);
    EXPECT_EQ(reports(), 0u) << "not while the viewer shows";
    visible = false;

    // Not acknowledged: the statistics stay, the next try an hour later.
    server.setReportReply(StatsServer::reportReply("0"));
    tick(60);
    ASSERT_EQ(reports(), 1u);
    const StatsServer::Request report = server.requestsTo(StatsServer::reportPath)[0];
    EXPECT_EQ(report.method, "POST");
    EXPECT_EQ(report.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(report.header("Connection"), "close");
    EXPECT_NE(report.document.find("cats"), std::string::npos) << report.document;
    EXPECT_EQ(stats->periodStart(), periodStart);
    EXPECT_EQ(stats->searchesByType(1), 1u);
    // Stops one minute short of the hour since the refused try; the next 60 seconds complete it.
    tick(3600 - 60);
    EXPECT_EQ(reports(), 1u);
    server.setReportReply(StatsServer::reportReply("1"));
    tick(60);
    EXPECT_EQ(reports(), 2u);
    EXPECT_GT(stats->periodStart(), periodStart) << "acknowledged: a new period";
    EXPECT_EQ(stats->searchesByType(1), 0u);
    EXPECT_TRUE(plugin.offers.empty());
    // An hour has passed since the last try, but the new period is only an hour old, so nothing is
    // due.
    tick(3600);
    EXPECT_EQ(reports(), 2u);
}

// An offer needs both a version and an address in the reply, and a hidden viewer at the moment the
// reply is handled. It does not depend on the acknowledgement: the first case answers "0" and
// still makes an offer. Without a signature the offer goes out with an empty one.
TEST_F(ReportUpdatersTest, AnOfferedUpdateGoesToThePluginOnlyWhileTheViewerIsHidden)
{
    const struct {
        const char* name;
        std::string reply;
        bool visibleAtReply;
        bool offered;
        const wchar_t* signature;
    } cases[] = {
        {"hidden", StatsServer::reportReply("0", "1.9.0.1", "http://127.0.0.1:1/u.cab?a=1&b=2", "c2ln"), false, true,
         L"c2ln"},
        {"without a signature", StatsServer::reportReply("1", "1.9.0.1", "http://127.0.0.1:1/u.cab?a=1&b=2"), false,
         true, L""},
        {"while the viewer shows", StatsServer::reportReply("1", "1.9.0.1", "http://127.0.0.1:1/u.cab?a=1&b=2", "c2ln"),
         true, false, L""},
        {"a version without an address", StatsServer::reportReply("1", "1.9.0.1"), false, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugin.offers.clear();
        Stats::instance()->resetAfterReport();
        server.setReportReply(c.reply);
        TickedStatsUpdater updater;
        // The period was restarted just above, so one day makes the report due in each case.
        clock.step(86400);
        // The report leaves while hidden; the viewer may show before the
        // reply is dispatched.
        updater.update();
        // Calling update() directly leaves the request pending. That gap is where the viewer can
        // be shown, after the report was allowed to leave and before the reply is handled.
        ASSERT_EQ(updater.pendingCount(), 1u);
        visible = c.visibleAtReply;
        settle(updater);
        visible = false;
        ASSERT_EQ(plugin.offers.size(), c.offered ? 1u : 0u);
        if (c.offered) {
            EXPECT_EQ(plugin.offers[0].version, L"1.9.0.1");
            EXPECT_EQ(plugin.offers[0].url, L"http://127.0.0.1:1/u.cab?a=1&b=2");
            EXPECT_EQ(plugin.offers[0].signature, c.signature);
        }
    }
}

// A server that is not configured is off: nothing goes to it, and nothing
// that needs it opens. The host names once built in lead to the stand-in
// server here, which would see anything that still went there.
TEST_F(ReportUpdatersTest, TheWelcomeFlowUsesOnlyTheServersConfigured)
{
    // Has to stay alive for the whole test, since the former host names lead to this server
    // through it.
    const test::FormerHostsAt former(server.port());
    const struct {
        const char* name;
        bool updateServer;
        bool productSite;
    } cases[] = {
        {"nothing configured", false, false},
        {"a product site only", false, true},
        {"an update server only", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stats;
        if (c.updateServer)
            stats += "<UpdateServer>" + server.host() + "</UpdateServer>";
        if (c.productSite)
            stats += "<ProductSite>" + server.host() + "</ProductSite>";
        // Applied before the updater is made, so the start already sees the servers of this case.
        // A server left out of the text counts as not configured.
        test::applyConfigText("<Tesvara><Stats>" + stats + "</Stats></Tesvara>");
        clearMisc();
        server.clearRequests();
        plugin.opened.clear();

        WelcomeUpdater welcome;
        welcome.start();
        settle(welcome);
        showViewer(welcome);
        // The type comes from the stored version alone, so it is "i" even when there is nowhere to
        // report it.
        EXPECT_EQ(welcome.type(), L"i");

        ASSERT_EQ(plugin.opened.size(), c.productSite ? 1u : 0u);
        if (c.productSite) {
            EXPECT_EQ(toUtf8(Url(plugin.opened[0].url).getSchemeAndAuthority()), "http://" + server.host());
        }
        // Without a page to open, the page stays wanted.
        EXPECT_EQ(misc(L"ShowWelcomeOnUpdate"),
                  c.updateServer ? L"true" : c.productSite ? L"false" : L"(none)");
        // The report and the ping go to the update server, so a product site alone gets neither.
        EXPECT_EQ(server.requestsTo(StatsServer::welcomePath).size(), c.updateServer ? 1u : 0u);
        EXPECT_EQ(server.requestsTo(StatsServer::pingPath).size(), c.updateServer ? 1u : 0u);
        // Without a reply to the report the version is not stored, so the next start would still
        // count as an install.
        EXPECT_EQ(misc(L"Version"), c.updateServer ? L"1.8.0.4272" : L"(none)");
        // The total leaves no room for a request to some other path: the two are the welcome
        // report and the ping.
        EXPECT_EQ(server.requests().size(), c.updateServer ? 2u : 0u);
    }
}

TEST_F(ReportUpdatersTest, WithoutServersThePeriodicUpdatersSendNothingAndKeepNothing)
{
    const test::FormerHostsAt former(server.port());
    test::applyConfigText("<Tesvara/>");
    Stats::instance()->resetAfterReport();
    StatsUpdater report;
    ConfigUpdater configuration;
    StatsStreamUpdater stream;
    // Gives the stream an event to deal with; with an empty stream the last checks would hold
    // without proving anything.
    StatsStream::instance()->append(L"<show idref=\"0\"/>");

    // A day on, every one of them has ticked many times.
    for (int minute = 0; minute < 24 * 60 + 1; ++minute) {
        clock.step(60);
        queue.runUntilIdle();
    }
    // Started by hand as well, so that the stream has had a chance to send whatever its own timing
    // may be.
    stream.start();
    EXPECT_EQ(report.pendingCount() + configuration.pendingCount() + stream.pendingCount(), 0u);
    EXPECT_EQ(StatsStream::instance()->eventCount(), 0) << "the events went nowhere and are not kept";
    // Drains the queue once more, so that a request left in it by start() would still reach the
    // server and be seen.
    queue.runUntilIdle();
    EXPECT_TRUE(server.requests().empty());
}
