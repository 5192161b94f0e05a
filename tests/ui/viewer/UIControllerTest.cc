// test-labels: viewer-core viewer-hud failures-shown
#include "ui/viewer/UIController.h"

#include "core/msg/MessageManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/RssContentFeed.h"
#include "feeds/SearchProvider.h"
#include "feeds/SearchProviders.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/net/FeedLog.h"
#include "platform/win/DesktopNotifyWin.h"
#include "platform/win/ReturnToTesvaraWin.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "sites/LocalFileContentFeed.h"
#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "support/ConfigText.h"
#include "support/FeedServer.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/SilentPort.h"
#include "support/TestClock.h"
#include "support/TempDir.h"
#include "support/TestPlugin.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/SearchLayer.h"
#include "ui/widgets/CategoryMenuController.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/DragPane.h"
#include "ui/widgets/NotificationPanel.h"
#include "ui/widgets/StatusPanel.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// The pointer is kept because FitToScreenIsKeptInThePreferences hands this environment's settings
// to a child process. GoogleTest owns the object from the moment it is registered, so nothing here
// deletes it.
PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

// A transfer that receives nothing for two seconds gives up, so that a
// server that never answers times out within the test. Read by the network
// layer at its first transfer, which comes later than this.
const int lowSpeedSet = setenv("TESVARA_LOW_SPEED_SECONDS", "2", 1);

typedef UIController::FeedPtr FeedPtr;
typedef UIController::ItemPtr ItemPtr;

// Nothing listens on port 1 of the loopback address: a feed that tried to
// load would fail at once without leaving the machine.
std::wstring url(const std::wstring& name)
{
    return L"http://127.0.0.1:1/" + name;
}

// A feed still loading: both bounds unknown, nothing loaded.
FeedPtr loadingFeed(const std::wstring& name)
{
    return boost::make_shared<ContentFeed>(ContentSourceRss, url(name));
}

// A complete feed of `count` items with ids name-0, name-1, ..., two to a
// page; the first page is the feed's own URL.
FeedPtr loadedFeed(const std::wstring& name, int count = 3)
{
    FeedPtr feed = loadingFeed(name);
    for (int i = 0; i < count; ++i) {
        // The item gets a weak reference to its feed, not an owning one. Close counts the owners
        // of a feed built here and expects exactly one to remain.
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", name + L"-" + std::to_wstring(i));
        // Integer division gives the page number. Of eight items, 0 and 1 stand on the bare
        // address, 2 and 3 on ?page=1, and 6 and 7 on ?page=3. The history tests expect these very
        // addresses, so a change of the page size here changes their results.
        const std::wstring page = i < 2 ? url(name) : url(name) + L"?page=" + std::to_wstring(i / 2);
        feed->addItem(item, page, true);
    }
    // With a count of 0 the loop adds nothing and this call alone makes the feed known to be empty
    // before anybody shows it. No signal is sent, since nothing is connected to so new a feed.
    feed->markAllLoaded();
    return feed;
}

// The feed learns that it holds nothing and says so.
void finishEmpty(const FeedPtr& feed)
{
    // The feed must be marked first: whoever hears the signal looks at the feed's state, and would
    // otherwise still find it loading. Call this after the feed is shown, or the controller is not
    // yet listening.
    feed->markAllLoaded();
    feed->updated.emit(feed);
}

// Keeps the navigation events in their order, because Close compares the whole sequence, while
// visibility changes are merely counted: an opening and a closing each add one.
struct Recorder : public sigslot::has_slots<> {
    void onNav(UIController*, NavEvent event) { nav.push_back(event); }
    void onVisibility(UIController*) { ++visibility; }
    int count(NavEvent event) const { return static_cast<int>(std::count(nav.begin(), nav.end(), event)); }

    std::vector<NavEvent> nav;
    int visibility = 0;
};

// What the panels say, told apart by their texts.
struct Notices {
    // The enum sits in a struct so that its None does not clash with the None of Status; both are
    // unscoped and would otherwise share one namespace.
    enum Notice { None, PageFeed, PreviousFeed, DiscoverFallback, Message };
};
struct Status {
    // Other stands for a text that status() does not list, such as "Searching for ..." or "The
    // feed holds no pictures the viewer can show." The search tests wait for Other to go away as
    // the sign that an answer has come.
    enum Message { None, Loading, NoResults, FeedFailed, MenuFailed, Other };
};

// The controller lives for the process: every test starts from a closed
// viewer that was not left for the browser.
class ControllerTest : public ::testing::Test {
protected:
    // The controller may be built right here, by the first test to ask for it, and its views post
    // jobs as they are built. That works because the queue is declared before this pointer and so
    // already exists.
    ControllerTest() : c(UIController::instance())
    {
        // Set before reset(), which may itself open the viewer by showing a feed. The destructor
        // takes the monitor away again with an empty list.
        shim::setNullDisplayMonitors({{0, 0, 320, 200}});
        // The channel directory's server answers on a closed loopback port.
        test::applyConfigText("<Tesvara><UIController><ChannelServer>127.0.0.1:1</ChannelServer>"
                              "</UIController></Tesvara>");
        StatsStream::instance()->recordCallsForTesting(true);
        // The state left by the previous test is cleared before the recorder is connected, so that
        // the closing done here is not counted. Close relies on this when it expects no visibility
        // change from a viewer that was already closed.
        reset();
        c->navEvent.connect(&rec, &Recorder::onNav);
        c->visibilityChanged.connect(&rec, &Recorder::onVisibility);
    }
    ~ControllerTest() override
    {
        // Disconnected before the reset below, whose showing and closing would otherwise still be
        // written into the recorder.
        rec.disconnect_all();
        reset();
        // A transfer still running (the refused channel directory) reports to
        // this test's queue: it must land before the queue goes away.
        EXPECT_TRUE(test::finishOutsideWork(queue));
        shim::setNullDisplayMonitors({});
    }

    // Brings the one controller of the process back to a closed viewer with no notice, no return
    // button and no recorded calls. The history is not emptied, so tests compare its size with an
    // earlier one or look at its last entries. Tests that run a table call this before each case.
    void reset()
    {
        // Jobs posted earlier, such as the close that follows a minimise, run now; left in the
        // queue they would strike in the middle of the next case.
        queue.runUntilIdle();
        // Closing does not undo the state of having left for the browser; showing a feed does. So
        // a feed is shown first, and the viewer is closed after it.
        if (c->returnedToBrowser())
            c->showFeed(loadedFeed(L"reset"), true);
        c->close();
        queue.runUntilIdle();
        c->notificationPanel()->hide();
        ReturnToTesvaraWin::instance()->hide();
        ReturnToTesvaraWin::instance()->setCallback(ReturnToTesvara::Callback());
        // Comes last because the showing and closing above can add calls of their own to the
        // record.
        StatsStream::instance()->clearCallsForTesting();
    }

    // Shows a feed, then follows a link out of the viewer, which closes.
    void leaveThroughLink(const std::wstring& before)
    {
        c->showFeed(loadedFeed(before), true);
        // The two flags ask for a new tab and for the foreground, in that order, as the checks on
        // the plugin in OnlyWebLinksAndLocalFolderFilesAreOpened show.
        c->openInBrowser(url(L"page.html"), true, true);
        // The link is handed over at once but the viewer's close is only posted, so the viewer
        // counts as visible until the queue has run.
        queue.runUntilIdle();
        ASSERT_FALSE(c->isVisible());
        ASSERT_TRUE(c->returnedToBrowser());
    }

    // Minimises the viewer, which closes, then clicks the return button.
    void minimiseAndReturn()
    {
        c->minimize();
        queue.runUntilIdle();
        ASSERT_FALSE(c->isVisible());
        ASSERT_TRUE(ReturnToTesvaraWin::instance()->isShown());
        // The first pair of brackets fetches the button's callback and the second runs it, which
        // stands in for a click. reset() puts an empty callback there, so this needs the minimise
        // above to have set a real one.
        ReturnToTesvaraWin::instance()->callback()();
        queue.runUntilIdle();
    }

    // Which notice the panel shows; None once it is fading out.
    Notices::Notice notice()
    {
        NotificationPanel* panel = c->notificationPanel();
        // The fade's target is asked, not its present value, so the answer is right without
        // drawing a frame. It is also asked before the text, because a panel that is going away
        // may still hold its last words.
        if (panel->fadeTarget() == 0.0f)
            return Notices::None;
        const std::wstring& text = panel->firstText();
        if (startsWith(text, L"Below is the Halvoran feed"))
            return Notices::PageFeed;
        if (text.find(L"Enjoy the Discover feed") != std::wstring::npos)
            return Notices::DiscoverFallback;
        if (text.find(L"your previous feed.") != std::wstring::npos)
            return Notices::PreviousFeed;
        // What matches none of the known phrases counts as a plain message. The notice "The
        // current browser page is not yet Halvoran-enabled! No Discover service is configured."
        // therefore comes out as Message and not as DiscoverFallback, and tests that care compare
        // the text itself.
        return Notices::Message;
    }
    Status::Message status()
    {
        StatusPanel& panel = c->hudLayer()->status;
        if (panel.fadeTarget() == 0.0f)
            return Status::None;
        // These texts are compared whole, unlike the notices, which are known by a part of them. A
        // changed word in the program turns the answer into Other.
        const std::wstring& text = panel.message();
        if (text == L"Loading...")
            return Status::Loading;
        if (text == L"Your search returned no results.")
            return Status::NoResults;
        if (text == L"The feed could not be loaded.")
            return Status::FeedFailed;
        if (text == L"The menu could not be loaded.")
            return Status::MenuFailed;
        return Status::Other;
    }
    // No feed and a feed with an empty address both give an empty string; a test that must tell
    // them apart asks currentFeed() as well.
    std::wstring feedUrl() { return c->currentFeed() ? c->currentFeed()->url() : L""; }
    // Runs the program's jobs, those of the network included, until done.
    template <typename Condition> void settle(Condition done)
    {
        // Gives up after 600 rounds without reporting it. A condition that never comes true thus
        // shows as a failed expectation in the caller instead of a test that hangs, so callers
        // check the outcome afterwards.
        for (int i = 0; i < 600 && !done(); ++i) {
            queue.waitForJobs(0.05);
            queue.runUntilIdle();
        }
    }
    bool directoryLoaded()
    {
        // The menu's address is set as soon as the menu is asked for. This is true even though the
        // directory's server refuses the connection, and it says nothing about an answer having
        // come.
        return c->categoryMenuController()->currentUrl() == UIController::channelDirectoryUrl();
    }

    // Declared first so that it is built before the controller is fetched and destroyed after the
    // recorder. The controller outlives it, which is why the destructor lets outside work finish
    // while this queue can still take its reports.
    ManualThreadQueue queue;
    UIController* c;
    Recorder rec;
};

// Each case shows one feed, or none, either in a fresh viewer or after the user followed a link
// out of it. The expectations are what the user then reads in the two panels, what lies on the
// wall and whether the channel directory was asked for.
TEST_F(ControllerTest, LaunchesAndFallbacks)
{
    struct Expected {
        Notices::Notice notice;
        Status::Message status;
        bool directory;   // the channel directory was loaded
        const wchar_t* current; // the current feed's name; null for none
    };
    const struct {
        const char* name;
        bool leftThroughLink;
        // A function rather than a feed, so that the feed is made when its case runs, after the
        // reset and after the viewer was left through a link.
        std::function<FeedPtr()> feed;
        Expected expected;
    } cases[] = {
        // The directory's host answers on a closed port: the menu fails.
        {"fresh, no feed", false, [] { return FeedPtr(); },
         {Notices::DiscoverFallback, Status::MenuFailed, true, nullptr}},
        // A feed, even one known to be empty, is a page's that is enabled:
        // its words (which the menu's failure does not replace), then the
        // fallback without a notice.
        {"fresh, a feed known to be empty", false, [] { return loadedFeed(L"empty", 0); },
         {Notices::None, Status::Other, true, nullptr}},
        {"fresh, a loaded feed", false, [] { return loadedFeed(L"loaded"); },
         {Notices::None, Status::None, false, L"loaded"}},
        {"fresh, a feed still loading", false, [] { return loadingFeed(L"loading"); },
         {Notices::None, Status::Loading, false, L"loading"}},
        {"after a link, a page feed", true, [] { return loadingFeed(L"page"); },
         {Notices::PageFeed, Status::Loading, false, L"page"}},
        {"after a link, no page feed", true, [] { return FeedPtr(); },
         {Notices::PreviousFeed, Status::Loading, false, L"before"}},
        {"after a link, a feed known to be empty", true, [] { return loadedFeed(L"empty", 0); },
         {Notices::None, Status::Loading, false, L"before"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        if (k.leftThroughLink)
            leaveThroughLink(L"before");
        // Leaving through a link has opened and closed the viewer, which is two changes. Counting
        // starts again here so that the one expected below is the launch's own.
        rec.visibility = 0;
        c->showFeed(k.feed(), true);
        // These four are checked before the queue runs: the window opens and the return button
        // goes away within showFeed itself. The choice of notice and of the fallback is checked
        // after the posted jobs.
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->window()->root(), c->mainLayer());
        EXPECT_FALSE(c->returnedToBrowser());
        EXPECT_FALSE(ReturnToTesvaraWin::instance()->isShown());
        queue.runUntilIdle();
        // The directory's request ends in a refusal, and only then can the status panel say that
        // the menu failed. Cases that ask for no directory have nothing to wait for.
        if (k.expected.directory)
            settle([this] { return !c->categoryMenuController()->isRequesting(); });
        EXPECT_EQ(rec.visibility, 1);
        EXPECT_EQ(notice(), k.expected.notice);
        EXPECT_EQ(status(), k.expected.status);
        EXPECT_EQ(directoryLoaded(), k.expected.directory);
        EXPECT_EQ(feedUrl(), k.expected.current ? url(k.expected.current) : L"");
        // Without a current feed there is no display at all, neither the wall nor the detail view.
        EXPECT_EQ(c->contentLayer()->display(), k.expected.current ? &c->contentLayer()->wall : nullptr);
        EXPECT_FALSE(c->history().navigating);
    }
}

TEST_F(ControllerTest, TheDiscoveryMenuOpensItsChannelOnTheWall)
{
    c->showFeed(FeedPtr(), true);
    queue.runUntilIdle();
    ASSERT_TRUE(directoryLoaded());
    EXPECT_TRUE(c->hudLayer()->isCategoryMenuVisible());
    EXPECT_FALSE(c->showDiscoveryMenu()) << "already the loaded menu";

    // Calls what the menu calls when a channel is chosen. No entry could be clicked here, since
    // the directory's server does not answer and the menu stays without entries.
    c->categoryMenuController()->completion()(url(L"channel.xml"));
    ASSERT_TRUE(dynamic_cast<RssContentFeed*>(c->currentFeed().get()));
    EXPECT_EQ(feedUrl(), url(L"channel.xml"));
    EXPECT_EQ(Stats::instance()->currentMode(), 1);
    EXPECT_EQ(Stats::instance()->pendingModeTransitionMethod(), Stats::NoModeTransition)
        << "the announced transition went with the mode change";
    EXPECT_EQ(c->history().entries().back().feed, url(L"channel.xml"));
}

TEST_F(ControllerTest, ShowingTheSameFeedTwiceChangesNothing)
{
    const FeedPtr feed = loadedFeed(L"same");
    c->showFeed(feed, true);
    // The history belongs to the controller and holds entries of earlier tests, so the size is
    // compared with this one and not with a fixed number.
    const size_t entries = c->history().entries().size();
    // The second argument differs from the first call on purpose: the same feed is left alone
    // whichever value comes with it.
    c->showFeed(feed, false);
    EXPECT_EQ(c->history().entries().size(), entries);
    EXPECT_EQ(rec.count(NavFeedReplaced), 1);
    EXPECT_EQ(rec.visibility, 1) << "already visible the second time";
}

TEST_F(ControllerTest, AFeedThatFinishesEmptyBringsTheFallbackAndLeavesTheHistory)
{
    c->showFeed(loadedFeed(L"first"), true);
    const FeedPtr feed = loadingFeed(L"finishes-empty");
    c->showFeed(feed, true);
    // The entry is written when the feed is shown, before it is known whether the feed holds
    // anything. That is why an empty feed has an entry that must be taken out again later.
    EXPECT_EQ(c->history().entries().back().feed, url(L"finishes-empty"));
    EXPECT_TRUE(c->hudLayer()->upperBar.backEnabled());
    EXPECT_FALSE(c->hudLayer()->upperBar.forwardEnabled());

    finishEmpty(feed);
    // The mark is set within the feed's signal, before any job runs. The entry itself stays for
    // now; the next feed that is shown takes its place, which the end of this test checks.
    EXPECT_TRUE(c->history().bad);
    queue.runUntilIdle();
    // The feed's own words say why; no notice calls its page not enabled.
    EXPECT_EQ(c->hudLayer()->status.message(), L"The feed holds no pictures the viewer can show.");
    EXPECT_EQ(notice(), Notices::None);
    ASSERT_TRUE(directoryLoaded());

    c->categoryMenuController()->completion()(url(L"channel.xml"));
    const auto& entries = c->history().entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.back().feed, url(L"channel.xml"));
    // With the empty feed's entry still there, the one before the last would be finishes-empty.
    // Finding first in that place shows that the channel replaced the entry and was not added
    // behind it.
    EXPECT_EQ(entries[entries.size() - 2].feed, url(L"first")) << "the empty feed's entry is gone";
    EXPECT_FALSE(c->history().bad);
}

// The path under test: the page feed is shown and found empty, it is built anew from its history
// entry, that one is found empty too, and now the channel directory is asked for. Without the
// limit of one reload, a feed that stays empty would be reloaded without end.
TEST_F(ControllerTest, APageFeedEmptyAfterAReturnIsReloadedOnceBeforeTheFallback)
{
    leaveThroughLink(L"before");
    // The page feed, and every feed rebuilt from its entry, proves empty as
    // soon as it is shown.
    std::vector<FeedPtr> pageFeeds;
    struct Emptier : public sigslot::has_slots<> {
        std::vector<FeedPtr>* seen;
        // Runs inside the controller's own signal, so the feed turns out empty while showFeed is
        // still at work. The new feed is already the current one at that moment. The address
        // filter leaves out the feed named before and the case of no feed.
        void onNav(UIController* controller, NavEvent event)
        {
            const FeedPtr feed = controller->currentFeed();
            if (event == NavFeedReplaced && feed && endsWith(feed->url(), L"/page")) {
                seen->push_back(feed);
                finishEmpty(feed);
            }
        }
    } emptier;
    // Must be set before the slot is connected, since the slot writes through this pointer without
    // a check.
    emptier.seen = &pageFeeds;
    c->navEvent.connect(&emptier, &Emptier::onNav);

    c->showFeed(loadingFeed(L"page"), true);
    queue.runUntilIdle();
    emptier.disconnect_all();

    ASSERT_EQ(pageFeeds.size(), 2u) << "the page feed, then one reload of it";
    EXPECT_TRUE(dynamic_cast<RssContentFeed*>(pageFeeds[1].get()));
    // The notice of the page's feed stays: the page had a feed, and no
    // notice calls it not enabled.
    EXPECT_EQ(notice(), Notices::PageFeed);
    EXPECT_TRUE(directoryLoaded());
    EXPECT_FALSE(c->returnedToBrowser());
}

TEST_F(ControllerTest, MessagingServiceErrorsShowInTheNotificationPanel)
{
    TQServerError error;
    error.errorCode = 7;
    error.errorString = L"Service says no";
    error.requestType = L"Messages";
    // No request is sent: the error is reported as though a reply had brought it. The viewer is
    // closed at this point, and the notification panel takes the text all the same.
    TQServerApi::getInstance()->reportServerError(error, L"Flag");
    EXPECT_EQ(notice(), Notices::Message);
    EXPECT_EQ(c->notificationPanel()->firstText(), L"Service says no");
}

TEST_F(ControllerTest, Close)
{
    c->close();
    EXPECT_EQ(rec.visibility, 0) << "no window: nothing";
    EXPECT_TRUE(rec.nav.empty());

    c->showFeed(loadedFeed(L"shown"), true);
    // From here to the stats event below, the test sets up the things a close has to undo: a
    // selection, a search text, a hidden display, a notice and an event not yet uploaded. Each of
    // them has its own check after the close.
    c->selectItem(c->currentFeed()->firstItem(), false);
    c->hudLayer()->upperBar.search.field.setText(L"cats");
    c->hudLayer()->setHudHidden(true);
    c->notificationPanel()->showPageFeedNotice();
    // An event waits in the stream: the close uploads it.
    StatsStream::instance()->append(L"<show idref=\"0\" t=\"1\"/>\n");
    // Keeps one owner of the feed in the test, so that the count at the end can be read: 1 means
    // that nothing else holds the feed, and 2 would mean that something in the viewer still does.
    const FeedPtr shown = c->currentFeed();
    rec.nav.clear();

    c->close();
    // The second close finds no window and must do nothing; a second signal would bring the
    // visibility count to 3.
    c->close();
    queue.runUntilIdle();
    EXPECT_EQ(rec.visibility, 2) << "shown once, closed once";
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(c->window());
    EXPECT_FALSE(c->contentLayer()->display());
    EXPECT_FALSE(c->currentFeed());
    EXPECT_FALSE(c->selectedItem());
    // The order matters: the selection is given up before the feed that its item belongs to.
    EXPECT_EQ(rec.nav, (std::vector<NavEvent>{NavSelectionChanged, NavFeedReplaced}));
    EXPECT_FALSE(c->hudLayer()->isHudHidden());
    EXPECT_EQ(c->hudLayer()->upperBar.search.field.getText(), L"");
    EXPECT_EQ(notice(), Notices::None);
    EXPECT_EQ(status(), Status::None);
    EXPECT_EQ(StatsStream::instance()->eventCount(), 0) << "the close flushed the stream";
    EXPECT_EQ(shown.use_count(), 1) << "the controller let go of the feed";
}

// A link that is not opened leaves the viewer open and says why.
TEST_F(ControllerTest, OnlyWebLinksAndLocalFolderFilesAreOpened)
{
    // A name for the null in the refusal column, so that the table reads as the outcome: the link
    // either opens or is refused with the given text.
    const wchar_t* const opens = nullptr;
    const struct {
        const wchar_t* link;
        // Says whether the selected item comes from a local folder. A file address is opened for
        // such an item only, while the mailto row shows that the flag does not open other schemes.
        // The HTTPS row shows that capitals in the scheme make no difference.
        bool localFolderItem;
        const wchar_t* refusal;
    } cases[] = {
        {L"http://127.0.0.1:1/a", false, opens},
        {L"HTTPS://127.0.0.1:1/a", false, opens},
        {L"file:///home/user/pictures/a.jpg", true, opens},
        {L"file:///etc/passwd", false, UIController::kLocalLinkRefused},
        {L"javascript:alert(1)", false, UIController::kOtherLinkRefused},
        {L"ftp://127.0.0.1:1/a", false, UIController::kOtherLinkRefused},
        {L"mailto:someone@example.test", true, UIController::kOtherLinkRefused},
        {L"", false, UIController::kOtherLinkRefused},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(toUtf8(k.link));
        reset();
        const FeedPtr feed = loadedFeed(L"links");
        c->showFeed(feed, true);
        const ItemPtr item = feed->firstItem();
        // The source is written on the item, not on the feed, and before the item is selected: the
        // links are judged by the selected item.
        item->setInt(L"contentSource", k.localFolderItem ? ContentSourceLocalFile : ContentSourceRss);
        c->selectItem(item, false);
        // Selecting the item was recorded as a call, and the list compared below must hold nothing
        // but what following the link adds.
        StatsStream::instance()->clearCallsForTesting();

        TestPlugin& plugin = TestPlugin::published();
        // The plugin object is shared between the cases, so links opened by earlier ones are
        // dropped before the count is checked.
        plugin.opened.clear();
        c->openInBrowser(k.link, true, false);
        const bool opened = !k.refusal;
        ASSERT_EQ(plugin.opened.size(), opened ? 1u : 0u);
        if (k.refusal) {
            EXPECT_EQ(notice(), Notices::Message);
            EXPECT_EQ(c->notificationPanel()->firstText(), k.refusal);
        }
        if (opened) {
            EXPECT_EQ(plugin.opened[0].url, k.link);
            EXPECT_TRUE(plugin.opened[0].newTab);
            EXPECT_FALSE(plugin.opened[0].foreground);
        }
        EXPECT_EQ(c->returnedToBrowser(), opened);
        EXPECT_EQ(ReturnToTesvaraWin::instance()->isShown(), opened);
        // The call names the selected item, links-0, and not the address. A refused link is not
        // recorded at all.
        EXPECT_EQ(StatsStream::instance()->callsForTesting(),
                  opened ? std::vector<std::wstring>{L"followLink links-0"} : std::vector<std::wstring>{});
        // Up to here an opened link has left the viewer on the screen, because its close is
        // posted. Only after the queue has run do the two outcomes differ in visibility.
        queue.runUntilIdle();
        EXPECT_EQ(c->isVisible(), !opened);
    }
}

TEST_F(ControllerTest, TheReturnButtonReopensTheLastFeed)
{
    c->showFeed(loadedFeed(L"left"), true);
    c->minimize();
    EXPECT_TRUE(c->isVisible()) << "the close is posted";
    queue.runUntilIdle();
    EXPECT_FALSE(c->isVisible());
    // Checked before the callback is used: the button and its callback come from the minimise, and
    // reset() had removed both.
    ASSERT_TRUE(ReturnToTesvaraWin::instance()->isShown());

    ReturnToTesvaraWin::instance()->callback()();
    queue.runUntilIdle();
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(c->returnedToBrowser());
    EXPECT_FALSE(ReturnToTesvaraWin::instance()->isShown());
    EXPECT_EQ(feedUrl(), url(L"left"));
    EXPECT_EQ(notice(), Notices::None);
}

// The way back reopens a local folder as it does a web feed, with the
// picture that was selected selected again.
TEST_F(ControllerTest, TheReturnButtonBringsBackTheFolderAndItsSelection)
{
    TempDir folder;
    // The files hold a single letter and are still listed as pictures, so the listing does not
    // look inside them. Nothing in this test decodes a picture.
    for (const char* name : {"a.png", "b.jpg", "c.gif"})
        std::ofstream(folder.file(name)) << "x";
    const FeedPtr shown = LocalFileContentFeed::create(pathToUrl(fromUtf8(folder.path())));
    // The folder is listed within create: the items are there without the queue having run.
    ASSERT_EQ(shown->items().size(), 3u);
    c->showFeed(shown, true);
    const ItemPtr selected = shown->items()[1];
    c->selectItem(selected, false);
    minimiseAndReturn();
    EXPECT_TRUE(c->isVisible());
    ASSERT_TRUE(c->currentFeed());
    EXPECT_NE(c->currentFeed(), shown) << "listed again";
    EXPECT_EQ(c->currentFeed()->source(), ContentSourceLocalFile);
    EXPECT_EQ(c->currentFeed()->items().size(), 3u);
    ASSERT_TRUE(c->selectedItem());
    // Compared by id because the folder was listed again and its items are new objects; the
    // pointers would differ even where the same picture is selected.
    EXPECT_EQ(c->selectedItem()->getString(L"id"), selected->getString(L"id"));
    EXPECT_EQ(notice(), Notices::None);
    EXPECT_EQ(status(), Status::None);
}

// What cannot be rebuilt (a kind of feed the history cannot make, or none
// recorded) is said to be gone, rather than offered as a page that is not
// enabled or replaced by the Discover feed.
TEST_F(ControllerTest, TheReturnButtonSaysWhenWhatWasLeftCannotBeOpenedAgain)
{
    const struct {
        const char* name;
        FeedPtr feed;
    } cases[] = {
        {"a kind the history cannot rebuild", boost::make_shared<ContentFeed>(ContentSourceKodak, url(L"k"))},
        // The history's entry is then the feed shown before it.
        {"a feed without an address, never recorded", boost::make_shared<ContentFeed>(ContentSourceRss, L"")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        // Gives the history an entry that could be rebuilt. The feed without an address is never
        // recorded, so this entry would be the last one, and the way back must not open it as
        // though it were what the user left.
        c->showFeed(loadedFeed(L"earlier"), true);
        c->showFeed(k.feed, true);
        minimiseAndReturn();
        EXPECT_TRUE(c->isVisible());
        EXPECT_FALSE(c->currentFeed());
        EXPECT_EQ(notice(), Notices::Message);
        EXPECT_EQ(c->notificationPanel()->firstText(), UIController::kCannotReopen);
        EXPECT_FALSE(directoryLoaded()) << "nothing else is loaded in its place";
        EXPECT_FALSE(c->history().navigating);
    }
}

// A feed launched by its address alone has no browser page behind it: one
// that fails or holds nothing says only that, in the status panel, with no
// notice about "the current browser page" and no Discover feed in its
// place, and again when the way back rebuilds it. A page's feed that failed
// or holds nothing keeps the Discover fallback, without the notice that the
// page is not enabled: it had a feed.
TEST_F(ControllerTest, AFeedLaunchedByItsAddressThatFailsOrHoldsNothingSaysOnlyThat)
{
    struct FailingFeed : public ContentFeed {
        // The leading colons are needed: inside the class the plain name finds the feed's own
        // url() member, which hides the helper.
        FailingFeed() : ContentFeed(ContentSourceRss, ::url(L"failing")) {}
        void fail()
        {
            // Both texts are set before the feed is marked and the signal sent, because a failed
            // feed and an empty one are told apart by them alone. Set later, this failure would be
            // announced as a feed without pictures.
            loadFailure_ = L"no answer from the server (refused)";
            loadFailureCause_ = L"No answer from the server (refused).";
            markAllLoaded();
            // shared_from_this needs a shared pointer that already owns the object, so these feeds
            // are made with make_shared and never on the stack.
            updated.emit(shared_from_this());
        }
    };
    const std::wstring nothing = L"The feed holds no pictures the viewer can show.";
    const std::wstring failed = L"The feed could not be loaded.";
    const struct {
        const char* name;
        // Launches the feed and then brings it to its end, in that order, since the controller
        // hears a feed's signal only once it has been launched. The last row has no second step:
        // its feed is known to be empty before the launch.
        std::function<FeedPtr()> launched;
        std::wstring says;
    } cases[] = {
        {"it fails",
         [] {
             const auto feed = boost::make_shared<FailingFeed>();
             // The second argument says whether a browser page stands behind the feed. False
             // allows no Discover feed and no notice about a page; the later parts of this test
             // pass true.
             UIController::instance()->launch(feed, false);
             feed->fail();
             return feed;
         },
         failed},
        {"it finishes empty",
         [] {
             const FeedPtr feed = loadingFeed(L"finishes-empty");
             UIController::instance()->launch(feed, false);
             finishEmpty(feed);
             return feed;
         },
         nothing},
        {"it is known to be empty", [] {
             const FeedPtr feed = loadedFeed(L"empty", 0);
             UIController::instance()->launch(feed, false);
             return feed;
         },
         nothing},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        k.launched();
        queue.runUntilIdle();
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->hudLayer()->status.message(), k.says);
        EXPECT_EQ(notice(), Notices::None) << c->notificationPanel()->firstText();
        EXPECT_FALSE(directoryLoaded());

        // The way back rebuilds the feed from the history, and it holds
        // nothing there either.
        minimiseAndReturn();
        EXPECT_TRUE(c->isVisible());
        ASSERT_TRUE(c->currentFeed());
        // The rebuilt feed is a new object that has not failed, and the test makes it end empty.
        // That is why the text expected next is the one for an empty feed in each case, also where
        // the first feed had failed.
        finishEmpty(c->currentFeed());
        queue.runUntilIdle();
        EXPECT_EQ(c->hudLayer()->status.message(), nothing);
        EXPECT_EQ(notice(), Notices::None) << c->notificationPanel()->firstText();
        EXPECT_FALSE(directoryLoaded());
    }

    // A page's feed that failed says so too, then the page falls back on
    // the Discover feed.
    reset();
    const auto pageFeed = boost::make_shared<FailingFeed>();
    c->launch(pageFeed, true);
    pageFeed->fail();
    queue.runUntilIdle();
    // Waits until the directory's request has been refused, because that failure has a text of its
    // own. The check after it shows that it did not replace what the page's feed said.
    settle([this] { return !c->categoryMenuController()->isRequesting(); });
    EXPECT_EQ(c->hudLayer()->status.message(), failed);
    EXPECT_EQ(notice(), Notices::None) << c->notificationPanel()->firstText();
    EXPECT_TRUE(directoryLoaded());

    // A page's feed that holds nothing falls back on the Discover feed.
    reset();
    const FeedPtr feed = loadingFeed(L"from-a-page");
    c->launch(feed, true);
    finishEmpty(feed);
    queue.runUntilIdle();
    settle([this] { return !c->categoryMenuController()->isRequesting(); });
    EXPECT_EQ(c->hudLayer()->status.message(), nothing);
    EXPECT_EQ(notice(), Notices::None) << c->notificationPanel()->firstText();
    EXPECT_TRUE(directoryLoaded());

    // Without a Discover service the words stay alone.
    reset();
    // Takes the channel server out of the settings, after the reset and before the launch that
    // would use it. The next test's constructor writes the setting back.
    test::applyConfigText("<Tesvara/>");
    const auto alone = boost::make_shared<FailingFeed>();
    c->launch(alone, true);
    alone->fail();
    queue.runUntilIdle();
    EXPECT_EQ(c->hudLayer()->status.message(), failed);
    EXPECT_EQ(notice(), Notices::None) << c->notificationPanel()->firstText();
    EXPECT_TRUE(c->categoryMenuController()->currentUrl().empty());
}

// The way back to a folder deleted or emptied while the viewer was
// minimised says what became of it, in the status panel, which stays as
// long as the wall is empty; nothing else is loaded in its place.
TEST_F(ControllerTest, TheWayBackToAFolderGoneOrEmptiedSaysWhatBecameOfIt)
{
    const struct {
        const char* name;
        bool removeFolder;
        std::wstring message;
        std::wstring cause;
    } cases[] = {
        {"the folder is gone", true, L"The folder could not be loaded.", L"The folder is gone, or cannot be read."},
        {"the folder holds no pictures", false, L"The folder holds no pictures the viewer can show.", L""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        TempDir parent;
        // A folder below the temporary one, so that the case which removes it leaves the temporary
        // folder itself in place.
        const std::string folder = parent.file("pictures");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (const char* name : {"a.png", "b.jpg"})
            std::ofstream(folder + "/" + name) << "x";
        const FeedPtr shown = LocalFileContentFeed::create(pathToUrl(fromUtf8(folder)));
        ASSERT_EQ(shown->items().size(), 2u);
        // Launched as a page's feed, which elsewhere in these tests brings the Discover fallback
        // when nothing can be shown. Here it must not: the user asked to go back to this folder.
        c->launch(shown, true);
        c->selectItem(shown->items()[0], false);
        c->minimize();
        queue.runUntilIdle();
        ASSERT_FALSE(c->isVisible());
        // Both cases delete the pictures first. An empty folder is the whole of the second case,
        // and in the first rmdir would refuse a folder that still holds files.
        for (const char* name : {"a.png", "b.jpg"})
            ::unlink((folder + "/" + name).c_str());
        if (k.removeFolder) {
            ASSERT_EQ(::rmdir(folder.c_str()), 0);
        }
        ReturnToTesvaraWin::instance()->callback()();
        queue.runUntilIdle();
        EXPECT_TRUE(c->isVisible());
        EXPECT_FALSE(c->currentFeed());
        EXPECT_EQ(c->hudLayer()->status.message(), k.message);
        EXPECT_EQ(c->hudLayer()->status.cause(), k.cause);
        EXPECT_EQ(notice(), Notices::None) << c->notificationPanel()->firstText();
        EXPECT_FALSE(directoryLoaded());
        // A target of 1 means that the panel is shown and is not on its way out, even after the
        // queue has run.
        EXPECT_EQ(c->hudLayer()->status.fadeTarget(), 1.0f);
    }
}

// A launch (a second press of the toolbar button, say) that runs between a
// minimise and its close leaves the viewer closed: the return button is
// shown all the same.
TEST_F(ControllerTest, ALaunchBeforeTheMinimisesCloseKeepsTheReturnButton)
{
    c->showFeed(loadedFeed(L"left"), true);
    c->minimize();
    // On its own a launch clears the left-for-browser state and hides the return button. The close
    // posted by the minimise is still waiting here, and when it runs it has to bring both back, or
    // the user would be left with neither the viewer nor a way to it.
    c->showFeed(loadedFeed(L"left"), true);
    queue.runUntilIdle();
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(c->returnedToBrowser());
    ASSERT_TRUE(ReturnToTesvaraWin::instance()->isShown());

    ReturnToTesvaraWin::instance()->callback()();
    queue.runUntilIdle();
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(ReturnToTesvaraWin::instance()->isShown());
    EXPECT_EQ(feedUrl(), url(L"left"));
}

TEST_F(ControllerTest, Selection)
{
    // Made once and shown anew in each case, because the table's items belong to it. The test's
    // own pointer keeps feed and items alive through the resets, which close the viewer.
    const FeedPtr feed = loadedFeed(L"sel", 3);
    const ItemPtr first = feed->itemById(L"sel-0");
    const ItemPtr middle = feed->itemById(L"sel-1");
    const ItemPtr last = feed->itemById(L"sel-2");
    const struct {
        const char* name;
        ItemPtr start; // selected before the step, with the feed shown
        std::function<void(UIController*)> step;
        ItemPtr selected;
        // Events and calls are counted for the step alone: both records are cleared after the
        // starting selection. A step that changes nothing must leave both empty, as the next that
        // stops at the last item does.
        int selectionEvents;
        std::vector<std::wstring> logged;
    } cases[] = {
        {"next", first, [](UIController* ui) { ui->selectNext(false); }, middle, 1,
         {L"deselect sel-0", L"select sel-1 WALL"}},
        {"next wraps from the last", last, [](UIController* ui) { ui->selectNext(true); }, first, 1,
         {L"deselect sel-2", L"select sel-0 WALL"}},
        {"next stops at the last", last, [](UIController* ui) { ui->selectNext(false); }, last, 0, {}},
        {"previous wraps from the first", first, [](UIController* ui) { ui->selectPrevious(true); }, last, 1,
         {L"deselect sel-0", L"select sel-2 WALL"}},
        {"previous stops at the first", first, [](UIController* ui) { ui->selectPrevious(false); }, first, 0, {}},
        {"next without a selection", ItemPtr(), [](UIController* ui) { ui->selectNext(true); }, ItemPtr(), 0, {}},
        {"the only selected item again", middle, [&](UIController* ui) { ui->selectItem(middle, false); },
         middle, 0, {}},
        {"adding a selected item", middle, [&](UIController* ui) { ui->selectItem(middle, true); }, middle, 0, {}},
        {"adding another item", middle, [&](UIController* ui) { ui->selectItem(last, true); }, middle, 1,
         {L"deselect sel-1", L"select sel-2 WALL"}},
        {"an empty item clears", middle, [](UIController* ui) { ui->selectItem(ItemPtr(), false); }, ItemPtr(), 1,
         {L"deselect sel-1"}},
        {"clearing nothing", ItemPtr(), [](UIController* ui) { ui->clearSelection(); }, ItemPtr(), 0, {}},
        {"in the detail view", first,
         [&](UIController* ui) {
             ui->contentLayer()->setDisplay(&ui->contentLayer()->detail, false);
             // The change to the detail view happens inside the step, after the records were
             // cleared, so what it adds is dropped here. Only the calls of selectNext remain, now
             // ending in DETAIL.
             StatsStream::instance()->clearCallsForTesting();
             ui->selectNext(false);
         },
         middle, 1, {L"deselect sel-0", L"select sel-1 DETAIL"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        c->showFeed(feed, true);
        if (k.start)
            c->selectItem(k.start, false);
        rec.nav.clear();
        StatsStream::instance()->clearCallsForTesting();
        k.step(c);
        EXPECT_EQ(c->selectedItem(), k.selected);
        EXPECT_EQ(rec.count(NavSelectionChanged), k.selectionEvents);
        EXPECT_EQ(StatsStream::instance()->callsForTesting(), k.logged);
    }
    reset();
    c->showFeed(feed, true);
    c->selectItem(middle, false);
    // Added to the selection, so two items are selected, and the one added last is what
    // selectedItem() gives. The calls in the table look the same as for a plain change: adding
    // sel-2 to sel-1 records a deselect of sel-1 although it stays selected.
    c->selectItem(last, true);
    EXPECT_EQ(c->selection().size(), 2u);
    // With sel-1 and sel-2 both selected there is a next and a previous item, although sel-2 is
    // the feed's last. With sel-0 alone, below, there is no previous one.
    EXPECT_TRUE(c->hasNext());
    EXPECT_TRUE(c->hasPrevious());
    c->selectItem(first, false);
    EXPECT_EQ(c->selection().size(), 1u);
    EXPECT_FALSE(c->hasPrevious());
    c->close();
    EXPECT_FALSE(c->hasNext()) << "no feed";
}

TEST_F(ControllerTest, HistoryRestoresTheFeedItemAndSearch)
{
    const FeedPtr a = loadedFeed(L"hist-a", 4);
    c->showFeed(a, true);
    // Item 3 of four stands on page 3 / 2 = 1, so the place to be recorded is ?page=1 and not the
    // feed's own address.
    c->selectItem(a->itemById(L"hist-a-3"), false);
    c->history().setCurrentSearch(ContentFeedState(*a), L"kittens", 2);
    // Leaving the feed is what writes the selected item and its page into the entry of hist-a. The
    // last entry now belongs to hist-b, so the one read below is the last but one.
    c->showFeed(loadedFeed(L"hist-b"), true);
    EXPECT_TRUE(c->hudLayer()->upperBar.backEnabled());
    EXPECT_FALSE(c->hudLayer()->upperBar.forwardEnabled());
    const ContentFeedState& recorded = c->history().entries()[c->history().entries().size() - 2];
    EXPECT_EQ(recorded.feed, url(L"hist-a") + L"?page=1") << "the selected item's page";
    EXPECT_EQ(recorded.itemId, L"hist-a-3");

    c->goBack();
    EXPECT_FALSE(c->history().navigating);
    ASSERT_TRUE(dynamic_cast<RssContentFeed*>(c->currentFeed().get()));
    EXPECT_EQ(feedUrl(), url(L"hist-a") + L"?page=1");
    // The rebuilt feed has loaded nothing yet, so there is no item to select. The id is kept until
    // the feed reports that it holds one with the same id.
    EXPECT_EQ(c->pendingItemId(), L"hist-a-3") << "selected once the rebuilt feed holds it";
    EXPECT_EQ(c->hudLayer()->upperBar.search.field.getText(), L"kittens");
    EXPECT_EQ(c->hudLayer()->upperBar.search.menu.selectedIndex(), 2);
    EXPECT_TRUE(c->hudLayer()->upperBar.forwardEnabled());

    // The rebuilt feed loads its page: the item is selected then.
    const FeedPtr rebuilt = c->currentFeed();
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(rebuilt));
    item->setString(L"id", L"hist-a-3");
    rebuilt->addItem(item, rebuilt->url(), true);
    rebuilt->markAllLoaded();
    // Adding the item is not enough: the controller looks for the waiting id when the feed signals
    // a change. It then selects this new object, found by its id, and forgets the id.
    rebuilt->updated.emit(rebuilt);
    EXPECT_EQ(c->selectedItem(), item);
    EXPECT_EQ(c->pendingItemId(), L"");

    c->goForward();
    EXPECT_EQ(feedUrl(), url(L"hist-b"));
    EXPECT_FALSE(c->hudLayer()->upperBar.forwardEnabled());
    EXPECT_FALSE(c->history().navigating);
}

TEST_F(ControllerTest, WithoutASelectionTheWallsCentreCellMarksThePage)
{
    struct Case {
        const char* name;
        // The end is one past the last visible cell, so 3 and 9 mean the cells 3 to 8. An end
        // beyond the feed, such as 20 for eight items, is allowed and must lead to the last cell,
        // 7, which stands on page 7 / 2 = 3.
        int visibleFirst, visibleEnd;
        bool detailShown;
        std::wstring expectedPage;
    };
    // Eight items, two to a page, three rows: cells 3..8 in view make
    // column 1 the middle one, whose middle row is cell 4 (page 2).
    const Case cases[] = {
        {"nothing scrolled yet: the first cell", 0, 0, false, L""},
        {"the middle row of the middle column", 3, 9, false, L"?page=2"},
        {"past the end: the last cell", 6, 20, false, L"?page=3"},
        {"the detail view records nothing", 3, 9, true, L""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        reset();
        const FeedPtr feed = loadedFeed(L"centre", 8);
        c->showFeed(feed, true);
        WallLayer& wall = c->contentLayer()->wall;
        ASSERT_EQ(wall.cells().size(), 8u);
        // The arithmetic of the table depends on three rows: column 0 holds the cells 0 to 2,
        // column 1 the cells 3 to 5 and column 2 the cells 6 and 7. With another number of rows
        // cell 4 would no longer be a middle one.
        ASSERT_EQ(wall.rows(), 3);
        // The range is written straight into the wall, with no frame drawn afterwards, so that no
        // layout replaces it before the place is recorded.
        wall.visibleFirstForTesting() = test.visibleFirst;
        wall.visibleEndForTesting() = test.visibleEnd;
        if (test.detailShown)
            c->contentLayer()->setDisplay(&c->contentLayer()->detail, false);
        ASSERT_FALSE(c->selectedItem());
        // Set directly: showing a feed would bring the wall back first.
        c->setFeed(loadedFeed(L"elsewhere"));
        // The last entry is that of elsewhere; the place of the feed just left stands in the one
        // before it.
        const ContentFeedState& recorded = c->history().entries()[c->history().entries().size() - 2];
        EXPECT_EQ(recorded.feed, url(L"centre") + test.expectedPage);
        EXPECT_EQ(recorded.itemId, L"") << "places are restored by page";
    }
}

TEST_F(ControllerTest, AnEntryThatCannotBeRebuiltBringsTheFallback)
{
    const FeedPtr folder = boost::make_shared<ContentFeed>(ContentSourceKodak, url(L"folder"));
    folder->markAllLoaded();
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(folder));
    item->setString(L"id", L"photo");
    folder->addItem(item, url(L"folder"), true);
    folder->markAllLoaded();
    c->showFeed(folder, true);
    c->selectItem(item, false);
    c->showFeed(loadedFeed(L"after-folder"), true);

    // The entry names an item, yet no id is left waiting: there is no rebuilt feed that could ever
    // hold it. The fallback is posted, so the feed on the wall is still the old one until the
    // queue runs.
    c->goBack();
    EXPECT_EQ(feedUrl(), url(L"after-folder")) << "the shown feed stays until the fallback replaces it";
    EXPECT_EQ(c->pendingItemId(), L"");
    EXPECT_FALSE(c->history().navigating);
    queue.runUntilIdle();
    EXPECT_EQ(notice(), Notices::DiscoverFallback);
    EXPECT_TRUE(directoryLoaded());
}

TEST_F(ControllerTest, NewMessagesAreAnnouncedOnlyWhileTheViewerIsNotShown)
{
    // The desktop notice is one object for the whole process and may still be up from an earlier
    // test; hidden first, its showing can be put down to the signal below.
    DesktopNotifyWin::instance()->hide();
    MessageManager::unreadMessagesAdded.emit({{TQInt64(1), L"Add"}});
    EXPECT_TRUE(DesktopNotifyWin::instance()->isShown());
    c->showFeed(loadedFeed(L"msgs"), true);
    EXPECT_FALSE(DesktopNotifyWin::instance()->isShown()) << "opening hides it";
    MessageManager::unreadMessagesAdded.emit({{TQInt64(2), L"Add"}});
    EXPECT_FALSE(DesktopNotifyWin::instance()->isShown());
}

// Runs in a process of its own, started by name from the test below. The controller here lives as
// long as the process, so only a new process can show what a newly built one reads.
TESVARA_CHILD_MAIN(printFitToScreen)
{
    // The views post their first jobs: this thread is the program's.
    ManualThreadQueue queue;
    // Opened before the controller is asked for, because its answer comes from the stored
    // preference.
    Storage::getInstance()->open();
    // No line end is written: the parent compares the whole output with one word.
    std::cout << (UIController::instance()->detailFitToScreen() ? "fit" : "actual");
    return 0;
}

TEST_F(ControllerTest, FitToScreenIsKeptInThePreferences)
{
    int changes = 0;
    struct Counter : public sigslot::has_slots<> {
        int* count;
        void onChanged(UIController*) { ++*count; }
    } counter;
    counter.count = &changes;
    c->fitToScreenChanged.connect(&counter, &Counter::onChanged);

    // Starting from false, the four values make three changes: to true, none for the second true,
    // to false, and to true again. The value is stored each time, also when it has not changed.
    for (bool value : {true, true, false, true}) {
        c->setDetailFitToScreen(value);
        std::wstring stored;
        ASSERT_TRUE(Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"DetailFitToScreen", stored));
        EXPECT_EQ(stored, value ? L"1" : L"0");
        std::string child;
        ASSERT_EQ(runChild("printFitToScreen", preferences->childEnvironment(), &child), 0);
        EXPECT_EQ(child, value ? "fit" : "actual") << "a new controller reads it from the file";
    }
    EXPECT_EQ(changes, 3) << "only changes are announced";
}

} // namespace

// --- Search ------------------------------------------------------------------------

namespace {

// A provider whose feed the test decides: made by `make`, or none.
class TestProvider : public SearchProvider {
public:
    // The number 9 is the type under which these searches are counted; the tests read it back with
    // searchesByType(9). A template that begins with the category menu's scheme makes the
    // controller open a menu instead of calling createFeed.
    TestProvider(const std::wstring& queryTemplate, std::function<FeedPtr(const std::wstring&)> make)
        : SearchProvider(9, L"Test", BitmapSlice(), queryTemplate), make_(std::move(make))
    {
    }
    // Calling an empty std::function throws, so a provider built without one answers with no feed,
    // which is a case of its own in the tests.
    FeedPtr createFeed(const std::wstring& terms) override { return make_ ? make_(terms) : FeedPtr(); }

private:
    std::function<FeedPtr(const std::wstring&)> make_;
};

class SearchTest : public ControllerTest {
protected:
    // Serves stored replies over the loopback address, so that a search can really load, fail to
    // parse or come back empty. The base class has already closed the viewer by the time this
    // runs.
    SearchTest()
        : server({{"/results.xml", "feeds/rss2-enclosures.xml"},
                  {"/empty.xml", "feeds/empty.xml"},
                  {"/no-items.xml", "feeds/no-items.xml"},
                  {"/not-a-feed.xml", "feeds/not-a-feed.xml"},
                  {"/malformed.xml", "feeds/malformed.xml"},
                  {"/menu.xml", "categories/search-templates.xml"}})
    {
        // The base class's reset leaves the modes alone. Emptied here, they show whether a search
        // set them: a search that does nothing leaves them empty, and others make both SEARCH.
        StatsStream::instance()->setModes(L"", L"");
    }
    ~SearchTest() override { StatsStream::instance()->setModes(L"", L""); }

    void expectSearchMode()
    {
        EXPECT_EQ(StatsStream::instance()->startWallMode(), L"SEARCH");
        EXPECT_EQ(StatsStream::instance()->endWallMode(), L"SEARCH");
    }
    HudLayer& hud() { return *c->hudLayer(); }

    FeedServer server;
};

} // namespace

TEST_F(SearchTest, AProviderFeedComesOnTheWallAsTheHistorysSearch)
{
    c->showFeed(loadedFeed(L"before"), true);
    TestProvider provider(L"", [this](const std::wstring&) {
        return boost::make_shared<RssContentFeed>(server.wurl("/results.xml"));
    });
    // The counter runs on for the life of the process, so the test looks for an increase of one.
    const uint32_t searches = Stats::instance()->searchesByType(9);
    // Shown first so that its disappearance proves the search hid it; hidden from the start, the
    // check below would hold without any work done.
    hud().setCategoryMenuVisible(true);

    c->search(&provider, L"red car");
    EXPECT_EQ(feedUrl(), server.wurl("/results.xml"));
    EXPECT_EQ(c->contentLayer()->display(), &c->contentLayer()->wall);
    EXPECT_TRUE(c->isSearching());
    EXPECT_FALSE(hud().isCategoryMenuVisible());
    EXPECT_EQ(hud().status.message(), L"Searching for \"red car\" on Test...");
    EXPECT_EQ(Stats::instance()->searchesByType(9), searches + 1);
    EXPECT_EQ(Stats::instance()->pendingModeTransitionMethod(), 4);
    expectSearchMode();
    const ContentFeedState& entry = c->history().entries().back();
    EXPECT_EQ(entry.feed, server.wurl("/results.xml"));
    EXPECT_EQ(entry.searchText, L"red car");
    EXPECT_EQ(entry.searchProviderIndex, hud().upperBar.search.menu.selectedIndex());

    // No frames are drawn, so the test itself asks for items, which starts the download. Until the
    // reply comes the panel says that it is searching, which status() reports as Other, and the
    // wait ends when that changes.
    c->currentFeed()->ensureRange(IndexRange(0, 20));
    settle([this] { return status() != Status::Other; });
    EXPECT_EQ(status(), Status::None) << "the results took the box down";
    EXPECT_FALSE(c->currentFeed()->items().empty());
}

TEST_F(SearchTest, AnEmptyResultSaysSoInsteadOfTheFallback)
{
    c->showFeed(loadedFeed(L"before"), true);
    // Known empty at once.
    TestProvider known(L"", [](const std::wstring&) { return loadedFeed(L"nothing", 0); });
    // This feed is known to be empty when it arrives, so the text stands at once, with no job run.
    // The second provider's feed learns it from the server, and says it is searching until then.
    c->search(&known, L"zebra");
    EXPECT_EQ(status(), Status::NoResults);
    expectSearchMode();

    // Found empty by the server.
    TestProvider served(L"", [this](const std::wstring&) {
        return boost::make_shared<RssContentFeed>(server.wurl("/empty.xml"));
    });
    c->search(&served, L"zebra");
    EXPECT_EQ(status(), Status::Other) << "searching";
    c->currentFeed()->ensureRange(IndexRange(0, 20));
    settle([this] { return status() != Status::Other; });
    EXPECT_EQ(status(), Status::NoResults);
    // A fallback would be a posted job. Running the queue first gives it its chance, so that the
    // absence of a notice and of the directory means something.
    queue.runUntilIdle();
    EXPECT_EQ(notice(), Notices::None) << "no discovery fallback";
    EXPECT_FALSE(directoryLoaded());
    EXPECT_EQ(feedUrl(), server.wurl("/empty.xml"));
}

TEST_F(SearchTest, AFailedSearchOrCategoryFeedSaysItCouldNotBeLoaded)
{
    // The timed-out case depends on the limit of two seconds having been set; without it the wait
    // for the silent server could end before the feed gives up.
    ASSERT_EQ(lowSpeedSet, 0);
    SilentPort silent;
    server.setStatus("/broken.xml", 500);
    struct Case {
        const char* name;
        std::wstring url;
        Status::Message expected;
        // The second line: the cause, or how it begins; empty for none.
        std::wstring cause;
    };
    const Case cases[] = {
        {"refused", url(L"refused.rss?key=secret"), Status::FeedFailed, L"No answer from the server (refused)."},
        {"timed out", fromUtf8(silent.url("/silent.rss")), Status::FeedFailed,
         L"No answer from the server (timed out)."},
        {"HTTP 500", server.wurl("/broken.xml?key=secret"), Status::FeedFailed,
         L"The server answered 500 (Internal Server Error)."},
        {"not a feed", server.wurl("/not-a-feed.xml"), Status::FeedFailed,
         L"The reply is not a feed: its root element is <settings>, not <rss> or <feed>."},
        {"malformed", server.wurl("/malformed.xml"), Status::FeedFailed, L"The reply is not a feed: "},
        {"empty body", server.wurl("/empty.xml"), Status::NoResults, L""},
        {"a feed without items", server.wurl("/no-items.xml"), Status::NoResults, L""},
    };
    for (const Case& each : cases) {
        // Each reply is tried on both roads that lead to a search feed: a provider that makes the
        // feed itself, and a category whose template is the address. Both must end in the same
        // words.
        for (const bool category : {false, true}) {
            SCOPED_TRACE(std::string(each.name) + (category ? ", category feed" : ", search"));
            c->showFeed(loadedFeed(L"before"), true);
            TestProvider plain(L"", [&](const std::wstring&) { return boost::make_shared<RssContentFeed>(each.url); });
            TestProvider shop(L"hv.categorymenu:" + server.wurl("/menu.xml"), nullptr);
            if (category) {
                c->search(&shop, L"lens");
                // The menu has to arrive before one of its categories can be applied, and the
                // completion belongs to the menu that is current at that moment.
                settle([this] { return !c->categoryMenuController()->isRequesting(); });
                // The category's template is the failing feed's address.
                c->categoryMenuController()->completion()(each.url);
            } else {
                c->search(&plain, L"lens");
            }
            // The address holds no place for search terms, so it must come through unchanged on
            // both roads.
            ASSERT_EQ(feedUrl(), each.url);
            ASSERT_TRUE(c->isSearching());
            c->currentFeed()->ensureRange(IndexRange(0, 20));
            settle([this] { return status() != Status::Other; });
            EXPECT_EQ(status(), each.expected);
            // The two outcomes are told apart by the feed's failure text: it is empty exactly
            // where the server did answer with a feed, or with an empty body, that simply has no
            // items.
            EXPECT_EQ(c->currentFeed()->loadFailure().empty(), each.expected == Status::NoResults)
                << toUtf8(c->currentFeed()->loadFailure());
            // The fixed text stays; the cause is told below it, and never
            // names the address.
            const std::wstring& cause = hud().status.cause();
            if (each.cause.empty()) {
                EXPECT_EQ(cause, L"");
            } else {
                EXPECT_TRUE(startsWith(cause, each.cause)) << toUtf8(cause);
            }
            // Two of the addresses carry a key in their query and each points at the loopback
            // host, so a cause that repeats the address would be caught by this check or the next.
            EXPECT_EQ(cause.find(L"secret"), std::wstring::npos) << toUtf8(cause);
            EXPECT_EQ(cause.find(L"127.0.0.1"), std::wstring::npos) << toUtf8(cause);
            if (each.name == std::string("malformed")) {
                // The table gives only the beginning of this text, as the rest is the parser's
                // own. More than one further character is asked for, so that the sentence does not
                // end at its colon.
                EXPECT_GT(cause.size(), each.cause.size() + 1) << "the parser's words follow";
            }
            // Whoever drives the program from outside hears the same words
            // of the same try.
            std::string noted;
            EXPECT_TRUE(shim::FeedLog::latestTry(toUtf8(each.url), noted));
            EXPECT_EQ(fromUtf8(noted), cause);
        }
    }
    // Four tries for the search feed and four for the category feed make 8. The query is not part
    // of the path by which the server counts.
    EXPECT_EQ(server.requests("/broken.xml"), 8) << "an HTTP error is asked for four times at most per feed";
}

TEST_F(SearchTest, ADiscoverMenuThatCannotBeLoadedSaysSo)
{
    c->showFeed(loadedFeed(L"before"), true);
    // The directory's host answers on a closed port.
    ASSERT_TRUE(c->showDiscoveryMenu());
    settle([this] { return !c->categoryMenuController()->isRequesting(); });
    EXPECT_EQ(hud().status.message(), L"The menu could not be loaded.");
    EXPECT_EQ(hud().status.fadeTarget(), 1.0f);
}

TEST_F(SearchTest, NoProviderOrNoFeedLeavesTheCurrentFeed)
{
    c->showFeed(loadedFeed(L"kept"), true);
    // Taken before both searches: neither the missing provider nor the one without a feed may add
    // an entry.
    const size_t entries = c->history().entries().size();

    c->search(nullptr, L"cats");
    EXPECT_EQ(feedUrl(), url(L"kept"));
    EXPECT_EQ(status(), Status::None);
    EXPECT_EQ(StatsStream::instance()->startWallMode(), L"") << "nothing happened";

    TestProvider none(L"", nullptr);
    // Unlike the call without a provider, this counts as a search that found nothing: the panel
    // says so and both modes change. The feed on the wall is still the old one, and that is no
    // search result.
    c->search(&none, L"cats");
    EXPECT_EQ(feedUrl(), url(L"kept"));
    EXPECT_EQ(status(), Status::NoResults);
    EXPECT_FALSE(c->isSearching()) << "the kept feed is no search";
    EXPECT_EQ(c->history().entries().size(), entries);
    expectSearchMode();
}

TEST_F(SearchTest, ACategoryMenuProviderSearchesOnlyWhenACategoryIsApplied)
{
    c->showFeed(loadedFeed(L"before"), true);
    // Fails the test if it is ever called. A provider with a category menu gets its feed from the
    // template of the category the user applies.
    TestProvider shop(L"hv.categorymenu:" + server.wurl("/menu.xml"), [](const std::wstring&) -> FeedPtr {
        ADD_FAILURE() << "a category-menu provider makes no feed";
        return FeedPtr();
    });
    const uint32_t searches = Stats::instance()->searchesByType(9);
    hud().upperBar.search.field.setText(L"first");

    c->search(&shop, L"first");
    EXPECT_EQ(c->categoryMenuController()->currentUrl(), server.wurl("/menu.xml"));
    EXPECT_FALSE(hud().shopButton.flags & Layer::hidden);
    EXPECT_TRUE(hud().isShopMenuVisible());
    settle([this] { return !c->categoryMenuController()->isRequesting(); });
    EXPECT_EQ(feedUrl(), url(L"before")) << "the menu has no default";
    EXPECT_EQ(Stats::instance()->searchesByType(9), searches);

    // The field's text when the category is applied, encoded as UTF-8.
    hud().upperBar.search.field.setText(L"red car \u00e9t\u00e9 $1&");
    // The field was changed after the search began, and the new text is what counts: it is read
    // when the category is applied. Both places are filled. The accented letter becomes the two
    // bytes %C3%A9, and $1 must come out as %241 and not be taken for a group in a replacement.
    c->categoryMenuController()->completion()(L"http://127.0.0.1:1/cameras.rss?q={searchTerms}&again={searchTerms}");
    ASSERT_TRUE(dynamic_cast<RssContentFeed*>(c->currentFeed().get()));
    EXPECT_EQ(feedUrl(), L"http://127.0.0.1:1/cameras.rss?q=red%20car%20%C3%A9t%C3%A9%20%241%26"
                         L"&again=red%20car%20%C3%A9t%C3%A9%20%241%26");
    EXPECT_EQ(Stats::instance()->searchesByType(9), searches + 1);
    EXPECT_TRUE(c->isSearching());
    expectSearchMode();
    EXPECT_EQ(c->history().entries().back().searchText, L"") << "no search state on this road";

    // Downloaded templates become feeds only on the web.
    for (const wchar_t* bad : {L"file:///tmp/{searchTerms}.rss", L"", L"javascript:{searchTerms}"}) {
        // Each of these templates is turned down because it is not a web address. The feed of the
        // last good category stays on the wall, and the panel reports the failure.
        c->categoryMenuController()->completion()(bad);
        EXPECT_EQ(feedUrl(), L"http://127.0.0.1:1/cameras.rss?q=red%20car%20%C3%A9t%C3%A9%20%241%26"
                             L"&again=red%20car%20%C3%A9t%C3%A9%20%241%26")
            << bad;
        EXPECT_EQ(status(), Status::FeedFailed) << "said in the box";
    }
    const CategoryMenuController::Completion completion = c->categoryMenuController()->completion();
    hud().upperBar.search.field.setText(L"");
    SearchProviders::instance()->remove(&shop); // as when the download partner's goes
    completion(L"http://127.0.0.1:1/lenses.rss?q={searchTerms}");
    EXPECT_NE(feedUrl(), L"http://127.0.0.1:1/lenses.rss?q=red%20car%20%C3%A9t%C3%A9%20%241%26")
        << "the provider has gone";

    // A category menu off the web is never fetched.
    TestProvider local(L"hv.categorymenu:file:///etc/passwd", nullptr);
    c->search(&local, L"x");
    EXPECT_NE(c->categoryMenuController()->currentUrl(), L"file:///etc/passwd");
    EXPECT_EQ(hud().status.message(), L"The menu could not be loaded.");

    // An ordinary search hides the menu and the shop button again.
    TestProvider plain(L"", [](const std::wstring&) { return loadedFeed(L"plain"); });
    // The button is made visible by hand so that the ordinary search has something to hide.
    hud().shopButton.flags &= ~Layer::hidden;
    c->search(&plain, L"x");
    EXPECT_TRUE(hud().shopButton.flags & Layer::hidden);
    EXPECT_EQ(c->categoryMenuController()->currentUrl(), L"");
}

TEST_F(SearchTest, WithoutTheirServicesTheDiscoverFeedAndTheCategoryMenuSaySoAndAskNothing)
{
    // Replaces the settings of the base class, whose channel server would otherwise be asked. It
    // has to come before the first launch of this test.
    test::applyConfigText("<Tesvara/>");
    const std::wstring noDiscover = L"No Discover service is configured.";
    auto shown = [this] { return c->notificationPanel()->firstText(); };
    // Both halves are needed: a request that has already been refused is no longer running, but
    // its address would remain as the menu's current one.
    auto nothingAsked = [this] {
        return !c->categoryMenuController()->isRequesting() && c->categoryMenuController()->currentUrl().empty();
    };

    // A launch without a feed offers no Discover feed in its place.
    c->showFeed(FeedPtr(), true);
    queue.runUntilIdle();
    EXPECT_EQ(shown(), L"The current browser page is not yet Halvoran-enabled! " + noDiscover);
    EXPECT_TRUE(nothingAsked());

    // The clicks that need one say that none is configured.
    c->showFeed(loadedFeed(L"kept"), true);
    hud().discoverButton.performClick(true);
    EXPECT_EQ(shown(), noDiscover);
    EXPECT_FALSE(hud().isCategoryMenuVisible());
    EXPECT_TRUE(nothingAsked());
    // The category entry as the list holds it without a category service.
    TestProvider shop(std::wstring(SearchProviders::categoryMenuScheme) + SearchProviders::categoryMenuAddress(),
                      nullptr);
    // The search stops at the missing service before a menu is opened, so the feed stays, and the
    // notice names the category service in place of the Discover service.
    c->search(&shop, L"lens");
    EXPECT_EQ(shown(), L"No category service is configured.");
    EXPECT_TRUE(nothingAsked());
    EXPECT_EQ(feedUrl(), url(L"kept"));
}

TEST_F(SearchTest, TheDiscoverButtonLoadsTheDirectoryOnceThenToggles)
{
    c->showFeed(loadedFeed(L"before"), true);
    // The first click both asks for the directory and shows the menu. Later clicks find its
    // address already current and only change whether the menu is visible; otherwise each click
    // would send a new request and the menu could never be closed.
    hud().discoverButton.performClick(true);
    EXPECT_TRUE(directoryLoaded());
    EXPECT_TRUE(hud().isCategoryMenuVisible());
    hud().discoverButton.performClick(true);
    EXPECT_TRUE(directoryLoaded());
    EXPECT_FALSE(hud().isCategoryMenuVisible()) << "already loaded: only toggled";
    hud().discoverButton.performClick(true);
    EXPECT_TRUE(hud().isCategoryMenuVisible());
}

// --- Drag --------------------------------------------------------------------------

TEST_F(ControllerTest, ADragOpensThePeopleViewOnlyWhenSignedInAndNoViewIsOpen)
{
    const FeedPtr feed = loadedFeed(L"drag");
    const ItemPtr item = feed->firstItem();
    const BitmapRef bitmap = Bitmap::create(8, 8);
    AccountMenu& menu = c->hudLayer()->accountMenu;
    DragPane& pane = *c->dragPane();
    LoginManager* login = LoginManager::getInstance();
    struct Case {
        const char* name;
        bool signedIn;
        // A view of 0 means that none is open and 5 is the People view. The drag may close only
        // what it opened itself, so a view that was open before is still there afterwards, People
        // included.
        int viewBefore;
        int viewWhileDragging;
        int viewAfter;
        bool sendPanelOpen;
    };
    const Case cases[] = {
        {"signed out", false, 0, 0, 0, false},
        {"signed in: the drag opens People and closes it", true, 0, 5, 0, false},
        {"signed in, the user's view stays", true, 2, 2, 2, false},
        {"signed in, the user's People view stays", true, 5, 5, 5, false},
        {"signed in with a send panel open: it takes the drop", true, 0, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        login->setState(k.signedIn ? LoginManager::kLoggedIn : LoginManager::kNotLoggedIn);
        menu.showView(k.viewBefore);
        if (k.sendPanelOpen) {
            // An open send panel can take the dropped item itself, so the People view is not
            // needed and stays closed although the user is signed in.
            ASSERT_TRUE(c->panelContainer()->openSendPanel(Vec2(10, 10)));
        }
        c->dragItem(item, bitmap);
        ASSERT_TRUE(pane.dragInfo());
        EXPECT_EQ(*pane.dragInfo()->find<ItemPtr>(DragInfo::contentItemType), item);
        EXPECT_EQ(*pane.dragInfo()->find<BitmapRef>(DragInfo::imageType), bitmap);
        EXPECT_EQ(menu.view(), k.viewWhileDragging);
        LayerEvent release; // the release ends the drag
        // Ends the drag without a window or a real mouse: the pane drops its information and the
        // controller puts the menu back.
        pane.mouseUp(release);
        EXPECT_FALSE(pane.dragInfo());
        EXPECT_EQ(menu.view(), k.viewAfter);
        // The cases share one controller and no reset runs between them, so the view and the
        // panels are put back by hand.
        menu.showView(0);
        c->panelContainer()->closeAllSendPanels();
    }
    // The sign-in state belongs to the whole process, and reset() does not touch it; left signed
    // in, it would carry over into the tests that follow.
    login->setState(LoginManager::kNotLoggedIn);
}

TEST_F(SearchTest, TheFieldSearchesOnEnterEvenEmptyAndAgainOnANewProviderOnlyWithText)
{
    c->showFeed(loadedFeed(L"before"), true);
    queue.runUntilIdle();
    std::vector<std::wstring> asked;
    TestProvider provider(L"", [&](const std::wstring& terms) {
        // The terms are noted before the feed is named, so the first search gives found-1 and the
        // second found-2. The address of the current feed thus tells which search put it there.
        asked.push_back(terms);
        return loadedFeed(L"found-" + std::to_wstring(asked.size()));
    });
    SearchLayer& search = hud().upperBar.search;
    // The provider is found in the list although the test never adds it. The menu chooses by this
    // index, so it is looked up and not assumed.
    const int index = SearchProviders::instance()->indexOf(&provider);
    search.field.setText(L"");
    search.menu.selectItem(index);
    EXPECT_TRUE(asked.empty()) << "an empty field starts no search";
    search.field.setText(L"owls");
    // The same entry is chosen a second time and does start a search now. What held it back before
    // was the empty field, not the unchanged choice.
    search.menu.selectItem(index);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"owls"});
    EXPECT_EQ(feedUrl(), url(L"found-1"));

    search.field.setText(L"");
    LayerEvent enter;
    enter.keyCode = keyEnter;
    // Enter is taken by the search field and searches with whatever it holds. The empty text
    // reaches the provider as empty terms, whereas choosing a provider with an empty field asks
    // nothing.
    EXPECT_TRUE(search.keyDown(enter));
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"owls", L""}));
    EXPECT_EQ(feedUrl(), url(L"found-2"));
}
