// test-labels: feeds-syndication
#include "feeds/ItemIndex.h"

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "support/FakeDom.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using test::FakeDocument;

namespace {

const std::wstring page = L"http://www.example.com/gallery/index.html";

// A feed filled by hand. It has to be owned by a shared pointer before the first add(), because
// each item takes a weak pointer to its feed from weak_from_this().
class ListFeed : public ContentFeed {
public:
    ListFeed() : ContentFeed(ContentSourceRss, L"http://www.example.com/feed.xml") {}

    // An empty argument leaves its property unset instead of storing an empty string. For the two
    // lists this matters: an appended empty string would make a list of one entry, not an empty
    // list.
    ItemPtr add(const std::wstring& id, const std::wstring& link, const std::wstring& thumb,
                const std::wstring& full)
    {
        auto item = boost::make_shared<ContentItem>(weak_from_this());
        if (!id.empty())
            item->setString(L"id", id);
        if (!link.empty())
            item->setString(L"weblink", link);
        if (!thumb.empty())
            item->appendString(L"thumbnailUrls", thumb);
        if (!full.empty())
            item->appendString(L"hiResContentUrls", full);
        addItem(item, url(), true);
        return item;
    }
};

// Stands between the element search and the index: it notes each question and then lets the real
// index answer, so a test can check what was asked as well as what was found.
struct Lookup {
    ItemIndex index;
    // One entry per question in the order asked, its three parts joined by bars, as in
    // "other|uid|1".
    std::vector<std::wstring> asked;

    bool operator()(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
                    ItemIndex::FeedPtr& feed, ItemIndex::ItemPtr& item)
    {
        asked.push_back(feedKey + L"|" + itemKey + L"|" + value);
        return index.find(feedKey, itemKey, value, feed, item);
    }
};

bool findFor(Lookup& lookup, const boost::shared_ptr<DomNode>& element, bool markup,
             ItemIndex::ItemPtr& item)
{
    ItemIndex::FeedPtr feed;
    // boost::ref passes the caller's lookup itself. A copy would collect the questions in its own
    // list and leave the caller's empty.
    return ItemIndex::findItemForElement(element, page, markup, boost::ref(lookup), feed, item);
}

} // namespace

TEST(ItemIndex, IndexesEveryItemUnderItsFeedKeyAndTheWildcardFirstEntryWinning)
{
    auto feed = boost::make_shared<ListFeed>();
    auto first = feed->add(L"1", L"http://h/one.html", L"http://h/t1.jpg", L"http://h/f1.jpg");
    // Shares its link with the first item, and its full-size URL is the first item's thumbnail.
    // The same address t1.jpg must therefore give this item under contentUrl, which shows that the
    // keys are kept apart.
    auto second = feed->add(L"2", L"http://h/one.html", L"http://h/t2.jpg", L"http://h/t1.jpg");
    auto bare = feed->add(L"", L"", L"", L"");

    ItemIndex index;
    index.indexFeed(L"gallery", feed);
    ItemIndex::FeedPtr foundFeed;
    ItemIndex::ItemPtr found;
    const struct {
        const wchar_t* feedKey;
        const wchar_t* itemKey;
        const wchar_t* value;
        // Null marks a row where find() has to return false.
        ItemIndex::ItemPtr item;
    } cases[] = {
        {L"gallery", L"linkUrl", L"http://h/one.html", first}, // the earlier item wins
        {L"*", L"linkUrl", L"http://h/one.html", first},
        {L"gallery", L"uid", L"2", second},
        {L"*", L"thumbnailUrl", L"http://h/t2.jpg", second},
        {L"*", L"contentUrl", L"http://h/t1.jpg", second},
        {L"*", L"contentUrl", L"http://h/f1.jpg", first},
        {L"*", L"uid", L"", bare}, // absent properties index empty strings
        {L"*", L"linkUrl", L"", bare},
        {L"other", L"uid", L"1", nullptr},
        {L"*", L"thumbnailUrl", L"", nullptr}, // empty lists index nothing
    };
    for (const auto& c : cases) {
        // Without the reset, a row that expects no item would be compared with the item left over
        // from the row before.
        found.reset();
        EXPECT_EQ(index.find(c.feedKey, c.itemKey, c.value, foundFeed, found), c.item != nullptr)
            << toUtf8(c.feedKey) << " " << toUtf8(c.itemKey) << " " << toUtf8(c.value);
        EXPECT_EQ(found, c.item);
    }

    // A second feed with the same web link does not take the entry over.
    auto later = boost::make_shared<ListFeed>();
    later->add(L"9", L"http://h/one.html", L"http://h/t9.jpg", L"http://h/f9.jpg");
    // This feed's own key differs from "gallery", so the two feeds can only clash over the
    // wildcard entry for one.html.
    index.indexFeed(L"", later);
    ASSERT_TRUE(index.find(L"*", L"linkUrl", L"http://h/one.html", foundFeed, found));
    EXPECT_EQ(found, first);
    EXPECT_EQ(foundFeed, feed);
}

// A line reads as optional white space, "#", a name, one space and a value, with white space at
// the end cut off. The limit is 4096 characters for the whole text: "#gallery " takes 9, so 4087
// more are read and 4088 are not.
TEST(ItemIndex, ReadsMarkupLines)
{
    const struct {
        std::wstring text;
        bool reads;
        const wchar_t* name;
        // Null skips the comparison of the value, used for the row with the very long one.
        const wchar_t* value;
    } cases[] = {
        {L"\n#gallery 123", true, L"gallery", L"123"},
        {L"  #my-feed_1:a.b photo 7 \t\n", true, L"my-feed_1:a.b", L"photo 7"},
        {L"#gallery  123", true, L"gallery", L" 123"}, // one space only separates
        {L"#gallery123", false, L"", L""},
        {L"#gal/lery 123", false, L"", L""},
        {L"#gal,lery 123", false, L"", L""},
        {L"gallery 123", false, L"", L""},
        {L"#gallery ", false, L"", L""},
        {L"x #gallery 123", false, L"", L""},
        {L"#gallery " + std::wstring(4087, L'v'), true, L"gallery", nullptr},
        // Longer texts are not read: a run of spaces inside one would make
        // the expression backtrack for seconds.
        {L"#gallery " + std::wstring(4088, L'v'), false, L"", L""},
        {L"#a b" + std::wstring(100000, L' ') + L"x", false, L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring name, value;
        EXPECT_EQ(ItemIndex::readMarkupLine(c.text, name, value), c.reads) << toUtf8(c.text);
        // After a refused text the name and value are not looked at, so the empty strings in those
        // rows only fill the columns.
        if (c.reads) {
            EXPECT_EQ(name, c.name);
            if (c.value) {
                EXPECT_EQ(value, c.value);
            }
        }
    }
}

// Each element below is built so that the possible sources of a match name different items or
// none; the item returned then tells which source decided.
TEST(ItemIndex, MatchesAnElementThroughMarkupLinkThumbnailAndFullSizeUrl)
{
    auto feed = boost::make_shared<ListFeed>();
    auto byLink = feed->add(L"10", L"http://www.example.com/photos/ten.html", L"http://www.example.com/t/ten.jpg", L"");
    auto byThumb = feed->add(L"11", L"http://elsewhere/", L"http://www.example.com/gallery/t 11.jpg",
                             L"http://www.example.com/f/11.jpg");
    auto byFull = feed->add(L"12", L"http://elsewhere/12", L"http://t/12.jpg", L"http://www.example.com/gallery/t 11.jpg");
    auto byUid = feed->add(L"123", L"", L"http://t/123.jpg", L"http://f/123.jpg");
    Lookup lookup;
    lookup.index.indexFeed(L"gallery", feed);

    auto doc = FakeDocument::make();
    auto body = doc->root()->add(L"body");
    // A relative href, percent-encoded.
    auto link = body->add(L"A", {{L"href", L"../photos/%74en.html"}});
    // This src names no indexed item, so only the link can lead to item 10.
    auto linked = link->add(L"img", {{L"src", L"nothing.jpg"}});
    // No link: the src is a thumbnail of one item and a full-size URL of
    // another; the thumbnail wins.
    auto div = body->add(L"div");
    auto loose = div->add(L"img", {{L"src", L"t%2011.jpg"}});
    // A link that names nothing indexed falls back on the src.
    auto deadLink = body->add(L"a", {{L"href", L"nowhere.html"}});
    auto fallback = deadLink->add(L"img", {{L"src", L"http://t/12.jpg"}});
    // A markup span decides, whatever the href and src would give.
    auto marked = body->add(L"a", {{L"href", L"../photos/ten.html"}});
    // Three answers compete here: the span names item 123, the href item 10 and the src item 11.
    auto markedImage = marked->add(L"img", {{L"src", L"t%2011.jpg"}});
    // The class is found among several and whatever its case.
    marked->add(L"span", {{L"class", L"hidden MBF-Item"}}, L"\n#gallery 123");
    // A span that does not read is passed over.
    auto unread = body->add(L"a", {{L"href", L"../photos/ten.html"}});
    auto unreadImage = unread->add(L"img");
    unread->add(L"span", {{L"class", L"mbf-item"}}, L"#gallery123");
    // A span that names nothing ends the search.
    auto strayMark = body->add(L"a", {{L"href", L"../photos/ten.html"}});
    auto strayImage = strayMark->add(L"img");
    strayMark->add(L"span", {{L"class", L"mbf-item"}}, L"#other 1");

    ItemIndex::ItemPtr item;
    EXPECT_TRUE(findFor(lookup, linked, true, item));
    EXPECT_EQ(item, byLink);
    EXPECT_TRUE(findFor(lookup, link, true, item)); // the link itself
    EXPECT_EQ(item, byLink);
    EXPECT_TRUE(findFor(lookup, loose, true, item));
    EXPECT_EQ(item, byThumb);
    EXPECT_TRUE(findFor(lookup, fallback, true, item));
    EXPECT_EQ(item, byFull);
    EXPECT_TRUE(findFor(lookup, markedImage, true, item));
    EXPECT_EQ(item, byUid);
    // The same image as just before, now with the span ignored. Its href gives item 10 although
    // its src is the thumbnail of item 11, so the link goes before the thumbnail.
    EXPECT_TRUE(findFor(lookup, markedImage, false, item)); // without markup: the link
    EXPECT_EQ(item, byLink);
    EXPECT_TRUE(findFor(lookup, unreadImage, true, item));
    EXPECT_EQ(item, byLink);
    // Drops the questions and the item of the earlier searches, so that the checks below see this
    // search alone.
    lookup.asked.clear();
    item.reset();
    EXPECT_FALSE(findFor(lookup, strayImage, true, item));
    EXPECT_FALSE(item);
    // The span's uid was the only question. The href, which would have given item 10, was never
    // looked up.
    EXPECT_EQ(lookup.asked, std::vector<std::wstring>{L"other|uid|1"});
}
