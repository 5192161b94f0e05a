// test-labels: feeds-syndication
#include "feeds/HalvoranQuickContentFeed.h"

#include "feeds/ContentItem.h"
#include "platform/ie/CXmlDomDocument.h"
#include "render/BitmapManager.h"
#include "render/BitmapSlice.h"
#include "support/FakeDom.h"
#include "support/FakeLoadingFeed.h"
#include "support/FeedFixtures.h"
#include "support/PlatformTesting.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kPage = L"http://www.example.com/gallery/index.html";
const std::wstring kQuick = L"http://www.example.com/gallery/quick.xml";

// The real feed with its loading replaced: requests go to the FakeLoaders of the fixture, where a
// test answers them by hand.
typedef FakeLoadingFeed<HalvoranQuickContentFeed> TestQuickFeed;

boost::shared_ptr<DomDocument> parseXml(const std::string& xml)
{
    return CXmlDomDocument::parse(std::vector<char>(xml.begin(), xml.end()));
}

// A page of images: two in one link, one in another, one outside any link,
// one that does not match the pattern.
boost::shared_ptr<FakeDocument> galleryPage()
{
    auto doc = FakeDocument::make();
    auto body = doc->root()->add(L"body");
    auto first = body->add(L"a", {{L"href", L"photos/one.html"}});
    first->add(L"img", {{L"src", L"t/one-small.jpg"}});
    // The span puts the second image deeper in the link, so the link has to be looked for among
    // all ancestors and not just in the direct parent. The "%20" in its address is expected back
    // as a space.
    auto span = first->add(L"span");
    span->add(L"img", {{L"src", L"t/one%20b-small.jpg"}});
    // An upper-case tag name, to check that links are recognised in either case. Both addresses
    // are absolute and on other hosts, so they must come through unchanged by the page's address.
    body->add(L"A", {{L"href", L"http://other.example.com/two.html"}})
        ->add(L"img", {{L"src", L"http://cdn.example.com/two-small.jpg"}});
    body->add(L"div")->add(L"img", {{L"src", L"t/three-small.jpg"}});
    body->add(L"img", {{L"src", L"t/logo.png"}});
    return doc;
}

} // namespace

class QuickFeedTest : public ::testing::Test {
protected:
    // The atlas of the feed's icon lies in the build's output folder.
    QuickFeedTest() { BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR)); }
    // The order matters: the feed stops loading and is released first, then the queue runs
    // whatever was already posted, and only then may the check demand that no loader is left
    // alive.
    ~QuickFeedTest() override
    {
        if (feed)
            feed->stopLoading();
        feed.reset();
        queue.runUntilIdle();
        EXPECT_TRUE(loaders.live.empty());
    }

    // Takes a feed through one whole load. Calling it again in the same test replaces the previous
    // feed. The quick document's address is a parameter because a local one is treated differently
    // from one on the web.
    void load(const boost::shared_ptr<FakeDocument>& page, const std::wstring& pageUrl,
              const boost::shared_ptr<DomDocument>& quick, const std::wstring& quickUrl = kQuick)
    {
        feed = boost::make_shared<TestQuickFeed>(loaders, quickUrl, page->getElementsByTagName(L"img"), pageUrl);
        // Asking for the first item is what makes the feed request its document; constructing it
        // is not enough. The loader made by this call is the one answered below.
        feed->ensureRange(IndexRange(0, 1));
        ASSERT_TRUE(loaders.last());
        // The quick document is XML, so it must not be requested as a page.
        EXPECT_FALSE(loaders.last()->parseAsHtml());
        loaders.last()->succeed(quick);
        queue.runUntilIdle();
    }

    ManualThreadQueue queue;
    TestClock clock;
    // Declared before the feed, which is constructed with it: members are destroyed in reverse
    // order, so the loaders outlive the feed.
    FakeLoaders loaders;
    boost::shared_ptr<TestQuickFeed> feed;
};

TEST_F(QuickFeedTest, CollectsThePageImagesWithTheirLinks)
{
    auto page = galleryPage();
    // Constructed directly and never loaded, so this shows what is gathered from the page alone.
    // The pattern is not known yet, which is why the logo is still listed. The two lists run in
    // parallel: entry i of the links belongs to image i, and an image outside any link has an
    // empty string there.
    HalvoranQuickContentFeed quick(kQuick, page->getElementsByTagName(L"img"), kPage);
    EXPECT_EQ(quick.imageSrcs(), (std::vector<std::wstring>{
                                     L"http://www.example.com/gallery/t/one-small.jpg",
                                     L"http://www.example.com/gallery/t/one b-small.jpg",
                                     L"http://cdn.example.com/two-small.jpg",
                                     L"http://www.example.com/gallery/t/three-small.jpg",
                                     L"http://www.example.com/gallery/t/logo.png",
                                 }));
    EXPECT_EQ(quick.imageLinks(), (std::vector<std::wstring>{
                                      L"http://www.example.com/gallery/photos/one.html",
                                      L"http://www.example.com/gallery/photos/one.html",
                                      L"http://other.example.com/two.html",
                                      L"",
                                      L"",
                                  }));
}

TEST_F(QuickFeedTest, MakesOneItemPerMatchingImageInOnePage)
{
    load(galleryPage(), kPage, xmlFixture("feeds/quick-small-large.xml"));
    // Five images are on the page, but "logo.png" does not match the pattern and leaves no item
    // and no gap.
    ASSERT_EQ(feed->items().size(), 4u);
    // One expectation is reused for the four items. Only the fields that differ are assigned
    // again, so the MIME type and content source set here hold for all of them.
    ExpectedItem want;
    want.id = want.weblink = L"http://www.example.com/gallery/photos/one.html";
    want.mimeType = L"image";
    want.contentSource = 32;
    want.thumbnailUrls = {L"http://www.example.com/gallery/t/one-small.jpg"};
    want.hiResContentUrls = {L"http://www.example.com/gallery/t/one-large.jpg"};
    expectItem(*feed->items()[0], want);
    // Two images in one link share the id.
    want.thumbnailUrls = {L"http://www.example.com/gallery/t/one b-small.jpg"};
    want.hiResContentUrls = {L"http://www.example.com/gallery/t/one b-large.jpg"};
    expectItem(*feed->items()[1], want);
    want.id = want.weblink = L"http://other.example.com/two.html";
    want.thumbnailUrls = {L"http://cdn.example.com/two-small.jpg"};
    want.hiResContentUrls = {L"http://cdn.example.com/two-large.jpg"};
    expectItem(*feed->items()[2], want);
    // Outside any link: empty link and id.
    want.id = want.weblink = L"";
    want.thumbnailUrls = {L"http://www.example.com/gallery/t/three-small.jpg"};
    want.hiResContentUrls = {L"http://www.example.com/gallery/t/three-large.jpg"};
    expectItem(*feed->items()[3], want);
    EXPECT_FALSE(feed->items()[3]->hasString(L"title"));

    // The icon is checked to exist before it is compared, since two null bitmaps would also be
    // equal.
    EXPECT_TRUE(feed->icon().bitmap);
    EXPECT_EQ(feed->icon().bitmap, getUiPart("site.rss").bitmap);
    // One document, no page links: both ends are known.
    EXPECT_EQ(feed->knownFirst(), 0);
    EXPECT_EQ(feed->knownEnd(), 4);
    // A single loader was made, so the feed did not ask for a further document.
    EXPECT_EQ(loaders.made.size(), 1u);
}

TEST_F(QuickFeedTest, FeedsWithoutImagesOrWithAnotherDocumentYieldNothing)
{
    load(FakeDocument::make(), kPage, xmlFixture("feeds/quick-small-large.xml"));
    EXPECT_TRUE(feed->items().empty());
    // The end is known to be 0, which tells an empty feed that has finished from one still
    // loading.
    EXPECT_EQ(feed->knownEnd(), 0);

    // The pattern "(.*)" would match each image of the page, so the empty result comes from the
    // version 1.1, which is refused.
    load(galleryPage(), kPage, parseXml("<halvoran-quick version='1.1'><src>(.*)</src><dst>{1}</dst></halvoran-quick>"));
    EXPECT_TRUE(feed->items().empty());
}

TEST_F(QuickFeedTest, AHostilePatternIsAnsweredForEveryImage)
{
    // Image URLs that would make a backtracking engine run without end: the
    // pattern answers each, and the image it matches becomes an item.
    auto page = FakeDocument::make();
    auto body = page->root()->add(L"body");
    // The one address that matches stands first, and the fifty long ones after it must be answered
    // without adding items.
    body->add(L"img", {{L"src", L"http://h/ok-small.jpg"}});
    for (int i = 0; i < 50; ++i)
        body->add(L"img", {{L"src", L"http://h/" + std::wstring(1900, L'a')}});
    load(page, kPage, xmlFixture("feeds/quick-hostile.xml"));
    ASSERT_EQ(feed->items().size(), 1u);
    EXPECT_EQ(feed->items()[0]->getStringList(L"hiResContentUrls"),
              std::vector<std::wstring>{L"http://h/ok-large.jpg"});
}

TEST_F(QuickFeedTest, RemoteDocumentsNameNoLocalFiles)
{
    auto page = FakeDocument::make();
    auto body = page->root()->add(L"body");
    body->add(L"img", {{L"src", L"file:///home/user/secret-small.jpg"}});
    body->add(L"img", {{L"src", L"http://h/p-small.jpg"}});
    // The template turns a web image into a local file.
    load(page, kPage, parseXml("<halvoran-quick version='1.0'><src>http://h/(.*)-small\\.jpg</src>"
                               "<dst>file:///home/user/{1}.jpg</dst></halvoran-quick>"));
    EXPECT_TRUE(feed->items().empty());

    // A local page with a local document keeps them.
    const std::wstring localPage = L"file:///home/user/gallery/index.html";
    auto local = FakeDocument::make();
    local->root()->add(L"img", {{L"src", L"p-small.jpg"}});
    // Here both the page and the quick document have file addresses. "p-small.jpg" is first
    // resolved against the page's folder and then rewritten to "p-large.jpg" in the same folder.
    load(local, localPage, xmlFixture("feeds/quick-small-large.xml"), L"file:///home/user/gallery/quick.xml");
    ASSERT_EQ(feed->items().size(), 1u);
    EXPECT_EQ(feed->items()[0]->getStringList(L"hiResContentUrls"),
              std::vector<std::wstring>{L"file:///home/user/gallery/p-large.jpg"});
}
