// test-labels: sites-youtube-search
// The video site's result and watch pages, parsed from their bytes and read
// as a tab's live page, item by item; the watch page's stream address read
// by the second pass.
#include "sites/YouTubeContentFeed.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "core/utils/DomDocument.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/YahooImagesContentFeed.h"
#include "sites/YouTubeSiteData.h"
#include "feeds/YouTubeVideoUrl.h"
#include "support/FakeDom.h"
#include "support/LiveTab.h"
#include "support/SiteFixtures.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kPages = std::wstring(L"http://") + youTubeMainHost;
const std::wstring kResults = kPages + L"/results?search_query=cats";

// A video item as the parser builds it from a thumbnail source.
ExpectedItem video(const std::wstring& id, const std::wstring& title, const std::wstring& weblink,
                   const std::wstring& thumbnailStem)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.hiResMeta = weblink;
    item.mimeType = L"video";
    item.thumbnailUrls = {thumbnailStem + L"/default.jpg", thumbnailStem + L"/1.jpg", thumbnailStem + L"/2.jpg",
                          thumbnailStem + L"/3.jpg"};
    item.contentType = 2;
    item.contentSource = ContentSourceYouTube;
    return item;
}

std::wstring thumbnails(const std::wstring& id)
{
    return std::wstring(L"http://") + YouTubeSiteData::thumbnailHost + L"/vi/" + id;
}

struct Parsed {
    bool ok = false;
    std::wstring previousUrl;
    std::wstring nextUrl;
    std::vector<ContentFeed::ItemPtr> items;
};

class YouTubeParseTest : public ::testing::TestWithParam<PageKind> {
protected:
    Parsed parse(const std::string& fixture, const std::wstring& pageUrl)
    {
        const boost::shared_ptr<DomDocument> document =
            pageDocument(GetParam(), siteFixture("sites/youtube/" + fixture));
        EXPECT_TRUE(document);
        auto feed = boost::make_shared<YouTubeContentFeed>(pageUrl);
        Parsed parsed;
        parsed.ok = feed->parsePage(document, pageUrl, parsed.previousUrl, parsed.nextUrl, parsed.items);
        for (const auto& item : parsed.items)
            EXPECT_EQ(feed, item->feed());
        return parsed;
    }
};

} // namespace

TEST_P(YouTubeParseTest, ResultPageGivesOneItemPerVideoThumbnailWithItsTitle)
{
    const Parsed page = parse("results.html", kResults);
    EXPECT_TRUE(page.ok);
    ASSERT_EQ(4u, page.items.size());
    // The image's own title, though it sits in a list entry.
    expectItem(*page.items[0], video(L"vid1", L"Own title", kPages + L"/watch?v=vid1", thumbnails(L"vid1")));
    // Short entry inside a list entry: the title link higher up replaces the
    // short entry's title.
    expectItem(*page.items[1], video(L"vid2", L"Outer title link", kPages + L"/watch?v=vid2", thumbnails(L"vid2")));
    // The reverse nesting: the inner list entry ends the walk. The id keeps
    // its hyphen and underscore.
    expectItem(*page.items[2], video(L"vid-3_x", L"Inner title link", kPages + L"/watch?v=vid3&feature=related",
                                     thumbnails(L"vid-3_x")));
    // No link: the page's scheme and authority alone.
    expectItem(*page.items[3], video(L"vid5", L"", kPages, thumbnails(L"vid5")));
    // The "0.jpg" thumbnail, members, playlists, other servers and other
    // names gave nothing. Of the two pagers the lower one counts.
    EXPECT_EQ(kResults + L"&page=1", page.previousUrl);
    EXPECT_EQ(kResults + L"&page=3", page.nextUrl);
}

TEST_P(YouTubeParseTest, WatchPageGivesItsOwnVideoFirst)
{
    const std::wstring watch = kPages + L"/watch?v=abc";
    const Parsed page = parse("watch.html", watch);
    ASSERT_EQ(2u, page.items.size());
    expectItem(*page.items[0], video(L"abc", L"A cat plays the piano", watch, thumbnails(L"abc")));
    expectItem(*page.items[1], video(L"rel1", L"Related one", kPages + L"/watch?v=rel1", thumbnails(L"rel1")));
    EXPECT_EQ(L"", page.previousUrl);
    EXPECT_EQ(L"", page.nextUrl);

    // A query part without "=", or no "v": no item of its own, the related
    // videos still.
    for (const std::wstring& url : {kPages + L"/watch?v=abc&flag", kPages + L"/watch?v=&feature=x"}) {
        SCOPED_TRACE(toUtf8(url));
        const Parsed other = parse("watch.html", url);
        ASSERT_EQ(1u, other.items.size());
        EXPECT_EQ(L"rel1", other.items[0]->getString(L"id"));
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, YouTubeParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

TEST(YouTubeContentFeed, AnEmptyPageParsesToNothing)
{
    auto document = FakeDocument::make();
    document->root()->add(L"body")->add(L"span", {{L"class", L"pagerCurrent"}}, L"1");
    auto feed = boost::make_shared<YouTubeContentFeed>(kResults);
    std::wstring previous, next;
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(document, kResults, previous, next, items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(L"", previous);
    EXPECT_EQ(L"", next);
}

namespace {

struct LoadedCount : public sigslot::has_slots<> {
    void onLoaded(const ContentFeed::Ptr&, const ContentFeed::ItemPtr&, const std::wstring& key)
    {
        keys.push_back(key);
    }
    std::vector<std::wstring> keys;
};

} // namespace

TEST(YouTubeContentFeed, SecondPassAddsTheStreamAndAnnouncesTheLoadOnlyForTheStreamKey)
{
    auto feed = boost::make_shared<YouTubeContentFeed>(kResults);
    LoadedCount loaded;
    feed->itemPropertyLoaded.connect(&loaded, &LoadedCount::onLoaded);
    auto item = boost::make_shared<ContentItem>(feed->weak_from_this());
    item->setString(L"id", L"abc");
    const std::wstring stream = std::wstring(L"http://") + youTubeMainHost + L"/get_video.php?video_id=abc&t=";

    feed->secondPass(FakeDocument::make(), L"x&t=XYZ&y", item, L"hiResContentUrls");
    EXPECT_EQ(std::vector<std::wstring>{stream + L"XYZ"}, item->getStringList(L"hiResContentUrls"));
    EXPECT_EQ(std::vector<std::wstring>{L"hiResContentUrls"}, loaded.keys);

    // Without a token: nothing added, the load announced all the same.
    feed->secondPass(FakeDocument::make(), L"only &t=XYZ without an end", item, L"hiResContentUrls");
    EXPECT_EQ(1u, item->getStringList(L"hiResContentUrls").size());
    EXPECT_EQ(2u, loaded.keys.size());

    // Another key (the stream key in another case, too): nothing at all.
    for (const wchar_t* key : {L"thumbnailUrls", L"HiResContentUrls"}) {
        feed->secondPass(FakeDocument::make(), L"&t=OTHER&", item, key);
        EXPECT_FALSE(item->hasString(key));
    }
    EXPECT_EQ(1u, item->getStringList(L"hiResContentUrls").size());
    EXPECT_EQ(2u, loaded.keys.size());
}

TEST(YouTubeContentFeed, TheHistoryRebuildsTheVideoAndImageSearchFeedsFromTheirUrls)
{
    const struct {
        ContentSource source;
        std::wstring url;
        bool (*isKind)(const ContentFeed*);
    } cases[] = {
        {ContentSourceGoogleImages, L"http://images.example/images?q=cat&gbv=1",
         [](const ContentFeed* feed) { return dynamic_cast<const GoogleImagesContentFeed*>(feed) != nullptr; }},
        {ContentSourceYahooImages, L"http://images.example/search/images?p=cat&js=0",
         [](const ContentFeed* feed) { return dynamic_cast<const YahooImagesContentFeed*>(feed) != nullptr; }},
        {ContentSourceYouTube, kResults,
         [](const ContentFeed* feed) { return dynamic_cast<const YouTubeContentFeed*>(feed) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source));
        const boost::shared_ptr<ContentFeed> feed = ContentFeedState(c.source, c.url, L"", L"", -1).createFeed();
        ASSERT_TRUE(feed);
        EXPECT_TRUE(c.isKind(feed.get()));
        EXPECT_EQ(c.source, feed->source());
        EXPECT_EQ(c.url, feed->url());
        EXPECT_TRUE(feed->items().empty());
    }
}
