// test-labels: viewer-core
#include "ui/viewer/Plugin.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "feeds/RssContentFeed.h"
#include "feeds/WebPage.h"
#include "feeds/WebPageHandler.h"
#include "platform/win/LaunchButtonWin.h"
#include "stats/Stats.h"
#include "support/ScopedHandlerPlace.h"
#include "support/FakeDom.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestPlugin.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// The initializer exists for its side effect: it runs before main, so gtest knows the environment
// before the first test starts. gtest takes ownership of the pointer, so nothing here may delete
// it.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

typedef boost::shared_ptr<ContentFeed> FeedPtr;
typedef boost::shared_ptr<ContentItem> ItemPtr;

// Nothing listens on port 1 of the loopback address: a feed that tries to
// load fails at once without leaving the machine.
const std::wstring kFeedUrl = L"http://127.0.0.1:1/launch.xml";

// Launches images whose "alt" is "launch", with a feed of one item per
// element (the element's id) that starts at that item; every page whose URL
// holds "withfeed" has a page feed.
class LaunchingHandler : public WebPageHandler {
public:
    bool canHandleElement(WebPage&, const PageElement& element) override
    {
        // The tag name matches in any case, but the "alt" text must match exactly. An image built
        // with launchable false carries "plain" and is refused.
        return equalsIgnoreCase(element.tagName(), L"img") && element.element()->getAttribute(L"alt") == L"launch";
    }
    bool createFeedForElement(WebPage& page, const PageElement& element, FeedPtr& feed,
                              ItemPtr& startItem) override
    {
        const std::wstring id = element.element()->getAttribute(L"id");
        feed = boost::make_shared<ContentFeed>(ContentSourceRss, L"http://127.0.0.1:1/" + id);
        // The item gets only a weak pointer to its feed, so it does not keep the feed alive; the
        // strong pointers in made do that for the tests.
        startItem = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        startItem->setString(L"id", id);
        feed->addItem(startItem, feed->url(), true);
        feed->markAllLoaded();
        // Kept so a test can compare the controller's feed and selected item with these very
        // objects. A second call for the same id replaces the earlier pair.
        made[id] = std::make_pair(feed, startItem);
        page.addFeed(feed);
        return true;
    }
    bool feedForPage(WebPage& page, FeedPtr& feed) override
    {
        // A refusal leaves both feed and pageFeed untouched, so a test that resets pageFeed first
        // can tell from it whether a page feed was made.
        if (page.url().find(L"withfeed") == std::wstring::npos)
            return false;
        feed = boost::make_shared<ContentFeed>(ContentSourceRss, page.url());
        pageFeed = feed;
        return true;
    }

    std::map<std::wstring, std::pair<FeedPtr, ItemPtr>> made;
    FeedPtr pageFeed;
};

// gtest builds a new fixture for each test, but the plug-in, the button, the controller and the
// launch counts are reached through static accessors and outlive it. The destructor therefore
// undoes hover, hot state and the open viewer, and tests compare counts with a value read
// beforehand.
class PluginRoads : public ::testing::Test {
protected:
    PluginRoads() : plugin(TestPlugin::published()), button(LaunchButtonWin::getInstance())
    {
        document = FakeDocument::make();
    }
    ~PluginRoads() override
    {
        // elementLeft takes effect only for the hovered page, so the plug-in's own answer is
        // passed back to it.
        plugin.elementLeft(plugin.hoveredPage());
        button->setHot(false);
        UIController::instance()->close();
        // Work queued by the close has to run here, while the queue, handler and document still
        // exist; members are destroyed after this body ends.
        queue.runUntilIdle();
    }

    // Adds a link holding an image to the shared document: id "v" gives v.html around v.jpg. Only
    // the "alt" text decides whether the handler accepts it. Repeated calls add further nodes,
    // even for an id already used.
    boost::shared_ptr<FakeNode> image(const std::wstring& id, bool launchable, const Rect& rect = Rect())
    {
        auto node = document->root()->add(L"a", {{L"href", id + L".html"}})
                        ->add(L"img", {{L"src", id + L".jpg"}, {L"id", id}, {L"alt", launchable ? L"launch" : L"plain"}});
        node->setScreenRect(rect);
        return node;
    }

    int launches() const { return static_cast<int>(Stats::instance()->numLaunches()); }
    // The tests expect method 1 for a click on the launch button, 2 for openCurrentPage and 3 for
    // launchFromFeed.
    uint32_t launchesBy(int method) const { return Stats::instance()->launchesByMethod(method); }

    // Members are built in this order and destroyed in reverse: the queue and clock are in place
    // before the plug-in is fetched, and the queue is the last to go.
    ManualThreadQueue queue;
    TestClock clock;
    LaunchingHandler handler;
    // Must stay below handler, whose address it holds, so that it is destroyed first.
    ScopedHandlerPlace place{WebPageHandler::AolImagesPlace, &handler};
    TestPlugin& plugin;
    LaunchButtonWin* button;
    boost::shared_ptr<FakeDocument> document;
};

TEST_F(PluginRoads, HoverOnTheVideoSiteShiftsTheButtonWhateverTheCase)
{
    // The site label of the host decides, not the rest of the address: m.YOUTUBE.co.uk counts,
    // while youtubefans.com and a path of /youtube do not.
    const struct {
        const wchar_t* pageUrl;
        bool inset;
    } cases[] = {
        {L"http://www.youtube.com/watch?v=a1", true},
        {L"http://WWW.YouTube.COM/user/someone", true},
        {L"https://m.YOUTUBE.co.uk/results?q=x", true},
        {L"http://youtube.example.org/watch", false}, // the site label is "example"
        {L"http://www.youtubefans.com/", false},
        {L"http://www.example.com/youtube", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.pageUrl));
        WebPage page(c.pageUrl, nullptr);
        // Four different values, so that a swapped coordinate or size would show up in the checks
        // below.
        const Rect rect(120, 80, 160, 90);
        const auto element = image(L"v", true, rect);
        plugin.elementHovered(&page, element);
        EXPECT_TRUE(button->isShown());
        EXPECT_EQ(button->inset(), c.inset);
        EXPECT_EQ(button->elementRect().x, rect.x);
        EXPECT_EQ(button->elementRect().y, rect.y);
        EXPECT_EQ(button->elementRect().width, rect.width);
        EXPECT_EQ(button->elementRect().height, rect.height);
        EXPECT_EQ(plugin.hoveredPage(), &page);
        EXPECT_EQ(plugin.hoveredElement(), element);
        // The plug-in still points at this local page. Closing it clears the hover before the page
        // goes out of scope.
        page.close();
    }
}

// Each road starts with the button shown over a launchable element of page A
// and ends with a click of the button.
TEST_F(PluginRoads, HoverLeaveAndCloseDecideWhatAClickLaunches)
{
    enum Step {
        HoverA,          // a launchable element of A
        HoverB,          // a launchable element of B
        HoverUnhandled,  // an element of A that no handler accepts
        HoverNothing,    // the pointer left every element of A
        HoverNoPage,     // an element without a page
        PointerOnButton, // the pointer is on the button itself
        LeaveA,
        LeaveB,
        CloseA,
        CloseB,
    };
    enum Hovered { None, OnA, OnB };
    // shown and hovered give the state after the steps and before the click. For example,
    // HoverNothing alone hides the button, but after PointerOnButton it changes nothing and A
    // stays hovered.
    const struct {
        const char* road;
        std::vector<Step> steps;
        bool shown;
        Hovered hovered;
    } roads[] = {
        {"no further step", {}, true, OnA},
        {"an element no handler accepts", {HoverUnhandled}, false, None},
        {"... while the pointer is on the button", {PointerOnButton, HoverUnhandled}, true, OnA},
        {"the pointer leaves the element", {HoverNothing}, false, None},
        {"... onto the button", {PointerOnButton, HoverNothing}, true, OnA},
        {"an element without a page", {HoverNoPage}, false, None},
        {"an element of another page", {HoverB}, true, OnB},
        {"elementLeft of another page", {LeaveB}, true, OnA},
        {"elementLeft of the hovered page", {LeaveA}, false, None},
        {"the other page closes", {CloseB}, true, OnA},
        {"the hovered page closes", {CloseA}, false, None},
        {"... and is hovered again", {CloseA, HoverA}, true, OnA},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        WebPage pageA(L"http://www.example.com/a", nullptr);
        WebPage pageB(L"http://www.example.com/b", nullptr);
        const auto elementA = image(L"a", true);
        const auto elementB = image(L"b", true);
        // An earlier road may have ended with the pointer on the button, and a hot button holds on
        // to its state when an element is lost.
        button->setHot(false);
        plugin.elementHovered(&pageA, elementA);
        ASSERT_TRUE(button->isShown());
        for (Step step : road.steps) {
            switch (step) {
            case HoverA: plugin.elementHovered(&pageA, elementA); break;
            case HoverB: plugin.elementHovered(&pageB, elementB); break;
            case HoverUnhandled: plugin.elementHovered(&pageA, image(L"plain", false)); break;
            case HoverNothing: plugin.elementHovered(&pageA, boost::shared_ptr<DomNode>()); break;
            case HoverNoPage: plugin.elementHovered(nullptr, elementA); break;
            case PointerOnButton: button->setHot(true); break;
            case LeaveA: plugin.elementLeft(&pageA); break;
            case LeaveB: plugin.elementLeft(&pageB); break;
            case CloseA: pageA.close(); break;
            case CloseB: pageB.close(); break;
            }
        }
        EXPECT_EQ(button->isShown(), road.shown);
        WebPage* const hoveredPage = road.hovered == OnA ? &pageA : road.hovered == OnB ? &pageB : nullptr;
        EXPECT_EQ(plugin.hoveredPage(), hoveredPage);
        EXPECT_EQ(bool(plugin.hoveredElement()), road.hovered != None);

        // Emptied after the hover steps, so whatever is in the map later was made by the click
        // itself.
        handler.made.clear();
        const FeedPtr before = UIController::instance()->currentFeed();
        const int launchesBefore = launches();
        // Slot 0 is a filler that lets the index equal the method number.
        const uint32_t methodBefore[4] = {0, launchesBy(1), launchesBy(2), launchesBy(3)};
        plugin.launchButtonClicked();
        // The click may leave work in the manual queue, which runs only when told to; the checks
        // need it finished.
        queue.runUntilIdle();
        if (road.hovered == None) {
            EXPECT_EQ(launches(), launchesBefore) << "nothing hovered: no launch";
            EXPECT_EQ(UIController::instance()->currentFeed(), before);
            EXPECT_TRUE(handler.made.empty());
        } else {
            const std::wstring id = road.hovered == OnA ? L"a" : L"b";
            // Has to stop the test on failure, because the lookups by made[id] below would
            // otherwise insert an empty pair and compare against null pointers.
            ASSERT_EQ(handler.made.count(id), 1u);
            EXPECT_EQ(launches(), launchesBefore + 1);
            EXPECT_EQ(launchesBy(1), methodBefore[1] + 1);
            EXPECT_EQ(UIController::instance()->currentFeed(), handler.made[id].first);
            EXPECT_EQ(UIController::instance()->selectedItem(), handler.made[id].second);
        }
        // pageA and pageB end with this iteration, so the plug-in must let go of them first.
        plugin.elementLeft(plugin.hoveredPage());
        UIController::instance()->close();
        queue.runUntilIdle();
    }
}

TEST_F(PluginRoads, ToolbarButtonShowsThePageFeedOrNone)
{
    WebPage withFeed(L"http://www.example.com/withfeed", nullptr);
    const uint32_t toolbarBefore = launchesBy(2);
    plugin.openCurrentPage(&withFeed);
    queue.runUntilIdle();
    EXPECT_EQ(launchesBy(2), toolbarBefore + 1);
    ASSERT_TRUE(handler.pageFeed);
    EXPECT_EQ(UIController::instance()->currentFeed(), handler.pageFeed);
    UIController::instance()->close();
    queue.runUntilIdle();

    // Without a page (or a page without a feed) the controller is still
    // asked, and shows its fallback.
    for (WebPage* page : {static_cast<WebPage*>(nullptr), &withFeed}) {
        WebPage without(L"http://www.example.com/plain", nullptr);
        const int launchesBefore = launches();
        const uint32_t methodBefore[4] = {0, launchesBy(1), launchesBy(2), launchesBy(3)};
        // Drops the feed left from the part above, so the later check for an empty pageFeed proves
        // that this round made none.
        handler.pageFeed.reset();
        plugin.openCurrentPage(page ? &without : nullptr);
        queue.runUntilIdle();
        EXPECT_EQ(launches(), launchesBefore + 1);
        EXPECT_EQ(launchesBy(2), methodBefore[2] + 1);
        EXPECT_FALSE(handler.pageFeed);
        UIController::instance()->close();
        queue.runUntilIdle();
    }
}

TEST_F(PluginRoads, FeedUrlSetsAStartItemOnlyWithKeyAndValue)
{
    // One missing half discards the other as well: key "uid" with an empty value must leave both
    // startKey and startValue empty.
    const struct {
        const wchar_t* key;
        const wchar_t* value;
        bool startItem;
    } cases[] = {
        {L"uid", L"item-7", true},
        {L"", L"item-7", false},
        {L"uid", L"", false},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(std::wstring(L"key '") + c.key + L"' value '" + c.value + L"'"));
        const int launchesBefore = launches();
        const uint32_t methodBefore[4] = {0, launchesBy(1), launchesBy(2), launchesBy(3)};
        // The count and the current feed are checked without running the queue, so both must be
        // set before this call returns.
        plugin.launchFromFeed(kFeedUrl, c.key, c.value);
        EXPECT_EQ(launches(), launchesBefore + 1);
        EXPECT_EQ(launchesBy(3), methodBefore[3] + 1);
        // The cast yields null for any other kind of feed, and the assertion then stops the test
        // before the pointer is used.
        const auto feed = boost::dynamic_pointer_cast<RssContentFeed>(UIController::instance()->currentFeed());
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->url(), kFeedUrl);
        EXPECT_EQ(feed->startKey(), c.startItem ? c.key : L"");
        EXPECT_EQ(feed->startValue(), c.startItem ? c.value : L"");
        UIController::instance()->close();
        // Finishes work left from this address before the next case reads its starting counts.
        queue.runUntilIdle();
    }
}

} // namespace
