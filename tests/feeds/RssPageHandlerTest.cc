// test-labels: feeds-syndication platform-browser threads
// Feeds announced by a page, and the page's images mapped to their items, on
// pages parsed from downloads and on pages as a browser tab shows them.
#include "feeds/RssPageHandler.h"

#include "core/utils/DomDocument.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/RssContentFeed.h"
#include "feeds/WebPage.h"
#include "support/FeedServer.h"
#include "support/ImageServer.h" // runQueueUntil
#include "support/LiveTab.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace tesvara;
using namespace tesvara::test;

namespace {

struct Delegate : WebPage::Delegate {
    int calls = 0;
    void pageSupportChanged(WebPage*) override { ++calls; }
};

RssPageHandler* rssHandler()
{
    return static_cast<RssPageHandler*>(WebPageHandler::registry()[WebPageHandler::RssPlace]);
}

} // namespace

class RssPageHandlerTest : public ::testing::TestWithParam<PageKind> {
protected:
    RssPageHandlerTest()
        : server({{"/feeds/harbour.xml", "feeds/rss2-enclosures.xml"},
                  {"/feeds/mountains.xml", "feeds/atom10.xml"},
                  {"/feeds/settings.xml", "feeds/not-a-feed.xml"}})
    {
    }

    ~RssPageHandlerTest() override
    {
        for (auto& page : pages)
            page->close();
        pages.clear();
        // Loaders still running go once they have delivered.
        EXPECT_TRUE(finishOutsideWork(queue));
    }

    boost::shared_ptr<DomDocument> document(const std::string& name)
    {
        return pageDocument(GetParam(), fixtureText("feeds/pages/" + name));
    }

    // The page as the browser hands it over: its document, then announced.
    WebPage& open(const std::string& name)
    {
        pages.emplace_back(new WebPage(server.wurl("/pages/" + name), &delegate));
        WebPage& page = *pages.back();
        page.setDocument(document(name));
        page.notifyPageReady();
        return page;
    }

    // Runs the program's thread until every feed of the page has stored its
    // first page (with items, or ending the list) or given up.
    bool loaded(WebPage& page)
    {
        return runQueueUntil(queue, [&] {
            for (const auto& feed : page.feeds())
                if (feed->items().empty() && feed->knownEnd() == INT_MAX)
                    return false;
            return true;
        });
    }

    boost::shared_ptr<DomNode> element(WebPage& page, const wchar_t* tag, size_t index)
    {
        const auto found = page.document()->getElementsByTagName(tag);
        return index < found.size() ? found[index] : boost::shared_ptr<DomNode>();
    }

    ManualThreadQueue queue;
    TestClock clock;
    FeedServer server;
    Delegate delegate;
    std::vector<std::unique_ptr<WebPage>> pages;
};

TEST_P(RssPageHandlerTest, DiscoversEachAnnouncedFeedOnce)
{
    WebPage& page = open("discovery.html");
    // The same feed twice, an Atom feed, an XML file; no local file, no
    // stylesheet.
    ASSERT_EQ(page.feeds().size(), 3u);
    EXPECT_EQ(page.feeds()[0]->url(), server.wurl("/feeds/harbour.xml"));
    EXPECT_EQ(page.feeds()[1]->url(), server.wurl("/feeds/mountains.xml"));
    EXPECT_EQ(page.feeds()[2]->url(), server.wurl("/feeds/settings.xml"));
    EXPECT_EQ(rssHandler()->feedLinks().size(), 3u);
    // Not supported before a feed delivers items.
    EXPECT_FALSE(page.isSupported());
    EXPECT_FALSE(page.feedForPage());

    ASSERT_TRUE(loaded(page));
    EXPECT_TRUE(page.isSupported());
    EXPECT_EQ(server.requests("/feeds/harbour.xml"), 1);
    EXPECT_EQ(page.feeds()[0]->items().size(), 6u);
    EXPECT_EQ(page.feeds()[1]->items().size(), 2u);
    EXPECT_TRUE(page.feeds()[2]->items().empty());
    // The handler keeps the feeds until the page closes.
    EXPECT_EQ(rssHandler()->feedLinks().size(), 3u);
    // The toolbar gets the first link's feed.
    EXPECT_EQ(page.feedForPage(), page.feeds()[0]);

    // A second document of the same page loads nothing again.
    page.setDocument(document("discovery.html"));
    EXPECT_EQ(page.feeds().size(), 3u);
    EXPECT_EQ(rssHandler()->feedLinks().size(), 3u);
    page.close();
    EXPECT_TRUE(rssHandler()->feedLinks().empty());
}

TEST_P(RssPageHandlerTest, AnXmlFileThatIsNotAFeedLeavesThePageUnsupported)
{
    WebPage& page = open("not-a-feed-link.html");
    ASSERT_EQ(page.feeds().size(), 1u);
    ASSERT_TRUE(loaded(page));
    EXPECT_FALSE(page.isSupported());
    EXPECT_FALSE(page.feedForPage());
}

TEST_P(RssPageHandlerTest, HoveredImagesMapToTheirItems)
{
    WebPage& page = open("discovery.html");
    ASSERT_TRUE(loaded(page));
    const boost::shared_ptr<ContentFeed> harbour = page.feeds()[0];

    const struct {
        size_t image;
        const wchar_t* id;
    } cases[] = {
        {0, L"quay-1"}, // the link is the item's web link, written relatively
        {1, L"ferry-2"}, // the source is its thumbnail, percent-encoded
        {2, L""},        // the source is a full-size URL: the item without id
        {3, nullptr},    // nothing known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const auto image = element(page, L"img", c.image);
        ASSERT_TRUE(image);
        EXPECT_EQ(page.canHandleElement(image), c.id != nullptr);
        boost::shared_ptr<ContentFeed> feed;
        boost::shared_ptr<ContentItem> item;
        EXPECT_EQ(page.createFeedForElement(image, feed, item), c.id != nullptr);
        if (c.id) {
            EXPECT_EQ(feed, harbour);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->getString(L"id"), c.id);
        }
    }
    // A link that is not an image is not offered, though it is indexed.
    EXPECT_FALSE(page.canHandleElement(page.document()->getElementById(L"text-link")));
}

TEST_P(RssPageHandlerTest, MarkupLinksNameTheFeedOfTheItemMarkup)
{
    WebPage& page = open("markup.html");
    // Supported at once; the markup link with an id is not loaded.
    EXPECT_TRUE(page.isSupported());
    ASSERT_EQ(page.feeds().size(), 1u);
    EXPECT_EQ(page.feeds()[0]->url(), server.wurl("/feeds/mountains.xml"));
    RssPageHandler::RssContext* context = rssHandler()->context(page);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->markupFeedUrl, server.wurl("/feeds/harbour.xml"));
    EXPECT_EQ(context->feedUrlById.at(L"gallery"), server.wurl("/feeds/harbour.xml"));

    // Before the Atom feed has items the toolbar gets a new feed of the
    // markup link, neither added to the page nor loaded.
    const boost::shared_ptr<ContentFeed> toolbar = page.feedForPage();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->url(), server.wurl("/feeds/harbour.xml"));
    EXPECT_EQ(page.feeds().size(), 1u);

    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(server.requests("/feeds/harbour.xml"), 0);

    // A span naming the markup feed: a new feed that selects the item once
    // loaded, and no item yet.
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> item;
    ASSERT_TRUE(page.createFeedForElement(element(page, L"img", 0), feed, item));
    EXPECT_FALSE(item);
    const auto* markupFeed = dynamic_cast<RssContentFeed*>(feed.get());
    ASSERT_TRUE(markupFeed);
    EXPECT_EQ(markupFeed->url(), server.wurl("/feeds/harbour.xml"));
    EXPECT_EQ(markupFeed->startKey(), L"uid");
    EXPECT_EQ(markupFeed->startValue(), L"boats-7");
    EXPECT_EQ(page.feeds().size(), 1u);

    // A span naming a discovered feed: its indexed item.
    ASSERT_TRUE(page.createFeedForElement(element(page, L"img", 1), feed, item));
    EXPECT_EQ(feed, page.feeds()[0]);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getString(L"title"), L"Ridge");

    // A span that does not read is passed over; one that names nothing ends
    // the search.
    EXPECT_FALSE(page.canHandleElement(element(page, L"img", 2)));
    EXPECT_FALSE(page.canHandleElement(element(page, L"img", 3)));
}

TEST_P(RssPageHandlerTest, AMarkupLinkWithoutIdIsAlsoLoadedAndIndexed)
{
    WebPage& page = open("markup-without-id.html");
    EXPECT_TRUE(page.isSupported());
    ASSERT_EQ(page.feeds().size(), 1u);
    ASSERT_TRUE(loaded(page));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> item;
    ASSERT_TRUE(page.createFeedForElement(element(page, L"img", 0), feed, item));
    EXPECT_EQ(feed, page.feeds()[0]);
    EXPECT_EQ(item->getString(L"id"), L"quay-1");
    // Indexed under the feed's alternate link, as the link has no id.
    RssPageHandler::RssContext* context = rssHandler()->context(page);
    ItemIndex::FeedPtr found;
    ItemIndex::ItemPtr foundItem;
    EXPECT_TRUE(context->itemIndex.find(server.wurl("/harbour/"), L"uid", L"quay-1", found, foundItem));
}

TEST_P(RssPageHandlerTest, APageClosedBeforeItsFeedsArriveIndexesNothing)
{
    WebPage& page = open("discovery.html");
    EXPECT_EQ(rssHandler()->feedLinks().size(), 3u);
    const std::vector<boost::shared_ptr<ContentFeed>> feeds = page.feeds();
    page.close();
    EXPECT_TRUE(rssHandler()->feedLinks().empty());
    EXPECT_TRUE(page.feeds().empty());
    // The feeds finish on their own and tell nobody.
    ASSERT_TRUE(runQueueUntil(queue, [&] { return !feeds[0]->items().empty(); }));
    EXPECT_FALSE(page.isSupported());
    EXPECT_FALSE(page.canHandleElement(element(page, L"img", 0)));
}

TEST_P(RssPageHandlerTest, APageWithoutLinkElementsHasNoContext)
{
    WebPage& page = open("no-links.html");
    EXPECT_FALSE(rssHandler()->context(page));
    EXPECT_TRUE(page.feeds().empty());
    EXPECT_FALSE(page.canHandleElement(element(page, L"img", 0)));
    EXPECT_FALSE(page.feedForPage());
}

INSTANTIATE_TEST_SUITE_P(Pages, RssPageHandlerTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });
