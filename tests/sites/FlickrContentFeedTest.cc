// test-labels: sites-core
// The photo site's result, set and member pages as the site serves them
// (parsed HTML), read item by item; the image stem and the element tests.
#include "sites/FlickrContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "platform/win/DomDocumentWin.h"
#include "sites/FlickrPageHandler.h"
#include "sites/FlickrSiteData.h"
#include "support/FakeDom.h"
#include "support/SiteFixtures.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Has no slash at the end, so each path appended to it starts with one.
const std::wstring kPages = std::wstring(L"http://") + FlickrSiteData::mainHost;

// Gives scheme and host without a closing slash. imageServer(1) + "/11/1001_a1b2c3" is then a
// complete stem, to which a size suffix and the extension are added.
std::wstring imageServer(int farm)
{
    return L"http://farm" + std::to_wstring(farm) + L"." + FlickrSiteData::staticImageHostFragment;
}

// A photo item as the feed builds it from its stem.
ExpectedItem photo(const std::wstring& stem, const std::wstring& title, const std::wstring& weblink)
{
    // The id is the stem itself, so an item can be looked up again from the source address of its
    // image once suffix and extension are cut off.
    ExpectedItem item;
    item.id = stem;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {stem + L"_m.jpg", stem + L"_t.jpg", stem + L"_s.jpg"};
    // The candidates run from the large size down. For a stem X they are X_b.jpg, X_o.jpg, X.jpg
    // without suffix, and last X_m.jpg, which is also the first thumbnail, so a photo without
    // larger sizes can still be shown.
    item.hiResContentUrls = {stem + L"_b.jpg", stem + L"_o.jpg", stem + L".jpg", stem + L"_m.jpg"};
    item.contentSource = ContentSourceFlickr;
    return item;
}

struct Parsed {
    bool ok = false;
    std::wstring previousUrl;
    std::wstring nextUrl;
    std::vector<ContentFeed::ItemPtr> items;
};

// Runs a stored page through the HTML parser and a fresh feed, and hands back what parsePage wrote
// to its output arguments. The check on the document does not stop the function when it fails,
// because the ASSERT macros cannot be used in a function that returns a value.
Parsed parse(const std::string& fixture, const std::wstring& pageUrl)
{
    const std::string html = siteFixture("sites/flickr/" + fixture);
    const boost::shared_ptr<DomDocument> document = DomDocumentWin::parse(std::vector<char>(html.begin(), html.end()));
    EXPECT_TRUE(document);
    auto feed = boost::make_shared<FlickrContentFeed>(pageUrl);
    Parsed parsed;
    parsed.ok = feed->parsePage(document, pageUrl, parsed.previousUrl, parsed.nextUrl, parsed.items);
    // The owner of the items is compared here because the feed is local to this function and is
    // not part of the result.
    for (const auto& item : parsed.items)
        EXPECT_EQ(feed, item->feed());
    return parsed;
}

} // namespace

TEST(FlickrContentFeed, MemberPageGivesItsPhotosButNoSetsIconsOrVideos)
{
    const Parsed page = parse("member.html", kPages + L"/photos/ana/");
    EXPECT_TRUE(page.ok);
    // Stops the test on a wrong count, since the lines below index the list directly and would
    // read past its end.
    ASSERT_EQ(4u, page.items.size());
    expectItem(*page.items[0], photo(imageServer(1) + L"/11/1001_a1b2c3", L"Harbour at dawn", kPages + L"/photos/ana/1001/"));
    // Without size suffix, and with a query after the extension.
    expectItem(*page.items[1], photo(imageServer(2) + L"/12/1002_d4e5f6", L"Lighthouse", kPages + L"/photos/ana/1002/"));
    expectItem(*page.items[2], photo(imageServer(3) + L"/13/1003_a7b8c9", L"Gulls & boats", kPages + L"/photos/ana/1003/"));
    // No "alt": no title. The capital extension (1004) and the video (3001)
    // gave nothing.
    expectItem(*page.items[3], photo(imageServer(5) + L"/15/1005_9a9a9a", L"", kPages + L"/photos/ana/1005/"));
    // Only the exactly written class counts.
    EXPECT_EQ(kPages + L"/photos/ana/page2/", page.nextUrl);
    // The string starts out empty and stays so when the page has no matching link. Empty therefore
    // means that there is no page before this one.
    EXPECT_EQ(L"", page.previousUrl);
}

TEST(FlickrContentFeed, ResultPageTakesBothPagingLinksTheLastOneWinning)
{
    // The address is that of page 2, so the expected links are its neighbours 1 and 3, each
    // absolute and with the search words kept in the query.
    const Parsed page = parse("results.html", kPages + L"/search/?q=harbour&page=2");
    EXPECT_TRUE(page.ok);
    ASSERT_EQ(3u, page.items.size());
    expectItem(*page.items[0], photo(imageServer(7) + L"/21/4101_aa11bb", L"Old harbour", kPages + L"/photos/carla/4101/"));
    expectItem(*page.items[1], photo(imageServer(8) + L"/22/4102_cc22dd", L"Harbour lights", kPages + L"/photos/dev/4102/"));
    // The caption is the attribute as written.
    expectItem(*page.items[2], photo(imageServer(9) + L"/23/4104_1a2b3c", L"Harbour%20wall", kPages + L"/photos/eli/4104/"));
    EXPECT_EQ(kPages + L"/search/?q=harbour&page=1", page.previousUrl);
    EXPECT_EQ(kPages + L"/search/?q=harbour&page=3", page.nextUrl);
}

TEST(FlickrContentFeed, SetPageLinksItsPhotosOutsideTheSetPath)
{
    // The photos of a set link to ".../in/set-7201/", which is not the "/sets/" path of the set's
    // own page. They count as photos, while an image linked to "/photos/ana/SETS/7201/" is a set
    // thumbnail in ElementTests.
    const Parsed page = parse("set.html", kPages + L"/photos/ana/sets/7201/");
    ASSERT_EQ(3u, page.items.size());
    expectItem(*page.items[0], photo(imageServer(1) + L"/16/2001_5e5e5e", L"Cliffs",
                                     kPages + L"/photos/ana/2001/in/set-7201/"));
    expectItem(*page.items[1], photo(imageServer(1) + L"/16/2002_6f6f6f", L"Dunes",
                                     kPages + L"/photos/ana/2002/in/set-7201/"));
    expectItem(*page.items[2], photo(imageServer(1) + L"/16/2003_7a7a7a", L"Tide pools",
                                     kPages + L"/photos/ana/2003/in/set-7201/"));
    // The next page lies below the set's own address, unlike the photo links above.
    EXPECT_EQ(kPages + L"/photos/ana/sets/7201/page2/", page.nextUrl);
    EXPECT_EQ(L"", page.previousUrl);
}

TEST(FlickrContentFeed, PagingLinksResolveAgainstTheSiteRootAndAnEmptyPageStillParses)
{
    auto document = FakeDocument::make();
    auto body = document->root()->add(L"body");
    body->add(L"a", {{L"class", L"Next"}, {L"href", L"page3.html"}});
    body->add(L"a", {{L"class", L"Prev"}, {L"href", L"http://elsewhere.example/p1"}});
    // The page lies two folders deep so that the two ways to resolve a relative link differ:
    // "page3.html" becomes "/page3.html" under the site root, not "/deep/folder/page3.html".
    const std::wstring pageUrl = kPages + L"/deep/folder/page2.html";
    auto feed = boost::make_shared<FlickrContentFeed>(pageUrl);
    std::wstring previous, next;
    std::vector<ContentFeed::ItemPtr> items;
    // The return value is true even though no item is found, so callers have to look at the list
    // to learn whether the page had photos.
    EXPECT_TRUE(feed->parsePage(document, pageUrl, previous, next, items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(kPages + L"/page3.html", next);
    // An absolute link is passed on unchanged, even when it leads to another host.
    EXPECT_EQ(L"http://elsewhere.example/p1", previous);
}

TEST(FlickrContentFeed, ImageStems)
{
    const std::wstring host = imageServer(1);
    // Only the one-letter size suffix and the extension are cut. In "1001_a1b2c3_m.jpg" the "_m"
    // goes but "_a1b2c3" stays, as it belongs to the stem, and "1001_a1b2c3.jpg" gives the same
    // stem.
    const struct {
        std::wstring src;
        bool found;
        std::wstring stem;
    } cases[] = {
        {host + L"/11/1001_a1b2c3_m.jpg", true, host + L"/11/1001_a1b2c3"},
        {host + L"/11/1001_a1b2c3.jpg", true, host + L"/11/1001_a1b2c3"},
        {host + L"/11/1001_a1b2c3_b.jpg?zz=1", true, host + L"/11/1001_a1b2c3"},
        // The extension is matched with its case.
        {host + L"/11/1001_a1b2c3_m.JPG", false, L""},
        {host + L"/11/1001_a1b2c3_m.gif", false, L""},
        // The dot before the extension stands for any character.
        {host + L"/11/1001-jpg", true, host + L"/11/1001"},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.src));
        auto document = FakeDocument::make();
        auto image = document->root()->add(L"IMG", {{L"src", c.src}});
        // Fresh for each case, so the rows without a match also check that nothing is written to
        // it.
        std::wstring stem;
        EXPECT_EQ(c.found, flickrImageStem(PageElement(image, kPages + L"/"), stem));
        EXPECT_EQ(c.stem, stem);
    }
}

TEST(FlickrContentFeed, ElementTests)
{
    const std::wstring image = imageServer(3) + L"/13/1003_a7b8c9_m.jpg";
    // Same host and extension as the photo, so only the folder in the path tells the two apart.
    // Its capitals check that the folder is matched without regard to case.
    const std::wstring icon = imageServer(3) + L"/BuddyIcons/99.jpg";
    // At most one of the three flags is set in a row. An icon linked to a set has none: it is
    // neither a set thumbnail nor a member icon.
    const struct {
        const char* what;
        std::wstring tag;
        std::wstring src;
        std::wstring href;
        bool photo, set, buddy;
    } cases[] = {
        {"photo", L"IMG", image, L"/photos/ana/1003/", true, false, false},
        {"photo without link", L"img", image, L"", true, false, false},
        {"set", L"IMG", image, L"/photos/ana/SETS/7201/", false, true, false},
        {"member icon", L"IMG", icon, L"/photos/ana/", false, false, true},
        {"member icon linked to a set", L"IMG", icon, L"/photos/ana/sets/7201/", false, false, false},
        {"image of another host", L"IMG", L"http://images.example/13/1003_a7b8c9_m.jpg", L"/x/", false, false, false},
        {"not an image", L"INPUT", image, L"/photos/ana/1003/", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = FakeDocument::make();
        boost::shared_ptr<FakeNode> parent = document->root();
        // An empty href leaves the image directly under the root, which gives the case of a photo
        // without an enclosing link.
        if (!c.href.empty())
            parent = parent->add(L"A", {{L"href", c.href}});
        auto element = parent->add(c.tag, {{L"src", c.src}});
        const PageElement pageElement(element, kPages + L"/photos/ana/");
        EXPECT_EQ(c.photo, isFlickrPhotoThumbnail(pageElement));
        EXPECT_EQ(c.set, isFlickrSetThumbnail(pageElement));
        EXPECT_EQ(c.buddy, isFlickrBuddyIcon(pageElement));
        // No row has a play mark near its image, so the video test has to be false throughout.
        EXPECT_FALSE(isFlickrVideoThumbnail(pageElement));
    }
}

TEST(FlickrContentFeed, VideoThumbnailsAreKnownByTheirPlayMarkBesideTheirLink)
{
    const std::wstring image = imageServer(4) + L"/14/3001_c3c3c3_m.jpg";
    // The play mark in a sibling link, in the photo's own link, or in a
    // sibling that is no link (which does not count).
    const struct {
        const char* what;
        bool markInSiblingLink;
        bool markInOwnLink;
        bool markInSpan;
        bool video;
    } cases[] = {
        {"sibling link", true, false, false, true},
        {"own link", false, true, false, true},
        {"sibling span", false, false, true, false},
        {"no mark", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = FakeDocument::make();
        auto box = document->root()->add(L"DIV");
        // Puts a text node before the links, so that a walk over the siblings also meets a node
        // that is not an element.
        box->addText(L"clip: ");
        auto link = box->add(L"A", {{L"href", L"/photos/ana/3001/"}});
        auto element = link->add(L"IMG", {{L"src", image}});
        // The capitals in the file name check that the mark is found whatever its case.
        const FakeNode::Attributes mark = {{L"src", L"/images/Video_Play.gif"}};
        if (c.markInOwnLink)
            link->add(L"IMG", mark);
        if (c.markInSiblingLink)
            box->add(L"A", {{L"href", L"/photos/ana/3001/"}})->add(L"IMG", mark);
        if (c.markInSpan)
            box->add(L"SPAN")->add(L"IMG", mark);
        const PageElement pageElement(element, kPages + L"/photos/ana/");
        EXPECT_EQ(c.video, isFlickrVideoThumbnail(pageElement));
        // The image has a photo's host and stem in each row, so the mark alone decides: what
        // counts as a video no longer counts as a photo.
        EXPECT_EQ(!c.video, isFlickrPhotoThumbnail(pageElement));
    }
}

TEST(FlickrContentFeed, TheHistoryRebuildsItFromItsUrl)
{
    const std::wstring url = kPages + L"/photos/ana/sets/7201/";
    // The source constant selects the class of the feed and the address is all it needs. The feed
    // comes back without items, as nothing has been read yet.
    const boost::shared_ptr<ContentFeed> feed = ContentFeedState(ContentSourceFlickr, url, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<FlickrContentFeed>(feed));
    EXPECT_EQ(url, feed->url());
    EXPECT_TRUE(feed->items().empty());
}
