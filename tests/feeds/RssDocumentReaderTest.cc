// test-labels: feeds-syndication
#include "feeds/RssDocumentReader.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "support/FakeDom.h"
#include "support/FeedFixtures.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tesvara;
using test::ExpectedItem;
using test::expectItem;

namespace {

// Reads XML fixtures with RssDocumentReader and compares the items and channel links it leaves in
// its public members. A reader is made with the address of its page, which serves to resolve
// relative links and decides whether local files may be named. read() then fills items, nextUrl,
// previousUrl, alternateLink and iconUrl, or returns false for a document that is not a feed. The
// formats come first, then the order of full-size URLs, local addresses, and documents that are
// broken, very deep or very large.
std::vector<RssDocumentReader::ItemPtr> readFixture(const std::string& name, RssDocumentReader& reader)
{
    const boost::shared_ptr<DomDocument> document = test::xmlFixture(name);
    EXPECT_TRUE(document) << name;
    EXPECT_TRUE(reader.read(document)) << name;
    return reader.items;
}

ExpectedItem expected(const std::wstring& id)
{
    // Only the id is set; what a test does not fill in keeps the default of ExpectedItem.
    ExpectedItem item;
    item.id = id;
    return item;
}

} // namespace

TEST(RssDocumentReader, ReadsRss2ItemsWithEnclosures)
{
    const std::wstring page = L"http://photos.example.com/feeds/harbour.xml";
    // The weak pointer is empty: reading needs no feed, only the page's address.
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), page);
    const auto items = readFixture("feeds/rss2-enclosures.xml", reader);

    EXPECT_EQ(reader.nextUrl, L"http://photos.example.com/feeds/page2.xml");
    EXPECT_EQ(reader.previousUrl, L"");
    EXPECT_EQ(reader.alternateLink, L"http://photos.example.com/harbour/");
    // The logo without a url attribute leaves the search open for the icon.
    EXPECT_EQ(reader.iconUrl, L"http://photos.example.com/favicon.ico");

    ASSERT_EQ(items.size(), 6u);

    ExpectedItem quay = expected(L"quay-1");
    quay.title = L"Quay at dawn";
    quay.description = L"First light on the quay.";
    quay.weblink = L"http://photos.example.com/feeds/harbour/quay.html";
    quay.mimeType = L"image";
    quay.thumbnailUrls = {L"http://photos.example.com/feeds/small/quay.jpg"};
    quay.hiResContentUrls = {L"http://photos.example.com/feeds/big/quay.jpg"};
    expectItem(*items[0], quay);

    ExpectedItem ferry = expected(L"ferry-2");
    ferry.title = L"Ferry";
    ferry.weblink = L"http://photos.example.com/ferry.html";
    ferry.mimeType = L"video/mp4";
    // Both video types among these fixtures, video/mp4 and video/x-flv, come with content type 2;
    // image items keep the default.
    ferry.contentType = 2;
    // The space is kept as it is and not escaped.
    ferry.thumbnailUrls = {L"http://photos.example.com/my ferry.jpg"};
    ferry.hiResContentUrls = {L"http://media.example.com/ferry clip.mp4"};
    expectItem(*items[1], ferry);

    // The id is the same address as the web link, unlike the short ids of the items before.
    ExpectedItem boats = expected(L"http://photos.example.com/feeds/boats.html");
    boats.title = L"Media title";
    boats.description = L"Media description";
    boats.weblink = L"http://photos.example.com/feeds/boats.html";
    boats.mimeType = L"image/jpeg";
    boats.thumbnailUrls = {L"http://photos.example.com/feeds/small/boats.jpg"};
    boats.hiResContentUrls = {L"http://photos.example.com/feeds/big/boats.jpg"};
    boats.onClickFeedUrl = L"http://photos.example.com/feeds/more/boats.xml";
    boats.roleType = 2;
    expectItem(*items[2], boats);

    // An item can end up with an empty id; it is kept in the list all the same.
    ExpectedItem gulls = expected(L"");
    gulls.description = L"Gulls";
    gulls.mimeType = L"image";
    gulls.thumbnailUrls = {L"http://photos.example.com/feeds/small/gulls.jpg"};
    gulls.hiResContentUrls = {L"http://photos.example.com/feeds/big/gulls.jpg"};
    expectItem(*items[3], gulls);
    // A missing title is left unset, which is not the same as a title set to an empty string.
    EXPECT_FALSE(items[3]->hasString(L"title"));

    // Two items may share an id. The reader keeps both, in document order, and does not merge
    // them.
    ExpectedItem twinA = expected(L"twin");
    twinA.mimeType = L"image";
    twinA.thumbnailUrls = {L"http://photos.example.com/feeds/small/twin-a.jpg"};
    twinA.hiResContentUrls = {L"http://photos.example.com/feeds/big/twin-a.jpg"};
    expectItem(*items[4], twinA);
    // Copied from the first twin, since the two differ only in their URLs.
    ExpectedItem twinB = twinA;
    twinB.thumbnailUrls = {L"http://photos.example.com/feeds/small/twin-b.jpg"};
    twinB.hiResContentUrls = {L"http://photos.example.com/feeds/big/twin-b.jpg"};
    expectItem(*items[5], twinB);
}

TEST(RssDocumentReader, ReadsAtom10Entries)
{
    const std::wstring page = L"http://feeds.example.org/mountains/2";
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), page);
    const auto items = readFixture("feeds/atom10.xml", reader);

    EXPECT_EQ(reader.previousUrl, L"http://feeds.example.org/mountains/1");
    EXPECT_EQ(reader.nextUrl, L"http://feeds.example.org/mountains/3");
    EXPECT_EQ(reader.alternateLink, L"http://www.example.org/mountains");
    EXPECT_EQ(reader.iconUrl, L"http://www.example.org/logo.png");
    ASSERT_EQ(items.size(), 2u);

    // The link element's text, not its href, is the web link: an href-only
    // link gives the page itself.
    ExpectedItem ridge = expected(L"tag:example.org,2008:ridge");
    ridge.title = L"Ridge";
    ridge.description = L"Snow on the ridge.";
    ridge.weblink = page;
    ridge.mimeType = L"image/jpeg";
    ridge.thumbnailUrls = {L"http://feeds.example.org/mountains/thumbs/ridge.jpg"};
    ridge.hiResContentUrls = {L"http://feeds.example.org/mountains/full/ridge.jpg"};
    expectItem(*items[0], ridge);

    // The id equals the web link here too, and the web link has fallen back to the page's address.
    ExpectedItem summit = expected(page);
    summit.title = L"Summit";
    summit.description = L"Clouds below the summit.";
    summit.weblink = page;
    summit.mimeType = L"image/png";
    summit.thumbnailUrls = {L"http://feeds.example.org/mountains/thumbs/summit.jpg"};
    // One entry can carry several full-size URLs; they stay in one list on the same item.
    summit.hiResContentUrls = {L"http://feeds.example.org/mountains/full/summit.jpg",
                               L"http://feeds.example.org/mountains/full/summit-2.jpg"};
    expectItem(*items[1], summit);
}

TEST(RssDocumentReader, ReadsAtom03Entries)
{
    const std::wstring page = L"http://old.example.net/feeds/album.xml";
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), page);
    const auto items = readFixture("feeds/atom03.xml", reader);

    EXPECT_EQ(reader.alternateLink, L"http://old.example.net/album/");
    EXPECT_EQ(reader.nextUrl, L"http://old.example.net/feeds/album.xml?page=2");
    // No icon was found, which leaves the member empty and does not make the read fail.
    EXPECT_EQ(reader.iconUrl, L"");
    ASSERT_EQ(items.size(), 1u);

    ExpectedItem lighthouse = expected(L"urn:old:lighthouse");
    lighthouse.title = L"Lighthouse";
    lighthouse.description = L"Old summary";
    // The page's own address again, as with the Atom 1.0 entries.
    lighthouse.weblink = page;
    lighthouse.mimeType = L"image/jpeg";
    lighthouse.thumbnailUrls = {L"http://old.example.net/t/lighthouse.jpg"};
    lighthouse.hiResContentUrls = {L"http://old.example.net/f/lighthouse.jpg"};
    expectItem(*items[0], lighthouse);
}

TEST(RssDocumentReader, OrdersGroupContentsByClosenessTo1600x1200)
{
    const std::wstring page = L"http://img.example.com/feed.xml";
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), page);
    const auto items = readFixture("feeds/mrss-groups.xml", reader);
    ASSERT_EQ(items.size(), 6u);

    ExpectedItem sizes = expected(L"sizes");
    sizes.mimeType = L"image";
    sizes.thumbnailUrls = {L"http://img.example.com/t1.jpg", L"http://img.example.com/t2.jpg"};
    // The closest size comes first. The last entry gets the largest key and so ends up behind
    // those with a usable size.
    sizes.hiResContentUrls = {L"http://img.example.com/1600.jpg", L"http://img.example.com/800.jpg",
                              L"http://img.example.com/unsized.jpg"};
    expectItem(*items[0], sizes);

    // Ties keep document order; what is not a non-negative number, and a
    // distance beyond an int, sort last in document order; the empty URL is
    // not there at all.
    ExpectedItem ties = expected(L"ties");
    ties.mimeType = L"image";
    ties.thumbnailUrls = {L"http://img.example.com/t.jpg"};
    // The sort has to be stable: entries with equal keys, among them those at INT_MAX, may not
    // change places.
    ties.hiResContentUrls = {
        L"http://img.example.com/a.jpg",        L"http://img.example.com/b.jpg",
        L"http://img.example.com/plus.jpg",     L"http://img.example.com/negative.jpg",
        L"http://img.example.com/unit.jpg",     L"http://img.example.com/huge.jpg",
        L"http://img.example.com/wide.jpg",     L"http://img.example.com/only-width.jpg",
    };
    expectItem(*items[1], ties);

    ExpectedItem replaced = expected(L"replaced");
    replaced.mimeType = L"image/jpeg";
    replaced.thumbnailUrls = {L"http://img.example.com/t.jpg"};
    replaced.hiResContentUrls = {L"http://img.example.com/group.jpg"};
    expectItem(*items[2], replaced);

    // Contents outside a group are never reordered.
    ExpectedItem direct = expected(L"direct");
    direct.mimeType = L"image/jpeg";
    direct.thumbnailUrls = {L"http://img.example.com/t.jpg"};
    direct.hiResContentUrls = {L"http://img.example.com/small.jpg", L"http://img.example.com/exact.jpg"};
    expectItem(*items[3], direct);

    // A watch page is the detail page only; inside a group it is a full-size
    // URL as well.
    ExpectedItem videoPage = expected(L"video-page");
    videoPage.title = L"A watch page";
    videoPage.mimeType = L"application/x-shockwave-flash";
    videoPage.thumbnailUrls = {L"http://i.ytimg.example.com/vi/abc123/default.jpg"};
    // This is the address that the second pass of the feed loads to find the full-size URL.
    videoPage.hiResMeta = L"http://www.youtube.com/watch?v=abc123";
    expectItem(*items[4], videoPage);
    EXPECT_FALSE(items[4]->hasString(L"hiResContentUrls"));
    // Unknown, not Present with an empty list, so the property still counts as something to be
    // asked for.
    EXPECT_EQ(items[4]->propertyState(L"hiResContentUrls"), ContentItem::Unknown);

    ExpectedItem videoInGroup = expected(L"video-in-group");
    videoInGroup.mimeType = L"video/x-flv";
    videoInGroup.contentType = 2;
    videoInGroup.thumbnailUrls = {L"http://i.ytimg.example.com/vi/def456/default.jpg"};
    videoInGroup.hiResMeta = L"http://www.youtube.com/watch?v=def456";
    // The same address appears twice on this item, as detail page and as full-size URL, so here
    // the list is not empty.
    videoInGroup.hiResContentUrls = {L"http://www.youtube.com/watch?v=def456"};
    expectItem(*items[5], videoInGroup);
}

TEST(RssDocumentReader, SizeKeyIsTheDistanceFrom1600x1200)
{
    // A size is an optional sign and digits, nothing more: "+1600" counts as 1600 and "-0" as 0,
    // while a lone "+", a leading space, a unit such as "px", an empty string or a value below
    // zero makes the whole size unusable.
    const struct {
        const wchar_t* width;
        const wchar_t* height;
        // The key is |width - 1600| + |height - 1200|, so 800x600 gives 800 + 600 = 1400 and
        // 2000x1000 gives 400 + 200 = 600. INT_MAX stands for unusable and sorts last. At the
        // edge, 2147485246 - 1600 = 2147483646 still fits, while 2147485248 - 1600 = 2147483648 is
        // one more than an int can hold. The longest number exceeds even 64 bits, so parsing has
        // to notice overflow as well.
        int key;
    } cases[] = {
        {L"1600", L"1200", 0},
        {L"800", L"600", 1400},
        {L"2000", L"1000", 600},
        {L"0", L"0", 2800},
        {L"+1600", L"1200", 0},
        {L"-0", L"1200", 1600},
        {L"-1", L"1200", INT_MAX},
        {L"1600", L"-1200", INT_MAX},
        {L"", L"1200", INT_MAX},
        {L"+", L"1200", INT_MAX},
        {L" 1600", L"1200", INT_MAX},
        {L"1600px", L"1200", INT_MAX},
        {L"2147485248", L"1200", INT_MAX},         // a distance beyond an int
        {L"2147485246", L"1200", 2147483646},
        {L"4294967295", L"4294967295", INT_MAX},
        {L"184467440737095516150", L"1200", INT_MAX},
    };
    // One wrong row does not stop the others, and the message names the size that failed.
    for (const auto& c : cases)
        EXPECT_EQ(RssDocumentReader::sizeKey(c.width, c.height), c.key) << toUtf8(c.width) << " x "
                                                                         << toUtf8(c.height);
}

TEST(RssDocumentReader, RemoteDocumentsNameNoLocalFiles)
{
    // The same fixture is read twice, first under a web address and then under a file address;
    // only the reader's address differs.
    RssDocumentReader remote(boost::weak_ptr<ContentFeed>(), L"http://feeds.example.com/mixed.xml");
    auto items = readFixture("feeds/remote-local-urls.xml", remote);
    EXPECT_EQ(remote.nextUrl, L"");
    EXPECT_EQ(remote.alternateLink, L"");
    // A refused local icon does not end the search, so the web address is taken. The local reader
    // below gets the file address from the same document.
    EXPECT_EQ(remote.iconUrl, L"http://icons.example.com/logo.png");
    // The document has two items. The second has nothing but local addresses for its full-size
    // image, so a remote page loses it altogether.
    ASSERT_EQ(items.size(), 1u);
    ExpectedItem mixed = expected(L"mixed");
    // The web link is kept as read; the viewer opens only web addresses.
    mixed.weblink = L"file:///home/user/page.html";
    // The type changes with the page's address: image/jpeg here, image/png once the local entries
    // are accepted.
    mixed.mimeType = L"image/jpeg";
    mixed.thumbnailUrls = {L"http://img.example.com/thumb.jpg"};
    mixed.hiResContentUrls = {L"http://img.example.com/full.jpg"};
    expectItem(*items[0], mixed);

    RssDocumentReader local(boost::weak_ptr<ContentFeed>(), L"file:///home/user/feeds/mixed.xml");
    items = readFixture("feeds/remote-local-urls.xml", local);
    EXPECT_EQ(local.nextUrl, L"file:///etc/next.xml");
    // The scheme is recognised whatever its case: the remote reader refused this same address, and
    // here it is kept as written.
    EXPECT_EQ(local.alternateLink, L"FILE:///home/user/");
    EXPECT_EQ(local.iconUrl, L"file:///etc/icon.png");
    ASSERT_EQ(items.size(), 2u);
    // The expectation is reused: id and web link are the same for both readers, and only what
    // depended on local addresses is replaced.
    mixed.mimeType = L"image/png";
    mixed.thumbnailUrls = {L"file:///home/user/secret-thumb.jpg", L"http://img.example.com/thumb.jpg"};
    // Local and web addresses stand side by side in document order, so the local ones are not
    // moved to the front or the end.
    mixed.hiResContentUrls = {L"file:///home/user/secret.jpg", L"http://img.example.com/full.jpg",
                              L"file:///home/user/secret-content.jpg"};
    mixed.onClickFeedUrl = L"file:///home/user/feed.xml";
    expectItem(*items[0], mixed);
    EXPECT_EQ(items[1]->getStringList(L"hiResContentUrls"),
              std::vector<std::wstring>{L"file:///home/user/a-full.jpg"});
}

TEST(RssDocumentReader, DocumentsThatAreNotFeeds)
{
    const char* const names[] = {"feeds/not-a-feed.xml", "feeds/rss-capitals.xml", "feeds/rss-without-channel.xml",
                                 "feeds/atom-prefixed-root.xml"};
    for (const char* name : names) {
        RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), L"http://example.com/f.xml");
        const boost::shared_ptr<DomDocument> document = test::xmlFixture(name);
        // These fixtures are well-formed XML. It is the reader that has to turn them down, not the
        // parser.
        ASSERT_TRUE(document) << name;
        EXPECT_FALSE(reader.read(document)) << name;
        // A refused document must leave no items behind, since callers take them from the reader
        // and not from the return value.
        EXPECT_TRUE(reader.items.empty()) << name;
    }
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), L"http://example.com/f.xml");
    // A null document is answered with false and is not dereferenced.
    EXPECT_FALSE(reader.read(boost::shared_ptr<DomDocument>()));
    EXPECT_FALSE(reader.read(test::FakeDocument::make(L"")));
}

TEST(RssDocumentReader, HostileDocumentsEndCleanly)
{
    // Truncated, malformed and entity-laden documents never become documents,
    // so the reader is never asked.
    for (const char* name : {"feeds/truncated.xml", "feeds/malformed.xml", "feeds/entity-expansion.xml"})
        EXPECT_FALSE(test::xmlFixture(name)) << name;

    // Nesting far deeper than any feed: refused by the parser or read
    // without an item.
    std::string deep = "<rss><channel><item>";
    // 20000 elements are opened within the item and none is closed, which would exhaust the stack
    // if each level cost a deep call.
    for (int i = 0; i < 20000; ++i)
        deep += "<g>";
    // Only the root gets an end tag, so the text is not well-formed and a strict parser may return
    // null.
    deep += "</rss>";
    const boost::shared_ptr<DomDocument> nested = CXmlDomDocument::parse(std::vector<char>(deep.begin(), deep.end()));
    // Both outcomes are accepted; what counts is that the test gets past this point and no item
    // appears.
    if (nested) {
        RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), L"http://h/f.xml");
        // The result is ignored on purpose, as only the absence of items matters here.
        reader.read(nested);
        EXPECT_TRUE(reader.items.empty());
    }

    // A huge feed is read whole.
    std::string huge = "<rss xmlns:media='http://search.yahoo.com/mrss/'><channel>";
    for (int i = 0; i < 10000; ++i) {
        // The number goes into the guid and both file names, so an item can be recognised by its
        // place.
        const std::string n = std::to_string(i);
        huge += "<item><guid>" + n + "</guid><enclosure url='f/" + n + ".jpg'/><media:thumbnail url='t/" + n +
                ".jpg'/></item>";
    }
    huge += "</channel></rss>";
    const boost::shared_ptr<DomDocument> big = CXmlDomDocument::parse(std::vector<char>(huge.begin(), huge.end()));
    // Without a document the checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(big);
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), L"http://h/f.xml");
    EXPECT_TRUE(reader.read(big));
    ASSERT_EQ(reader.items.size(), 10000u);
    EXPECT_EQ(reader.items.back()->getStringList(L"thumbnailUrls"), std::vector<std::wstring>{L"http://h/t/9999.jpg"});
}
