// test-labels: widgets-panels threads
// The panels where they meet the viewer's controller: the notice's "here"
// link, a feed that cannot be loaded, the registration panel switching to
// the login panel or leaving for the sign-up page, and the advertisement
// panel and thumb with their usage counts, under the test clock with the
// manual task queue and the test plug-in recording opened pages.
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/RssContentFeed.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/win/ReturnToTesvaraWin.h"
#include "stats/Stats.h"
#include "support/ConfigText.h"
#include "support/FeedServer.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestPlugin.h"
#include "support/WidgetHarness.h"
#include "ui/msg/LoginPanel.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/SearchLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/AdPanel.h"
#include "ui/widgets/AdThumbLayer.h"
#include "ui/widgets/CategoryMenuController.h"
#include "ui/widgets/NotificationPanel.h"
#include "ui/widgets/RegistrationPanel.h"
#include "ui/widgets/StatusPanel.h"
#include "ui/widgets/TextLayer.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

::testing::Environment* const preferences = ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

typedef UIController::FeedPtr FeedPtr;

// A complete feed of two items on a port where nothing listens.
FeedPtr loadedFeed(const std::wstring& name)
{
    FeedPtr feed = boost::make_shared<ContentFeed>(ContentSourceRss, L"http://127.0.0.1:1/" + name);
    for (int i = 0; i < 2; ++i) {
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        // The ids carry the feed's name, so items of two feeds made here stay distinct, such as
        // first-0 and second-0.
        item->setString(L"id", name + L"-" + std::to_wstring(i));
        feed->addItem(item, feed->url(), true);
    }
    feed->markAllLoaded();
    return feed;
}

// The centre of a layer's frame, in the window, for a layer whose parents
// sit at their positions without anchors.
Vec2 centreOf(Layer2D& layer, const Vec2& offset)
{
    // For example, an offset of 300 and a frame at x 46 that is 100 wide give 300 + 46 + 50 = 396.
    const Rect f = layer.frame();
    return Vec2(offset.x + f.x + f.width / 2, offset.y + f.y + f.height / 2);
}

// Common ground for the panel tests. The controller and the plug-in's record of opened pages
// outlive a single test, so the viewer is reset both before and after each one. The harness is a
// member and therefore still there while the destructor's body drains its queue; the members of
// derived fixtures, such as their panels, are already gone by then.
class PanelsInViewerTest : public ::testing::Test {
protected:
    PanelsInViewerTest() : c(UIController::instance()), plugin(TestPlugin::published())
    {
        // One made-up monitor of 320 x 200 for the length of the test; the empty list in the
        // destructor takes it back.
        shim::setNullDisplayMonitors({{0, 0, 320, 200}});
        // The sites the panels lead to; the channel directory's server
        // answers on a closed loopback port.
        applyConfigText("<Tesvara><UIController><ChannelServer>127.0.0.1:1</ChannelServer></UIController>"
                        "<RegistrationPanel><SignUpUrl>https://register.example.com/signup</SignUpUrl>"
                        "</RegistrationPanel><AdPanel><ClientSite>https://www.example.com/</ClientSite></AdPanel>"
                        "</Tesvara>");
        reset();
        // Emptied after reset(), so that pages opened by an earlier test or during the reset do
        // not count.
        plugin.opened.clear();
    }
    ~PanelsInViewerTest() override
    {
        reset();
        // A fetch the viewer began (the category menu's) reports to this
        // test's program queue, never to a later one's.
        EXPECT_TRUE(finishOutsideWork(h.queue));
        shim::setNullDisplayMonitors({});
    }

    // A closed viewer that was not left for the browser.
    void reset()
    {
        h.queue.runUntilIdle();
        if (c->returnedToBrowser())
            c->showFeed(loadedFeed(L"reset"), true);
        c->close();
        // Drained before the two calls below, so that nothing close() posted can bring a panel
        // back after it was hidden.
        h.queue.runUntilIdle();
        c->notificationPanel()->hide();
        ReturnToTesvaraWin::instance()->hide();
    }

    // Lets the 0.25 s fades end.
    void settle()
    {
        // 0.3 s passes the end of the fade; the short second frame gives whatever that end sets
        // off a frame of its own.
        h.frame(0.3);
        h.frame(0.01);
    }

    WidgetHarness h{1000, 600};
    UIController* c;
    TestPlugin& plugin;
};

TEST_F(PanelsInViewerTest, TheHereLinkGoesBackToThePreviousFeedAndHidesTheNotice)
{
    // The link needs somewhere to go back to, so two feeds are shown in turn and the first becomes
    // the previous one.
    c->showFeed(loadedFeed(L"first"), true);
    c->showFeed(loadedFeed(L"second"), true);
    NotificationPanel* panel = c->notificationPanel();
    panel->showPageFeedNotice();
    ASSERT_FALSE(panel->link().flags & Layer::hidden);
    panel->link().performClick(true);
    ASSERT_TRUE(c->currentFeed());
    EXPECT_EQ(c->currentFeed()->url(), L"http://127.0.0.1:1/first");
    // The target changes at once while the alpha would follow over the fade, so no frame is needed
    // before this check.
    EXPECT_EQ(panel->fadeTarget(), 0.0f);
}

TEST_F(PanelsInViewerTest, TheSearchFieldOpeningHidesTheNotice)
{
    NotificationPanel* panel = c->notificationPanel();
    SearchLayer& search = c->hudLayer()->upperBar.search;
    panel->showPreviousFeedNotice();
    ASSERT_EQ(panel->fadeTarget(), 1.0f);
    // Closing the field leaves the notice alone; only opening it hides the notice.
    search.setExpanded(false);
    EXPECT_EQ(panel->fadeTarget(), 1.0f);
    search.setExpanded(true);
    EXPECT_EQ(panel->fadeTarget(), 0.0f);
    // The search field belongs to the shared controller's display, so it is left closed for later
    // tests.
    search.setExpanded(false);
}

TEST_F(PanelsInViewerTest, AFeedThatCannotBeLoadedSaysSoBeforeTheDiscoverFeed)
{
    // With an empty map the server runs but has nothing to serve, so requests reach it and can be
    // counted although they fail.
    FeedServer server(std::map<std::string, std::string>{});
    const FeedPtr feed = boost::make_shared<RssContentFeed>(server.wurl("/missing.xml"));
    c->showFeed(feed, true);
    StatusPanel& status = c->hudLayer()->status;
    EXPECT_EQ(status.message(), L"Loading...");
    EXPECT_EQ(status.fadeTarget(), 1.0f);
    // No frame is rendered in this test, so the items are asked for by hand.
    feed->ensureRange(IndexRange(0, 20));
    // The load and its three retries 0.5 s apart.
    for (int i = 0; i < 400 && status.message() == L"Loading..."; ++i) {
        // The wait gives the loading threads time, the queue delivers their results on this
        // thread, and the clock is stepped by hand so that the retry delays pass. 400 rounds of
        // 0.05 s allow 20 s of test time, against the 1.5 s that three retries need; the limit
        // keeps a message that never changes from hanging the test.
        h.queue.waitForJobs(0.05);
        h.queue.runUntilIdle();
        h.clock.step(0.05);
    }
    EXPECT_EQ(status.message(), L"The feed could not be loaded.");
    EXPECT_EQ(status.fadeTarget(), 1.0f);
    h.queue.runUntilIdle();
    // The page had a feed: the Discover feed follows, and no notice calls
    // the page not enabled.
    EXPECT_EQ(c->categoryMenuController()->currentUrl(), UIController::channelDirectoryUrl());
    EXPECT_EQ(c->notificationPanel()->fadeTarget(), 0.0f) << toUtf8(c->notificationPanel()->firstText());
    // The first load and its three retries.
    EXPECT_EQ(server.requests("/missing.xml"), 4);

    // A page that yields no feed: the notice. (The status may meanwhile say
    // that the Discover menu, whose host answers on a closed port here,
    // could not be loaded.)
    reset();
    c->showFeed(FeedPtr(), true);
    h.queue.runUntilIdle();
    EXPECT_NE(c->notificationPanel()->firstText().find(L"Enjoy the Discover feed below."), std::wstring::npos);
    EXPECT_EQ(c->notificationPanel()->fadeTarget(), 1.0f);
}

// A feed that loads and keeps no item (its items name no thumbnail) did
// not fail: the box says what it holds, then the Discover feed follows
// without a notice.
TEST_F(PanelsInViewerTest, AFeedThatLoadsWithNothingToShowSaysSoBeforeTheDiscoverFeed)
{
    // Unlike the missing feed in the test before, this path is served, so the load itself
    // succeeds.
    FeedServer server(std::map<std::string, std::string>{{"/no-thumbnails.xml", "feeds/no-thumbnails.xml"}});
    const FeedPtr feed = boost::make_shared<RssContentFeed>(server.wurl("/no-thumbnails.xml"));
    c->showFeed(feed, true);
    StatusPanel& status = c->hudLayer()->status;
    feed->ensureRange(IndexRange(0, 20));
    for (int i = 0; i < 400 && status.message() == L"Loading..."; ++i) {
        h.queue.waitForJobs(0.05);
        h.queue.runUntilIdle();
        h.clock.step(0.05);
    }
    EXPECT_EQ(status.message(), L"The feed holds no pictures the viewer can show.");
    // An empty cause here and an empty loadFailure() below are what tell an empty feed from a
    // failed one.
    EXPECT_EQ(status.cause(), L"");
    EXPECT_EQ(status.fadeTarget(), 1.0f);
    EXPECT_EQ(feed->loadFailure(), L"");
    EXPECT_EQ(server.requests("/no-thumbnails.xml"), 1) << "loaded once, not retried as a failure";
    h.queue.runUntilIdle();
    EXPECT_EQ(c->categoryMenuController()->currentUrl(), UIController::channelDirectoryUrl());
    EXPECT_EQ(c->notificationPanel()->fadeTarget(), 0.0f) << toUtf8(c->notificationPanel()->firstText());
}

// Puts a fresh PanelContainer under the harness's root for each test. The container holds both the
// registration and the login panel, which is what lets one hand over to the other.
class RegistrationTest : public PanelsInViewerTest {
protected:
    RegistrationTest() { h.root.addChild(&container); }

    // The registration panel shown and settled at (300, 200).
    void showRegistration()
    {
        container.showRegistrationPanel(Vec2(300, 200));
        settle();
        // The clicks in the tests rely on a panel that has finished fading in.
        ASSERT_EQ(registration().alpha, 1.0f);
    }
    RegistrationPanel& registration() { return container.registrationPanel; }
    const Vec2 at{300, 200};

    PanelContainer container;
};

// The login panel is started by the end of the registration panel's fade-out, not by the click,
// and takes over the same position. The checks therefore look at three moments: right after the
// click, during the fade and after it.
TEST_F(RegistrationTest, ClickHereFadesOutAndOnlyThenShowsTheLoginPanelThere)
{
    showRegistration();
    const Vec2 link = centreOf(registration().loginLink(), at);
    h.click(link.x, link.y);
    EXPECT_EQ(registration().fadeTarget(), 0.0f);
    EXPECT_EQ(container.loginPanel.fadeTarget(), 0.0f) << "not before the fade-out ends";
    // 0.1 s is still inside the 0.25 s fade; settle() then brings the total to 0.41 s.
    h.frame(0.1);
    EXPECT_EQ(container.loginPanel.fadeTarget(), 0.0f);
    settle();
    EXPECT_EQ(container.loginPanel.fadeTarget(), 1.0f);
    EXPECT_EQ(container.loginPanel.position.x, 300.0f);
    EXPECT_EQ(container.loginPanel.position.y, 200.0f);
    EXPECT_TRUE(plugin.opened.empty());
}

TEST_F(RegistrationTest, TheCloseButtonLeavesTheLoginPanelHidden)
{
    showRegistration();
    // The one title button: 24 x 24 at the top, 26 from the right edge.
    const Vec2 close(at.x + 240 - 26 + 12, at.y + 12);
    // The panel is 240 wide and stands at (300, 200), so this is (526, 212), the middle of the
    // button.
    h.click(close.x, close.y);
    EXPECT_EQ(registration().fadeTarget(), 0.0f);
    settle();
    EXPECT_TRUE(registration().flags & Layer::hidden);
    // Checked after the fade has ended, since that is when the link would bring up the login
    // panel; a plain close must not do the same.
    EXPECT_TRUE(container.loginPanel.flags & Layer::hidden);
    EXPECT_EQ(container.loginPanel.fadeTarget(), 0.0f);
}

TEST_F(RegistrationTest, TheSignUpButtonOpensTheSignUpPageInANewForegroundTab)
{
    showRegistration();
    const Vec2 button = centreOf(registration().signUpButton(), at);
    h.click(button.x, button.y);
    EXPECT_EQ(registration().fadeTarget(), 0.0f);
    ASSERT_EQ(plugin.opened.size(), 1u);
    EXPECT_EQ(plugin.opened[0].url, L"https://register.example.com/signup");
    EXPECT_TRUE(plugin.opened[0].newTab);
    EXPECT_TRUE(plugin.opened[0].foreground);
    settle();
    // Leaving for the sign-up page ends the fade without a hand-over to the login panel too.
    EXPECT_EQ(container.loginPanel.fadeTarget(), 0.0f);
}

TEST_F(RegistrationTest, TheLayoutCentresTheLinesAndPutsTheLinkAfterTheQuestion)
{
    showRegistration();
    RegistrationPanel& r = registration();
    const Rect first = r.textLayer(0).frame();
    const Rect second = r.textLayer(1).frame();
    const Rect button = r.signUpButton().frame();
    const Rect third = r.textLayer(2).frame();
    const Rect link = r.loginLink().frame();
    EXPECT_EQ(first.x, roundHalfAway((240 - first.width) / 2));
    EXPECT_EQ(first.y, 30.0f);
    EXPECT_EQ(second.y, first.y + first.height);
    EXPECT_EQ(button.x, 46.0f);
    EXPECT_EQ(button.y, second.y + second.height + 2);
    EXPECT_EQ(third.y, button.y + button.height + 5);
    // An empty link would still satisfy the position checks below, so its width is checked first.
    EXPECT_GT(link.width, 0.0f);
    // The question, a gap of 3 and the link are centred as one group. With a question 100 wide and
    // a link 41 wide, the question would start at (240 - 100 - 3 - 41) / 2 = 48 and the link at 48
    // + 100 + 3 = 151.
    EXPECT_EQ(third.x, roundHalfAway((240 - third.width - 3 - link.width) / 2));
    EXPECT_EQ(link.x, third.x + third.width + 3);
    EXPECT_EQ(link.y, third.y);

    // A disabled container shows neither panel.
    container.setEnabled(false);
    // Hidden first, so that a target still at 0 after the next call shows that the container
    // ignored it.
    r.hide();
    settle();
    container.showRegistrationPanel(Vec2(10, 10));
    EXPECT_EQ(r.fadeTarget(), 0.0f);
}

// Gives each test an advertisement panel of its own that covers the whole 1000 x 600 root. It is
// added after a focusable field and so lies above it. The field writes to the harness's log, which
// the tests also use to see whether input got past the panel.
class AdvertisementTest : public PanelsInViewerTest {
protected:
    AdvertisementTest()
    {
        ad.setFrame(0, 0, 1000, 600);
        field.setFrame(20, 20, 200, 20);
        field.focusable = true;
        h.root.addChild(&field);
        h.root.addChild(&ad);
    }

    AdPanel ad;
    ProbeLayer field{"field", &h.log, 20, 20, 200, 20};
};

TEST_F(AdvertisementTest, EscapeGivesTheFocusBackToTheTextField)
{
    TextLayer text(14);
    text.setFrame(20, 60, 200, 20);
    h.root.addChild(&text);
    h.window.setFocusLayer(&text);
    ad.setVisible(true);
    EXPECT_EQ(h.window.focusLayer(), &ad);
    EXPECT_EQ(ad.savedFocus(), &text);
    // By now the panel itself has the focus. Saving the focus again on this second call would lose
    // the text layer, and Escape could not give it back.
    ad.setVisible(true);
    EXPECT_EQ(ad.savedFocus(), &text) << "not overwritten with the panel";
    settle();
    // The text layer was added after the panel and lay above it, so showing the panel has to move
    // it to the end of the children.
    EXPECT_EQ(h.root.children.back(), &ad);
    h.type(L"x");
    EXPECT_EQ(text.getText(), L"") << "keys stay with the panel";
    h.key(keyEscape);
    // Visibility, fade target and focus change with the key press; the hidden flag follows only
    // when the fade has run out, hence the settle() before the last check.
    EXPECT_FALSE(ad.isVisible());
    EXPECT_EQ(ad.fadeTarget(), 0.0f);
    EXPECT_EQ(h.window.focusLayer(), &text);
    settle();
    EXPECT_TRUE(ad.flags & Layer::hidden);
    // The text layer is a local and is destroyed before the root, so it leaves the tree first.
    text.removeFromParent();
}

TEST_F(AdvertisementTest, AFieldDestroyedWhileThePanelIsOpenIsForgotten)
{
    // Created on the heap so that it can be destroyed in the middle of the test, while the panel
    // has it down as the focus to restore.
    TextLayer* text = new TextLayer(14);
    text->setFrame(20, 60, 200, 20);
    h.root.addChild(text);
    h.window.setFocusLayer(text);
    ad.setVisible(true);
    settle();
    delete text;
    // Escape is the moment the saved focus would be used, so a pointer kept to the deleted layer
    // would be followed here.
    h.key(keyEscape);
    EXPECT_FALSE(ad.isVisible());
    EXPECT_EQ(h.window.focusLayer(), nullptr);
    // Detached but alive: not in the window, so not given the focus either.
    h.window.setFocusLayer(&field);
    ad.setVisible(true);
    field.removeFromParent();
    ad.setVisible(false);
    EXPECT_EQ(h.window.focusLayer(), nullptr);
}

TEST_F(AdvertisementTest, EachButtonCountsLeavesClosesAndOpensItsPage)
{
    // Pointers to members let one loop serve the three buttons: each row names the button's
    // getter, the one counter its click may raise and the page it opens.
    const struct {
        const char* name;
        Button& (AdPanel::*button)();
        uint32_t (Stats::*counter)() const;
        const wchar_t* page;
    } cases[] = {
        {"feedback", &AdPanel::feedbackButton, &Stats::numShareFeedbackClicks, L"https://www.example.com/feedback/"},
        {"share", &AdPanel::shareButton, &Stats::numShareTesvaraClicks, L"https://www.example.com/share/"},
        {"enable", &AdPanel::enableButton, &Stats::numEnableClicks, L"https://www.example.com/enable"},
    };
    Stats* stats = Stats::instance();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A click counts as leaving the viewer, so each round starts again from a closed viewer
        // and an empty list of pages.
        reset();
        plugin.opened.clear();
        ad.setVisible(true);
        settle();
        const uint32_t before = (stats->*k.counter)();
        const uint32_t exits = stats->exitsByMethod(5);
        // The sum of all three counters. Together with the check of the button's own counter, a
        // rise by exactly 1 shows that the other two did not move: from 4, 2 and 1 the sum may go
        // from 7 to 8 only.
        const uint32_t others = stats->numShareFeedbackClicks() + stats->numShareTesvaraClicks() +
                                stats->numEnableClicks();
        // The panel starts at the window's origin, so its buttons need no offset.
        const Vec2 centre = centreOf((ad.*k.button)(), Vec2(0, 0));
        h.click(centre.x, centre.y);
        EXPECT_EQ((stats->*k.counter)(), before + 1);
        EXPECT_EQ(stats->numShareFeedbackClicks() + stats->numShareTesvaraClicks() + stats->numEnableClicks(),
                  others + 1);
        EXPECT_EQ(stats->exitsByMethod(5), exits + 1);
        // The click also closes the panel, without waiting for the fade.
        EXPECT_FALSE(ad.isVisible());
        ASSERT_EQ(plugin.opened.size(), 1u);
        EXPECT_EQ(plugin.opened[0].url, k.page);
        EXPECT_TRUE(plugin.opened[0].newTab);
        EXPECT_TRUE(plugin.opened[0].foreground);
        settle();
    }
}

TEST_F(AdvertisementTest, WithoutTheirSitesTheButtonsSaySoAndTheViewerStays)
{
    // An empty configuration takes away the sites that the constructor set; the next test's
    // constructor sets them again.
    applyConfigText("<Tesvara/>");
    Stats* stats = Stats::instance();
    // These two are never added to the root: their rows call the button or the function directly,
    // so no layout and no mouse position is involved.
    RegistrationPanel registration;
    LoginPanel login;
    const struct {
        const char* name;
        std::function<void()> click;
        const wchar_t* notice;
    } cases[] = {
        {"feedback", [this] { ad.feedbackButton().performClick(true); }, L"No client site is configured."},
        {"share", [this] { ad.shareButton().performClick(true); }, L"No client site is configured."},
        {"enable", [this] { ad.enableButton().performClick(true); }, L"No client site is configured."},
        {"sign up", [&] { registration.signUpButton().performClick(true); }, L"No registration site is configured."},
        {"sign up to log in", [&] { login.openSignUp(); }, L"No registration site is configured."},
        {"forgotten password", [&] { login.openForgotPassword(); }, L"No registration site is configured."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Hidden before each row, so that a target of 1 afterwards comes from this row's click and
        // not from the one before.
        c->notificationPanel()->hide();
        ad.setVisible(true);
        // Clicks and exits are read before the action because a button without a page to open must
        // count as neither.
        const uint32_t clicks =
            stats->numShareFeedbackClicks() + stats->numShareTesvaraClicks() + stats->numEnableClicks();
        const uint32_t exits = stats->exitsByMethod(5);
        k.click();
        EXPECT_EQ(c->notificationPanel()->firstText(), k.notice);
        EXPECT_EQ(c->notificationPanel()->fadeTarget(), 1.0f);
        EXPECT_TRUE(plugin.opened.empty());
        EXPECT_EQ(stats->numShareFeedbackClicks() + stats->numShareTesvaraClicks() + stats->numEnableClicks(),
                  clicks);
        EXPECT_EQ(stats->exitsByMethod(5), exits) << "nobody left";
        ad.setVisible(false);
        settle();
    }
}

TEST_F(AdvertisementTest, TheLayoutAndAClickOutsideTheButtons)
{
    ad.setVisible(true);
    settle();
    // Left to right feedback, enable, share, 450 units, 180 below the middle.
    EXPECT_EQ(ad.feedbackButton().frame().x, 275.0f);
    // The row is centred: (1000 - 450) / 2 = 275 is its left edge, and the other two buttons
    // follow from there.
    EXPECT_EQ(ad.enableButton().frame().x, 426.0f);
    EXPECT_EQ(ad.shareButton().frame().x, 586.0f);
    EXPECT_EQ(ad.feedbackButton().frame().y, 267.0f + 180.0f);
    const Rect picture = ad.picture().frame();
    EXPECT_EQ(picture.width, 315.0f) << "the installed picture";
    // This gives 342.5: the picture is centred without rounding to a whole unit.
    EXPECT_EQ(picture.x, (1000 - 315) / 2.0f);
    EXPECT_EQ(picture.y, 146.0f - 100.0f);
    EXPECT_EQ(ad.exitHint().frame().x, 830.0f);

    h.log.clear();
    // This point lies left of both the picture and the row of buttons. A click there closes the
    // panel, opens no page and is not passed on to the layers below.
    h.click(100, 100);
    EXPECT_TRUE(h.log.empty()) << "consumed";
    EXPECT_FALSE(ad.isVisible());
    EXPECT_TRUE(plugin.opened.empty());
}

TEST_F(AdvertisementTest, TheThumbCountsClicksOnItsBackgroundOnlyAndOpensThePanel)
{
    AdThumbLayer thumb;
    thumb.setFrame(10, 400, 151, 101);
    h.root.addChild(&thumb);
    Stats* stats = Stats::instance();
    // The thumb opens the panel of the shared controller, not the fixture's own, so that is the
    // one to watch and to hide again.
    AdPanel* viewerPanel = c->adPanel();
    const uint32_t before = stats->numAdThumbClicks();

    // (80, 60) inside the thumb, which is its background. This click is counted and opens the
    // panel.
    h.click(90, 460);
    EXPECT_EQ(stats->numAdThumbClicks(), before + 1);
    EXPECT_TRUE(viewerPanel->isVisible());
    viewerPanel->setVisible(false);

    // (10, 10) inside the thumb, where the arrow button lies. Press and release are sent
    // separately to show that the press alone opens nothing.
    h.press(20, 410);
    EXPECT_FALSE(viewerPanel->isVisible()) << "the button opens on release";
    h.release();
    // Still one more than at the start, from the first click; the arrow opens the same panel
    // without raising the count.
    EXPECT_EQ(stats->numAdThumbClicks(), before + 1) << "the arrow's click is not counted";
    EXPECT_TRUE(viewerPanel->isVisible());
    viewerPanel->setVisible(false);
    // A local layer under a root that outlives it, so it is taken out before it is destroyed.
    thumb.removeFromParent();
}

} // namespace
