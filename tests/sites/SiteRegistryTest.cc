// test-labels: sites-core
// The registry's places of the site adapters, the order in which handlers
// are asked, and the anchor-link finders of result pages.
#include "feeds/WebPageHandler.h"

#include "feeds/ContentFeed.h"
#include "feeds/HalvoranQuickPageHandler.h"
#include "feeds/PageElement.h"
#include "feeds/RssPageHandler.h"
#include "feeds/WebPage.h"
#include "sites/AnchorLinkFinder.h"
#include "sites/AolImagesPageHandler.h"
#include "sites/AskImagesPageHandler.h"
#include "sites/BeboPageHandler.h"
#include "sites/DeviantArtPageHandler.h"
#include "sites/FacebookPageHandler.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrPageHandler.h"
#include "sites/FlickrSiteData.h"
#include "sites/FriendsterPageHandler.h"
#include "sites/GoogleImagesPageHandler.h"
#include "sites/Hi5PageHandler.h"
#include "sites/KodakPageHandler.h"
#include "sites/LiveSearchImagesPageHandler.h"
#include "sites/LocalFilePageHandler.h"
#include "sites/MyspacePageHandler.h"
#include "sites/PhotobucketPageHandler.h"
#include "sites/PicasaPageHandler.h"
#include "sites/YahooImagesPageHandler.h"
#include "sites/YouTubePageHandler.h"
#include "support/FakeDom.h"
#include "support/LiveTab.h"
#include "support/ScopedHandlerPlace.h"
#include "support/SiteFixtures.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Pins down which handler stands at which place of the registry, how a page picks among handlers,
// and how result pages' links are found. The registry is one vector shared by the whole process
// and indexed by the place constants. The order tests put counting handlers into a place before
// and a place after the Flickr adapter, ask a live member page about a photo, and read from the
// counters who was asked and who was told to make a feed. The link finders are checked apart from
// all this, on a small fake document.
const std::wstring kPages = std::wstring(L"http://") + FlickrSiteData::mainHost;

// A feed with nothing but a source and a URL. The tests recognise it by its pointer, so its
// content does not matter.
class PlainFeed : public ContentFeed {
public:
    explicit PlainFeed(const std::wstring& url) : ContentFeed(ContentSourceRss, url) {}
};

// Accepts every element; makes its feed only when it has one to give.
class EagerHandler : public WebPageHandler {
public:
    bool canHandleElement(WebPage&, const PageElement&) override
    {
        ++asked;
        return true;
    }
    bool createFeedForElement(WebPage&, const PageElement&, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>&) override
    {
        // Counted before the refusal below, so an attempt that yields no feed shows in the counter
        // too.
        ++creates;
        // A refusal leaves both outputs untouched, so the next handler starts with clean ones.
        if (!feedToGive)
            return false;
        // Only the feed is set. The start item stays as the caller passed it, which is why the
        // test of the winning handler expects it to be null.
        feed = feedToGive;
        return true;
    }

    // Counts the questions of canHandleElement. Creation attempts are counted apart, in `creates`,
    // so a test can tell being asked from being used.
    int asked = 0;
    int creates = 0;
    // Null by default, which makes the handler accept an element and then fail to make a feed for
    // it.
    boost::shared_ptr<ContentFeed> feedToGive;
};

} // namespace

TEST(SiteRegistry, TheBuiltHandlersHoldTheirPlacesForTheWholeProcess)
{
    const std::vector<WebPageHandler*>& first = WebPageHandler::registry();
    // A real copy of the pointers. Since both calls return the same vector, comparing the two
    // references would compare it with itself and miss a handler replaced by the second call.
    const std::vector<WebPageHandler*> copy = first;
    const std::vector<WebPageHandler*>& second = WebPageHandler::registry();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(copy, second);
    // An ASSERT, because the loop below indexes the vector without a bounds check.
    ASSERT_EQ(19u, second.size());
    // The number itself is fixed here, so a constant inserted before Flickr's place fails this
    // line even if the table moves along with it.
    EXPECT_EQ(5, WebPageHandler::FlickrPlace);

    for (int place = 0; place < WebPageHandler::PlaceCount; ++place) {
        SCOPED_TRACE(place);
        WebPageHandler* handler = second[place];
        switch (place) {
        case WebPageHandler::DeviantArtPlace:
            EXPECT_TRUE(dynamic_cast<DeviantArtPageHandler*>(handler));
            // Labels match whatever their case: mixed forms such as "deviantART", "MyspaceCDN" and
            // "WordPress" are accepted.
            EXPECT_TRUE(handler->handlesDomain(L"deviantART"));
            break;
        case WebPageHandler::FacebookPlace:
            EXPECT_TRUE(dynamic_cast<FacebookPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"facebook"));
            break;
        case WebPageHandler::KodakPlace:
            EXPECT_TRUE(dynamic_cast<KodakPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"kodakgallery"));
            break;
        case WebPageHandler::MyspacePlace:
            EXPECT_TRUE(dynamic_cast<MyspacePageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"myspace"));
            EXPECT_TRUE(handler->handlesDomain(L"MyspaceCDN"));
            break;
        case WebPageHandler::PhotobucketPlace:
            EXPECT_TRUE(dynamic_cast<PhotobucketPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"photobucket"));
            break;
        case WebPageHandler::PicasaPlace:
            EXPECT_TRUE(dynamic_cast<PicasaPageHandler*>(handler));
            // The image search handler further down accepts this label as well. The label alone
            // therefore does not choose between the two; each has to look at the page itself.
            EXPECT_TRUE(handler->handlesDomain(L"google"));
            break;
        case WebPageHandler::FlickrPlace:
            EXPECT_TRUE(dynamic_cast<FlickrPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"flickr"));
            EXPECT_TRUE(handler->handlesDomain(L"WordPress"));
            EXPECT_TRUE(handler->handlesDomain(L"flickrleech"));
            // The whole label has to match. "flick" is only the beginning of "flickr" and is
            // refused, while "flickrleech" is accepted above as a label in its own right.
            EXPECT_FALSE(handler->handlesDomain(L"flick"));
            EXPECT_FALSE(handler->handlesDomain(L""));
            break;
        case WebPageHandler::GoogleImagesPlace:
            EXPECT_TRUE(dynamic_cast<GoogleImagesPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"Google"));
            break;
        case WebPageHandler::YahooImagesPlace:
            EXPECT_TRUE(dynamic_cast<YahooImagesPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"yahoo"));
            break;
        case WebPageHandler::YouTubePlace:
            EXPECT_TRUE(dynamic_cast<YouTubePageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"youtube"));
            break;
        case WebPageHandler::RssPlace:
            EXPECT_TRUE(dynamic_cast<RssPageHandler*>(handler));
            break;
        case WebPageHandler::HalvoranQuickPlace:
            EXPECT_TRUE(dynamic_cast<HalvoranQuickPageHandler*>(handler));
            break;
        case WebPageHandler::LocalFilePlace:
            EXPECT_TRUE(dynamic_cast<LocalFilePageHandler*>(handler));
            // No site label at all, not even the empty one.
            EXPECT_FALSE(handler->handlesDomain(L""));
            break;
        case WebPageHandler::AolImagesPlace:
            EXPECT_TRUE(dynamic_cast<AolImagesPageHandler*>(handler));
            break;
        case WebPageHandler::AskImagesPlace:
            EXPECT_TRUE(dynamic_cast<AskImagesPageHandler*>(handler));
            break;
        case WebPageHandler::LiveSearchImagesPlace:
            EXPECT_TRUE(dynamic_cast<LiveSearchImagesPageHandler*>(handler));
            EXPECT_TRUE(handler->handlesDomain(L"live"));
            EXPECT_TRUE(handler->handlesDomain(L"msn"));
            break;
        case WebPageHandler::FriendsterPlace:
            EXPECT_TRUE(dynamic_cast<FriendsterPageHandler*>(handler));
            break;
        case WebPageHandler::BeboPlace:
            EXPECT_TRUE(dynamic_cast<BeboPageHandler*>(handler));
            break;
        case WebPageHandler::Hi5Place:
            EXPECT_TRUE(dynamic_cast<Hi5PageHandler*>(handler));
            break;
        // A place without a case of its own must hold null, so installing a further handler fails
        // here until a case for it is added above.
        default:
            // The adapters not built yet.
            EXPECT_EQ(nullptr, handler);
        }
    }
}

// Opens a live member page of the photo site under that site's URL, so the Flickr adapter can
// answer for its photos next to the handlers a test puts in. The page is built with no document
// and gets it in the constructor's body; the destructor closes the page while the document is
// still alive.
class SiteRegistryOrderTest : public ::testing::Test {
protected:
    SiteRegistryOrderTest()
        : document(livePageDocument(siteFixture("sites/flickr/member.html"))),
          page(kPages + L"/photos/ana/", nullptr)
    {
        page.setDocument(document);
    }
    ~SiteRegistryOrderTest() override { page.close(); }

    // Finds the photo by a part of its file name, searching the document anew on each call. A null
    // result means the fixture no longer has that image.
    boost::shared_ptr<DomNode> photo()
    {
        for (const auto& element : document->getElementsByTagName(L"img"))
            if (contains(element->getAttribute(L"src"), L"1001_a1b2c3_m.jpg"))
                return element;
        return boost::shared_ptr<DomNode>();
    }

    boost::shared_ptr<DomDocumentIE> document;
    WebPage page;
};

TEST_F(SiteRegistryOrderTest, AnEarlierHandlerThatMakesAFeedWinsOverTheSite)
{
    // Declared before the ScopedHandlerPlace objects and so destroyed after them: the registry is
    // given plain pointers, which must stay valid as long as the places are taken.
    EagerHandler earlier, later;
    earlier.feedToGive = boost::make_shared<PlainFeed>(L"http://earlier.test/");
    later.feedToGive = boost::make_shared<PlainFeed>(L"http://later.test/");
    ScopedHandlerPlace first(WebPageHandler::AolImagesPlace, &earlier);
    ScopedHandlerPlace last(WebPageHandler::FriendsterPlace, &later);

    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(photo(), feed, start));
    EXPECT_EQ(earlier.feedToGive, feed);
    EXPECT_FALSE(start);
    // Neither the foreign feed nor one from the Flickr adapter has been added to the page's own
    // list.
    EXPECT_TRUE(page.feeds().empty());
    EXPECT_EQ(0, later.asked);
}

TEST_F(SiteRegistryOrderTest, AnEarlierHandlerThatMakesNoFeedLetsTheSiteAnswerAndNoLaterOneIsAsked)
{
    // `earlier` gets no feed to give, so it accepts the photo and then returns false.
    EagerHandler earlier, later;
    later.feedToGive = boost::make_shared<PlainFeed>(L"http://later.test/");
    ScopedHandlerPlace first(WebPageHandler::AolImagesPlace, &earlier);
    ScopedHandlerPlace last(WebPageHandler::FriendsterPlace, &later);

    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(photo(), feed, start));
    // The first handler was really tried, and its false sent the page on to the next one that
    // accepts.
    EXPECT_EQ(1, earlier.creates);
    EXPECT_TRUE(boost::dynamic_pointer_cast<FlickrContentFeed>(feed));
    ASSERT_TRUE(start);
    // The photo looked up is the first one of the page, so the feed has to open at its first item.
    EXPECT_EQ(feed->firstItem(), start);
    EXPECT_EQ(0, later.asked);

    // The launch button's question stops at the first handler that accepts.
    EXPECT_TRUE(page.canHandleElement(photo()));
    // One question came from createFeedForElement and one from canHandleElement. The button can
    // therefore be offered on the word of a handler that later makes no feed.
    EXPECT_EQ(2, earlier.asked);
    EXPECT_EQ(0, later.asked);
}

TEST(AnchorLinkFinder, TheLastMatchingAnchorWins)
{
    auto document = FakeDocument::make();
    auto body = document->root()->add(L"body");
    body->add(L"a", {{L"href", L"/results?page=2"}, {L"class", L"pager"}}, L"Next");
    body->add(L"a", {{L"href", L"?page=3&sort=date"}, {L"class", L"pager next"}}, L"Next");
    body->add(L"a", {{L"href", L"older.html"}, {L"class", L"pager"}}, L"Next page");
    // A decoy that differs from the others only by case, in both class and text. Being last, it
    // would win every search that ignored case.
    body->add(L"a", {{L"href", L"other.html"}, {L"class", L"Pager"}}, L"next");
    const std::wstring pageUrl = L"http://www.example.com/search/results?page=1&sort=date#top";

    // "?" replaces the query and fragment of the page URL.
    EXPECT_EQ(L"http://www.example.com/search/results?page=3&sort=date",
              findAnchorLinkByText(document, pageUrl, L"Next"));
    // The first and third anchors have exactly this class and the later one wins. "older.html"
    // replaces the last path segment, "results", and drops the query.
    EXPECT_EQ(L"http://www.example.com/search/older.html", findAnchorLinkByClass(document, pageUrl, L"pager"));
    // The class attribute is compared as one string, so "pager next" finds the second anchor,
    // which the search for "pager" passed over.
    EXPECT_EQ(L"http://www.example.com/search/results?page=3&sort=date",
              findAnchorLinkByClass(document, pageUrl, L"pager next"));
    // Whole values, with their case.
    EXPECT_EQ(L"", findAnchorLinkByText(document, pageUrl, L"Nex"));
    EXPECT_EQ(L"", findAnchorLinkByClass(document, pageUrl, L"PAGER"));
    // "next" is one of the second anchor's two classes, but not its whole attribute, so nothing is
    // found.
    EXPECT_EQ(L"", findAnchorLinkByClass(document, pageUrl, L"next"));
    // A null document gives an empty string, the same answer as no match.
    EXPECT_EQ(L"", findAnchorLinkByText(boost::shared_ptr<DomDocument>(), pageUrl, L"Next"));
}
