// test-labels: sites-youtube-search sites-photo-social sites-search-social threads
// The viewer's image loader over the candidates the video, image search,
// photo and social site adapters give: the first candidate of each list is
// asked for first, a missing video thumbnail gives way to the next one, and
// an empty full-size entry fails without a request. The sites' image hosts
// are served on loopback.
#include "sites/AolImagesContentFeed.h"
#include "sites/AskImagesContentFeed.h"
#include "sites/BeboContentFeed.h"
#include "sites/DeviantArtContentFeed.h"
#include "sites/FacebookContentFeed.h"
#include "sites/FriendsterContentFeed.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/Hi5ContentFeed.h"
#include "sites/KodakContentFeed.h"
#include "sites/LiveSearchImagesContentFeed.h"
#include "sites/MyspaceContentFeed.h"
#include "sites/PhotobucketContentFeed.h"
#include "sites/PicasaContentFeed.h"
#include "sites/YahooImagesContentFeed.h"
#include "sites/YouTubeContentFeed.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "core/utils/DomDocument.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "render/ImageLoader.h"
#include "sites/AolImagesSiteData.h"
#include "sites/AskImagesSiteData.h"
#include "sites/BeboSiteData.h"
#include "sites/DeviantArtSiteData.h"
#include "sites/FriendsterSiteData.h"
#include "sites/Hi5SiteData.h"
#include "sites/LiveSearchImagesSiteData.h"
#include "sites/GoogleImagesSiteData.h"
#include "sites/YahooImagesSiteData.h"
#include "sites/YouTubeSiteData.h"
#include "feeds/YouTubeVideoUrl.h"
#include "support/BitmapLoaderFixture.h"
#include "support/LiveTab.h"
#include "support/LoopbackServer.h"
#include "support/SiteFixtures.h"
#include "support/TestImages.h"

#include <boost/make_shared.hpp>

#include <mutex>

using namespace tesvara;
using namespace tesvara::test;

// Parses saved site pages with the real adapters, hands the candidate lists to an ImageLoader and
// checks which URLs it asked for, in order. One loopback server stands in for the sites' image
// hosts and writes each request into `arrivals`. A test gets an item from firstItem or
// parsedItems, reads a list from it and passes that list to load, which clears the record, runs
// the loader and returns what arrived. A host has to be mapped to the server's port before load is
// called, either in SetUp or at the start of the test. The mutex guards `arrivals`, which both the
// server's handler and the test use.
class SiteCandidatesTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        // The handler captures this string by value, so it keeps its own copy after SetUp has
        // returned.
        const std::string png(reinterpret_cast<const char*>(pngBytes.data()), pngBytes.size());
        // One pattern takes every path of every mapped host, so the Host header is what tells the
        // sites apart.
        site.server().Get(".*", [=](const httplib::Request& request, httplib::Response& response) {
            std::string host = request.get_header_value("Host");
            // The port is cut off: "img.example.com:8080" becomes "img.example.com". Without a
            // colon, find gives npos and substr keeps the whole name.
            host = host.substr(0, host.find(':'));
            {
                // The lock covers only the append, so the answer is built without holding up a
                // test that reads the record.
                std::lock_guard<std::mutex> lock(mutex);
                // An entry looks like "img.example.com/a.jpg", the same form withoutScheme gives a
                // candidate, so the two can be compared directly.
                arrivals.push_back(host + request.target);
            }
            // The site has no small thumbnail of this video.
            if (endsWith(request.target, std::string("/vi/vid1/default.jpg")))
                response.status = 404;
            else
                response.set_content(png, "image/png");
        });
        // The server is started first, as the loop below reads its port.
        site.start();
        // These are bare host names. A request for a host missing here would not reach this server
        // and would leave no entry in `arrivals`.
        for (const std::wstring& host : {std::wstring(YouTubeSiteData::thumbnailHost), std::wstring(L"img.example.com"),
                                         std::wstring(L"tbn0.thumbs.example"), std::wstring(L"thm.thumbs.example"),
                                         std::wstring(LiveSearchImagesSiteData::thumbnailHost),
                                         std::wstring(L"photos.friendster.example"),
                                         std::wstring(BeboSiteData::imageServerHost),
                                         std::wstring(L"photos.hi5.example")})
            shim::LoopbackHosts::map(toUtf8(host), site.port());
    }

    void TearDown() override
    {
        // The map is reached through static calls and not owned by the fixture. Entries left in it
        // would still point later tests of this process at a server that is gone, so they are
        // cleared here.
        BitmapLoaderFixture::TearDown();
        shim::LoopbackHosts::clear();
    }

    // The items the feed's parser finds on the fixture page.
    template <class Feed>
    std::vector<ContentFeed::ItemPtr> parsedItems(const std::string& fixture, const std::wstring& pageUrl)
    {
        auto feed = boost::make_shared<Feed>(pageUrl);
        // The fixture holds the feed too, so it stays alive while the test works with the items,
        // whether or not an item keeps its feed.
        feeds.push_back(feed);
        // parsePage needs both paging outputs; they are dropped here, as these tests look only at
        // the items.
        std::wstring previous, next;
        std::vector<ContentFeed::ItemPtr> items;
        feed->parsePage(pageDocument(PageKind::Parsed, siteFixture(fixture)), pageUrl, previous, next, items);
        return items;
    }

    // The first item the feed's parser finds on the fixture page.
    template <class Feed>
    ContentFeed::ItemPtr firstItem(const std::string& fixture, const std::wstring& pageUrl)
    {
        const std::vector<ContentFeed::ItemPtr> items = parsedItems<Feed>(fixture, pageUrl);
        // A page without items gives a null pointer and not a crash in front(). Callers test the
        // pointer before they read a list from it.
        return items.empty() ? ContentFeed::ItemPtr() : items.front();
    }

    // Each list of the item is loaded; the first candidate is asked first.
    void expectFirstCandidatesAskedFirst(const ContentFeed::ItemPtr& image)
    {
        // A failed ASSERT leaves only this helper, so a test that loops over several sites still
        // goes on to the next one.
        ASSERT_TRUE(image);
        for (const wchar_t* key : {L"thumbnailUrls", L"hiResContentUrls"}) {
            SCOPED_TRACE(toUtf8(key));
            const std::vector<std::wstring> candidates = image->getStringList(key);
            ASSERT_FALSE(candidates.empty());
            const std::vector<std::string> asked = load(candidates);
            ASSERT_FALSE(asked.empty());
            // Only the first request is compared. Later requests are allowed here, unlike in the
            // photo sites' test, which compares the whole record.
            EXPECT_EQ(withoutScheme(candidates[0]), asked[0]);
        }
    }

    // Loads the candidates in the viewer's way; the requests it made.
    std::vector<std::string> load(const std::vector<std::wstring>& candidates,
                                  ImageLoader::State outcome = ImageLoader::Loaded)
    {
        {
            // The record is cleared before the loader starts, so the result holds this call's
            // requests alone. The inner block then frees the mutex; held any longer, it would
            // block the server's handler and the load could not finish.
            std::lock_guard<std::mutex> lock(mutex);
            arrivals.clear();
        }
        ImageLoader loader;
        loader.loadUrls(candidates);
        // The wait is on the loader's state and not on a request, so a list that asks for nothing
        // ends it as well, with Failed.
        EXPECT_TRUE(runQueueUntil(queue, [&] { return loader.state != ImageLoader::Loading; }));
        EXPECT_EQ(outcome, loader.state);
        // The returned copy is made before the lock is released, so the handler cannot append
        // while the vector is being copied.
        std::lock_guard<std::mutex> lock(mutex);
        return arrivals;
    }

    static std::string withoutScheme(const std::wstring& url) { return toUtf8(url.substr(url.find(L"://") + 3)); }

    // Four opaque pixels of one colour, encoded as a real PNG so that the loader can decode the
    // answer and reach Loaded.
    const std::vector<uint8_t> pngBytes = encodePng(2, 2, std::vector<Rgba>(4, Rgba{10, 200, 30, 255}));
    std::vector<boost::shared_ptr<ContentFeed>> feeds;
    std::mutex mutex;
    std::vector<std::string> arrivals;
    // Declared last and so destroyed first: the mutex, the record and the image bytes outlive the
    // server whose handler uses them.
    LoopbackServer site;
};

TEST_F(SiteCandidatesTest, TheFirstCandidateOfEachListIsAskedForFirst)
{
    const ContentFeed::ItemPtr video = firstItem<YouTubeContentFeed>(
        "sites/youtube/results.html", std::wstring(L"http://") + youTubeMainHost + L"/results?search_query=cats");
    ASSERT_TRUE(video);
    const std::vector<std::wstring> thumbnails = video->getStringList(L"thumbnailUrls");
    ASSERT_EQ(4u, thumbnails.size());
    // Two of the four candidates are asked for. The first ends in "/vi/vid1/default.jpg" and gets
    // a 404, the second gets the PNG, and the loader stops there. A third entry would mean that it
    // went on after a success.
    EXPECT_EQ((std::vector<std::string>{withoutScheme(thumbnails[0]), withoutScheme(thumbnails[1])}),
              load(thumbnails));

    const ContentFeed::ItemPtr googled = firstItem<GoogleImagesContentFeed>(
        "sites/google/results.html", std::wstring(L"http://") + GoogleImagesSiteData::imageSearchHost + L"/images?q=cat");
    const ContentFeed::ItemPtr yahooed = firstItem<YahooImagesContentFeed>(
        "sites/yahoo/results.html",
        std::wstring(L"http://") + YahooImagesSiteData::imageSearchHost + L"/search/images?p=cat");
    for (const ContentFeed::ItemPtr& image : {googled, yahooed})
        expectFirstCandidatesAskedFirst(image);
}

TEST_F(SiteCandidatesTest, TheSearchAndSocialSitesFirstCandidatesAreAskedFirst)
{
    const std::wstring http = L"http://";
    // Each adapter parses its own fixture under a page URL of its own site. The items are gathered
    // before the first load, so parsing and loading do not mix.
    const ContentFeed::ItemPtr items[] = {
        firstItem<AskImagesContentFeed>("sites/ask/results.html",
                                        http + AskImagesSiteData::searchHost + L"/pictures?q=cats&jss=0"),
        firstItem<AolImagesContentFeed>("sites/aol/results.html",
                                        http + AolImagesSiteData::searchHost + L"/aol/image?query=cats"),
        firstItem<LiveSearchImagesContentFeed>(
            "sites/live/results.html", http + LiveSearchImagesSiteData::searchHost + L"/images/results.aspx?q=cats"),
        firstItem<FriendsterContentFeed>("sites/friendster/photos.html",
                                         http + FriendsterSiteData::mainHost + L"/photos/123/2"),
        firstItem<BeboContentFeed>("sites/bebo/photos.html",
                                   http + BeboSiteData::mainHost + L"/PhotoAlbumView.jsp?PhotoAlbumID=9"),
        firstItem<Hi5ContentFeed>("sites/hi5/photos.html",
                                  http + Hi5SiteData::mainHost + L"/friend/photos/displayPhotoUser.do?ownerId=77"),
    };
    for (const ContentFeed::ItemPtr& image : items) {
        // The null check is needed because the trace reads the id before the helper has had a
        // chance to reject a missing item.
        SCOPED_TRACE(image ? toUtf8(image->getString(L"id")) : "no item");
        expectFirstCandidatesAskedFirst(image);
    }
}

// A result thumbnail whose link names no full-size image keeps one empty
// entry: loading it fails at once and asks no host for anything.
TEST_F(SiteCandidatesTest, AnEmptyFullSizeEntryFailsWithoutARequest)
{
    const std::vector<ContentFeed::ItemPtr> items = parsedItems<LiveSearchImagesContentFeed>(
        "sites/live/results.html",
        std::wstring(L"http://") + LiveSearchImagesSiteData::searchHost + L"/images/results.aspx?q=cats");
    // The item used below is the third, so at least three must exist before index 2 is read.
    ASSERT_LE(3u, items.size());
    const std::vector<std::wstring> fullSize = items[2]->getStringList(L"hiResContentUrls");
    // The list holds one empty string and is not itself empty, so the loader does get a candidate
    // to try.
    ASSERT_EQ(std::vector<std::wstring>{L""}, fullSize);
    EXPECT_TRUE(load(fullSize, ImageLoader::Failed).empty());
}

TEST_F(SiteCandidatesTest, ThePhotoAndSocialSitesFirstCandidatesAreAskedForFirst)
{
    const std::wstring domain = DeviantArtSiteData::domain;
    for (const std::string& host :
         {std::string(facebookPhotoServer().substr(7)), std::string("a1.ac-images.myspacecdn.com"), picasaImageServer(),
          std::string("s12.photobucket.com"), "tn3-1." + toUtf8(domain), "fc01." + toUtf8(domain), kodakImageServer()})
        shim::LoopbackHosts::map(host, site.port());
    const ContentFeed::ItemPtr items[] = {
        firstItem<FacebookContentFeed>("sites/facebook/album.html",
                                       std::wstring(L"http://") + FacebookSiteData::mainHost + L"/album.php?aid=5"),
        firstItem<MyspaceContentFeed>("sites/myspace/pictures.html",
                                      std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost + L"/index.cfm"),
        firstItem<PicasaContentFeed>("sites/picasa/album.html",
                                     std::wstring(L"http://") + PicasaSiteData::albumHost + L"/ana/Trip"),
        firstItem<PhotobucketContentFeed>("sites/photobucket/album.html", L"http://s12.photobucket.com/albums/x1/ana/"),
        firstItem<DeviantArtContentFeed>("sites/deviantart/gallery.html", L"http://ana." + domain + L"/gallery/"),
        firstItem<KodakContentFeed>("sites/kodak/album.html",
                                    std::wstring(L"http://") + KodakSiteData::mainHost + L"/BrowsePhotos.jsp?collid=1"),
    };
    for (const ContentFeed::ItemPtr& item : items) {
        // Here the ASSERT stands in the test body, so a missing item ends the whole test. It also
        // guards the trace below, which reads the item's id.
        ASSERT_TRUE(item);
        for (const wchar_t* key : {L"thumbnailUrls", L"hiResContentUrls"}) {
            SCOPED_TRACE(toUtf8(item->getString(L"id") + L" " + key));
            const std::vector<std::wstring> candidates = item->getStringList(key);
            ASSERT_FALSE(candidates.empty());
            // The whole record is compared: exactly one request, for the first candidate. Further
            // candidates in the list must stay unasked once the first has loaded.
            EXPECT_EQ(std::vector<std::string>{withoutScheme(candidates[0])}, load(candidates));
        }
    }
}
