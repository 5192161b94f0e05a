// test-labels: feeds-syndication platform-browser threads
// Quick-view documents announced by a page turn its images into a feed, on
// pages parsed from downloads and on pages as a browser tab shows them.
#include "feeds/HalvoranQuickPageHandler.h"

#include "core/utils/DomDocument.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/HalvoranQuickContentFeed.h"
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

HalvoranQuickPageHandler* quickHandler()
{
    return static_cast<HalvoranQuickPageHandler*>(WebPageHandler::registry()[WebPageHandler::HalvoranQuickPlace]);
}

} // namespace

class QuickPageHandlerTest : public ::testing::TestWithParam<PageKind> {
protected:
    QuickPageHandlerTest() : server(std::map<std::string, std::string>{{"/feeds/quick-small-large.xml", "feeds/quick-small-large.xml"}}) {}

    ~QuickPageHandlerTest() override
    {
        if (page)
            page->close();
        page.reset();
        EXPECT_TRUE(finishOutsideWork(queue));
    }

    void open(const std::string& name)
    {
        if (page)
            page->close();
        page.reset(new WebPage(server.wurl("/pages/" + name), nullptr));
        page->setDocument(pageDocument(GetParam(), fixtureText("feeds/pages/" + name)));
    }

    boost::shared_ptr<DomNode> image(size_t index)
    {
        return page->document()->getElementsByTagName(L"img").at(index);
    }

    ManualThreadQueue queue;
    TestClock clock;
    FeedServer server;
    std::unique_ptr<WebPage> page;
};

TEST_P(QuickPageHandlerTest, TurnsThePageImagesIntoAFeedAndMapsThemBack)
{
    open("quick.html");
    // Two links of the same document make one feed; the local one none.
    ASSERT_EQ(page->feeds().size(), 1u);
    const boost::shared_ptr<ContentFeed> feed = page->feeds()[0];
    EXPECT_EQ(feed->url(), server.wurl("/feeds/quick-small-large.xml"));
    EXPECT_EQ(feed->source(), ContentSourceHalvoranQuick);
    EXPECT_FALSE(page->isSupported());
    EXPECT_FALSE(page->feedForPage());

    ASSERT_TRUE(runQueueUntil(queue, [&] { return feed->knownEnd() != INT_MAX; }));
    EXPECT_EQ(server.requests("/feeds/quick-small-large.xml"), 1);
    EXPECT_TRUE(page->isSupported());
    ASSERT_EQ(feed->items().size(), 3u);
    EXPECT_EQ(feed->items()[2]->getStringList(L"hiResContentUrls"),
              std::vector<std::wstring>{server.wurl("/t/two x-large.jpg")});
    EXPECT_EQ(page->feedForPage(), feed);
    // Kept until the page closes.
    EXPECT_EQ(quickHandler()->feedLinks().size(), 1u);

    const struct {
        size_t image;
        size_t item; // 3: none
    } cases[] = {
        {0, 0}, // by its link: the first item of that link
        {1, 0}, // the same link
        {2, 2}, // outside any link: by its source
        {3, 3}, // not rewritten by the document
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(page->canHandleElement(image(c.image)), c.item < 3);
        boost::shared_ptr<ContentFeed> mapped;
        boost::shared_ptr<ContentItem> item;
        if (c.item < 3) {
            ASSERT_TRUE(page->createFeedForElement(image(c.image), mapped, item));
            EXPECT_EQ(mapped, feed);
            EXPECT_EQ(item, feed->items()[c.item]);
        }
    }
    // Indexed under the announcing link's id.
    ItemIndex::FeedPtr found;
    ItemIndex::ItemPtr item;
    EXPECT_TRUE(quickHandler()->context(*page)->itemIndex.find(L"quick", L"uid", server.wurl("/photos/one.html"),
                                                               found, item));
}

TEST_P(QuickPageHandlerTest, APageWithoutQuickViewLinksMakesNoFeed)
{
    open("not-a-feed-link.html");
    ASSERT_TRUE(quickHandler()->context(*page));
    for (const auto& feed : page->feeds())
        EXPECT_FALSE(dynamic_cast<HalvoranQuickContentFeed*>(feed.get()));
    EXPECT_TRUE(quickHandler()->feedLinks().empty());
    EXPECT_FALSE(page->feedForPage());
    open("no-links.html");
    EXPECT_FALSE(quickHandler()->context(*page));
}

INSTANTIATE_TEST_SUITE_P(Pages, QuickPageHandlerTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });
