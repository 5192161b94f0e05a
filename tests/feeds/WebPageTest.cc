// test-labels: feeds-core
#include "feeds/WebPage.h"

#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "support/ScopedHandlerPlace.h"
#include "support/FakeDom.h"
#include "support/TestPlugin.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::FakeDocument;

namespace {

// Runs a page against two scripted handlers put into its registry and checks which of them were
// asked, in what order and with what result. Both handlers write to one shared log before they
// answer, so comparing the whole log also proves which calls were not made. Tests that compare a
// second sequence clear the log first. The rest covers the feeds and contexts a page owns, its
// delegate's calls and the matching of domain labels.
typedef std::vector<std::string> Log;

// Has an address but nothing that loads it, so it stays unfinished, which a page takes for a feed
// still loading.
class PlainFeed : public ContentFeed {
public:
    explicit PlainFeed(const std::wstring& url) : ContentFeed(ContentSourceRss, url) {}
};

// A handler that answers as told and logs every call with its name.
class ScriptedHandler : public WebPageHandler {
public:
    // The log is held by reference and must outlive the handler.
    ScriptedHandler(const std::string& name_, Log& log_) : name(name_), log(log_) {}

    void pageChanged(WebPage&) override { log.push_back(name + ".changed"); }
    void pageReady(WebPage&) override { log.push_back(name + ".ready"); }
    void pageClosed(WebPage& page) override
    {
        // Records the number of feeds at the moment of the call, which shows whether the page
        // still held them when it told its handlers.
        log.push_back(name + ".closed with " + std::to_string(page.feeds().size()) + " feeds");
    }
    bool canHandleElement(WebPage&, const PageElement& element) override
    {
        // Narrows the tag name character by character, which is enough for the ASCII tag names
        // used here.
        log.push_back(name + ".can " + std::string(element.tagName().begin(), element.tagName().end()));
        return accepts;
    }
    bool createFeedForElement(WebPage&, const PageElement&, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>&) override
    {
        // Logged before the answer, so a handler that declines still leaves a trace. Without a
        // feed to give, the caller's pointer is left untouched.
        log.push_back(name + ".create");
        if (!feedToGive)
            return false;
        feed = feedToGive;
        return true;
    }
    bool feedForPage(WebPage&, boost::shared_ptr<ContentFeed>& feed) override
    {
        log.push_back(name + ".feed");
        if (!feedToGive)
            return false;
        feed = feedToGive;
        return true;
    }

    // Fills the inherited labels that handlesDomain() compares with.
    void setLabels(std::vector<std::wstring> labels) { siteLabels_ = std::move(labels); }

    std::string name;
    Log& log;
    // Independent of feedToGive, so a handler can accept an element and then make no feed, or hold
    // a feed and still refuse.
    bool accepts = false;
    boost::shared_ptr<ContentFeed> feedToGive;
};

// Counts its own deletions in the test's variable, which is still readable once the context is
// gone.
class Context : public WebPageHandler::Context {
public:
    explicit Context(int& deleted) : deleted_(deleted) {}
    ~Context() override { ++deleted_; }

private:
    int& deleted_;
};

class CountingDelegate : public WebPage::Delegate {
public:
    void pageSupportChanged(WebPage*) override { ++calls; }
    int calls = 0;
};

// Puts two scripted handlers into two places of the registry (an earlier
// and a later one) and gives them back afterwards.
class WebPageTest : public ::testing::Test {
protected:
    WebPageTest() : early("early", log), late("late", log) {}

    boost::shared_ptr<DomNode> image()
    {
        // Each add() returns the new child, so the chain ends at the image inside the link, and
        // the handlers log "img".
        auto doc = FakeDocument::make();
        return doc->root()->add(L"a", {{L"href", L"x.html"}})->add(L"img", {{L"src", L"x.jpg"}});
    }

    // The order of these members matters. The log comes first because both handlers refer to it,
    // and the handlers come before the places that register them. The page is last, so it is
    // destroyed first, while its handlers are still registered.
    Log log;
    ScriptedHandler early;
    ScriptedHandler late;
    test::ScopedHandlerPlace earlyPlace{WebPageHandler::Hi5Place, &early};
    test::ScopedHandlerPlace latePlace{WebPageHandler::PicasaPlace, &late};
    WebPage page{L"http://www.example.test/album", nullptr};
};

TEST(WebPageRegistry, HasOnePlacePerHandlerInTheFixedOrder)
{
    // Places are indexes from 0, so the last place, 18, goes with a size of 19. Their order
    // decides which handler wins when several accept the same element.
    const auto& registry = WebPageHandler::registry();
    EXPECT_EQ(19u, registry.size());
    EXPECT_EQ(7, WebPageHandler::GoogleImagesPlace);
    EXPECT_EQ(13, WebPageHandler::PicasaPlace);
    EXPECT_EQ(15, WebPageHandler::YouTubePlace);
    EXPECT_EQ(16, WebPageHandler::RssPlace);
    EXPECT_EQ(17, WebPageHandler::HalvoranQuickPlace);
    EXPECT_EQ(18, WebPageHandler::LocalFilePlace);
}

TEST_F(WebPageTest, NotificationsReachEveryHandlerInOrder)
{
    // Each notification goes through all handlers before the next one starts: both hear of the
    // document, then both hear that the page is ready.
    page.setDocument(FakeDocument::make());
    page.notifyPageReady();
    EXPECT_EQ(Log({"early.changed", "late.changed", "early.ready", "late.ready"}), log);
    EXPECT_TRUE(page.document());
}

TEST_F(WebPageTest, OnlyTheEarlierOfTwoAcceptingHandlersIsAskedToCreate)
{
    early.accepts = late.accepts = true;
    early.feedToGive = boost::make_shared<PlainFeed>(L"http://early.test/");
    late.feedToGive = boost::make_shared<PlainFeed>(L"http://late.test/");
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_TRUE(page.createFeedForElement(image(), feed, start));
    EXPECT_EQ(early.feedToGive, feed);
    EXPECT_EQ(Log({"early.can img", "early.create"}), log);

    // Cleared so that the next comparison covers canHandleElement() alone, which stops at the
    // first handler that accepts and creates nothing.
    log.clear();
    EXPECT_TRUE(page.canHandleElement(image()));
    EXPECT_EQ(Log({"early.can img"}), log);
}

TEST_F(WebPageTest, AHandlerThatAcceptsButMakesNoFeedFallsThrough)
{
    // The early handler accepts but has no feed to give, so its create call fails and the page
    // goes on to the late one instead of giving up.
    early.accepts = late.accepts = true;
    late.feedToGive = boost::make_shared<PlainFeed>(L"http://late.test/");
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_TRUE(page.createFeedForElement(image(), feed, start));
    EXPECT_EQ(late.feedToGive, feed);
    EXPECT_EQ(Log({"early.can img", "early.create", "late.can img", "late.create"}), log);
}

TEST_F(WebPageTest, ARefusingHandlerIsNeverAskedToCreate)
{
    // The two handlers fail in opposite ways: the early one has a feed but refuses, and the late
    // one accepts but has no feed. The page therefore ends with no feed.
    late.accepts = true;
    early.feedToGive = boost::make_shared<PlainFeed>(L"http://early.test/");
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_FALSE(page.createFeedForElement(image(), feed, start));
    EXPECT_FALSE(feed);
    EXPECT_EQ(Log({"early.can img", "late.can img", "late.create"}), log);

    late.accepts = false;
    EXPECT_FALSE(page.canHandleElement(image()));
}

TEST_F(WebPageTest, FeedForPageTakesTheFirstAnswer)
{
    EXPECT_FALSE(page.feedForPage());
    late.feedToGive = boost::make_shared<PlainFeed>(L"http://late.test/");
    EXPECT_EQ(late.feedToGive, page.feedForPage());
    early.feedToGive = boost::make_shared<PlainFeed>(L"http://early.test/");
    // The earlier calls asked both handlers and logged it. From here the log must show that the
    // early answer ends the search.
    log.clear();
    EXPECT_EQ(early.feedToGive, page.feedForPage());
    EXPECT_EQ(Log({"early.feed"}), log);
}

// A feed the page announced is still the page's when it is loading (that
// very feed, before any that failed) or could not be loaded (made again, to
// be tried again); one that loaded and holds nothing is not. Only handlers
// answer feedForPage.
TEST_F(WebPageTest, TheAnnouncedFeedThatIsLoadingOrFailedIsThePages)
{
    // A feed whose loading is already over. An empty failure text makes it one that loaded and
    // holds nothing; any other text makes it one that failed.
    struct FinishedFeed : public ContentFeed {
        FinishedFeed(const std::wstring& url, const std::wstring& failure) : ContentFeed(ContentSourceRss, url)
        {
            loadFailure_ = failure;
            loadFailureCause_ = failure;
            markAllLoaded();
        }
    };
    const auto empty = boost::make_shared<FinishedFeed>(L"http://www.example.test/empty.xml", L"");
    page.addFeed(empty);
    EXPECT_FALSE(page.announcedFeed()) << "a feed that holds nothing";

    const auto failed = boost::make_shared<FinishedFeed>(L"http://www.example.test/failed.xml",
                                                         L"no answer from the server (refused)");
    page.addFeed(failed);
    EXPECT_FALSE(page.feedForPage());
    // The retry is a new object with the same address and source but no failure text, and its
    // known range is still open, so it can load from the start.
    const boost::shared_ptr<ContentFeed> again = page.announcedFeed();
    ASSERT_TRUE(again);
    EXPECT_NE(again, failed);
    EXPECT_EQ(again->url(), failed->url());
    EXPECT_EQ(again->source(), ContentSourceRss);
    EXPECT_TRUE(again->loadFailure().empty());
    EXPECT_NE(again->knownFirst(), again->knownEnd()) << "not loaded yet";

    // A feed still loading comes before one announced earlier that failed.
    WebPage loadingPage{L"http://www.example.test/loading", nullptr};
    // The failed feed is added first, so the loading one can only win by its state, not by its
    // position. A fresh page keeps the feeds added above out of the choice.
    loadingPage.addFeed(failed);
    const auto loading = boost::make_shared<PlainFeed>(L"http://www.example.test/loading.xml");
    loadingPage.addFeed(loading);
    EXPECT_EQ(loadingPage.announcedFeed(), loading);
    EXPECT_FALSE(loadingPage.feedForPage());
}

TEST_F(WebPageTest, CloseTellsEveryHandlerBeforeDroppingTheFeeds)
{
    auto feed = boost::make_shared<PlainFeed>(L"http://www.example.test/Feed.xml");
    boost::weak_ptr<ContentFeed> watch = feed;
    page.addFeed(feed);
    // Adding the same feed again changes nothing, so one entry is left to drop.
    page.addFeed(feed);
    EXPECT_EQ(1u, page.feeds().size());
    // Gives up the test's own reference, so the page holds the last one and the weak pointer shows
    // whether close() released it.
    feed.reset();
    page.close();
    EXPECT_EQ(Log({"early.closed with 1 feeds", "late.closed with 1 feeds"}), log);
    EXPECT_TRUE(page.feeds().empty());
    EXPECT_TRUE(watch.expired());
}

TEST_F(WebPageTest, CloseHidesTheLaunchButtonOnlyForItsOwnPage)
{
    test::TestPlugin& plugin = test::TestPlugin::published();
    early.accepts = true;
    WebPage other(L"http://www.example.test/other", nullptr);
    // The other page is hovered first, so closing this one must leave the hover alone. Once the
    // hover has moved to this page, closing it clears both the page and the element.
    plugin.elementHovered(&other, image());
    page.close();
    EXPECT_EQ(&other, plugin.hoveredPage());
    plugin.elementHovered(&page, image());
    page.close();
    EXPECT_EQ(nullptr, plugin.hoveredPage());
    EXPECT_FALSE(plugin.hoveredElement());
}

TEST_F(WebPageTest, FindFeedIgnoresCase)
{
    auto feed = boost::make_shared<PlainFeed>(L"http://www.example.test/Feed.xml");
    page.addFeed(boost::make_shared<PlainFeed>(L"http://www.example.test/other.xml"));
    page.addFeed(feed);
    // Case is ignored in the whole address, host and path alike. A fragment still counts, so
    // adding #x makes it a different address.
    EXPECT_EQ(feed, page.findFeed(L"HTTP://WWW.EXAMPLE.TEST/feed.XML"));
    EXPECT_FALSE(page.findFeed(L"http://www.example.test/feed.xml#x"));
}

TEST_F(WebPageTest, ContextsBelongToTheirHandlerAndDieWithThePage)
{
    int deleted = 0;
    {
        WebPage other(L"http://x.test/", nullptr);
        EXPECT_EQ(nullptr, early.contextFor(other));
        auto* context = new Context(deleted);
        // The page takes ownership. Setting a second context for the same handler deletes the
        // first at once, so the count is 1 and the old pointer must not be used again; the second
        // goes with the page, which makes 2.
        other.setContext(&early, context);
        EXPECT_EQ(context, early.contextFor(other));
        EXPECT_EQ(nullptr, late.contextFor(other));
        other.setContext(&early, new Context(deleted));
        EXPECT_EQ(1, deleted);
    }
    EXPECT_EQ(2, deleted);
}

TEST(WebPage, TheDelegateHearsOfSupportChangesOnly)
{
    CountingDelegate delegate;
    WebPage page(L"http://www.example.test/", &delegate);
    // The constructor already tells the delegate once, so the counts below start from 1.
    EXPECT_EQ(1, delegate.calls);
    EXPECT_FALSE(page.isSupported());
    page.setSupported(true, false);
    page.setSupported(true, false);
    EXPECT_EQ(2, delegate.calls);
    EXPECT_TRUE(page.isSupported());
    // With the second argument true the delegate is told even when nothing changes: two equal
    // calls take the count from 2 to 4, while the repeated call with false above added nothing.
    page.setSupported(true, true);
    page.setSupported(true, true);
    EXPECT_EQ(4, delegate.calls);
    page.setSupported(false, false);
    EXPECT_EQ(5, delegate.calls);
    EXPECT_FALSE(page.isSupported());
}

TEST(WebPageHandler, HandlesDomainIgnoresCase)
{
    Log log;
    ScriptedHandler handler("h", log);
    handler.setLabels({L"flickr", L"wordpress"});
    EXPECT_TRUE(handler.handlesDomain(L"Flickr"));
    EXPECT_TRUE(handler.handlesDomain(L"WORDPRESS"));
    // A label must match as a whole, so the beginning of one is not enough, and an empty domain
    // matches none.
    EXPECT_FALSE(handler.handlesDomain(L"flick"));
    EXPECT_FALSE(handler.handlesDomain(L""));
}

} // namespace
