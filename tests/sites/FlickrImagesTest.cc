// test-labels: sites-core threads
// The viewer's image loader over the candidates of a photo item: the large
// image is asked for first, and a size the site does not have (answered with
// a redirect to its unavailable-photo image) gives way to the next one. The
// site's page and image hosts are served on loopback.
#include "sites/FlickrContentFeed.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "feeds/WebPage.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "render/ImageLoader.h"
#include "sites/FlickrSiteData.h"
#include "support/BitmapLoaderFixture.h"
#include "support/LiveTab.h"
#include "support/SiteFixtures.h"
#include "support/TestImages.h"

#include <mutex>

using namespace tesvara;
using namespace tesvara::test;

// Serves one photo in a few sizes and keeps a list of what was asked for. The large size "_b" is
// answered with a redirect, "_o" and "_m" with a small PNG, and everything else with 404. The
// handler runs on the server's side while the test runs the queue, so the list is shared under the
// mutex.
class FlickrImagesTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        const std::string mainHost = toUtf8(FlickrSiteData::mainHost);
        const std::string placeholder = toUtf8(FlickrSiteData::unavailablePhotoPath) + ".gif";
        const std::string png(reinterpret_cast<const char*>(pngBytes.data()), pngBytes.size());
        // The local strings are captured by copy because the handler is called after SetUp has
        // returned. The mutex and the list are members and are reached through the captured this
        // pointer.
        site.server().Get(".*", [=](const httplib::Request& request, httplib::Response& response) {
            {
                // The request is noted before it is answered, so redirects and 404s are listed
                // too. The lock ends with the block and is not held while the answer is built.
                std::lock_guard<std::mutex> lock(mutex);
                arrivals.push_back(request.get_header_value("Host") + request.path);
            }
            if (request.path == "/11/1001_a1b2c3_b.jpg")
                response.set_redirect("http://" + mainHost + placeholder);
            else if (request.path == "/11/1001_a1b2c3_o.jpg" || request.path == "/11/1001_a1b2c3_m.jpg")
                response.set_content(png, "image/png");
            else
                response.status = 404;
        });
        site.start();
        // Both names lead to the same server. The entries in the list therefore start with the
        // Host header, which tells image requests from page requests.
        shim::LoopbackHosts::map(mainHost, site.port());
        shim::LoopbackHosts::map(imageHost, site.port());
    }

    void TearDown() override
    {
        BitmapLoaderFixture::TearDown();
        // The names stay mapped until the base class has finished, so a load still running during
        // its TearDown reaches the loopback server.
        shim::LoopbackHosts::clear();
    }

    std::vector<std::string> seen()
    {
        // Returns a copy made under the lock, which the caller can compare while further requests
        // arrive.
        std::lock_guard<std::mutex> lock(mutex);
        return arrivals;
    }

    const std::string imageHost = "farm1." + toUtf8(FlickrSiteData::staticImageHostFragment);
    const std::vector<uint8_t> pngBytes = encodePng(3, 2, std::vector<Rgba>(6, Rgba{200, 100, 50, 255}));
    std::mutex mutex;
    std::vector<std::string> arrivals;
    // Declared last and so destroyed first, before the mutex and the list that its handler uses.
    LoopbackServer site;
};

TEST_F(FlickrImagesTest, TheLargeImageIsAskedForFirstAndAMissingSizeGivesWay)
{
    WebPage page(std::wstring(L"http://") + FlickrSiteData::mainHost + L"/photos/ana/", nullptr);
    page.setDocument(livePageDocument(siteFixture("sites/flickr/member.html")));
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(feed && !feed->items().empty());
    const ContentFeed::ItemPtr item = feed->firstItem();

    ImageLoader full;
    full.loadUrls(item->getStringList(L"hiResContentUrls"));
    ASSERT_TRUE(runQueueUntil(queue, [&] { return full.state != ImageLoader::Loading; }));
    EXPECT_EQ(ImageLoader::Loaded, full.state);
    ASSERT_TRUE(full.bitmap);
    // The bitmap carries the address of the candidate that was loaded: "_b" was redirected, so the
    // second entry "_o" is the one shown.
    EXPECT_EQ(fromUtf8("http://" + imageHost + "/11/1001_a1b2c3_o.jpg"), full.bitmap->url());
    // The placeholder itself is never fetched.
    EXPECT_EQ((std::vector<std::string>{imageHost + "/11/1001_a1b2c3_b.jpg", imageHost + "/11/1001_a1b2c3_o.jpg"}),
              seen());

    ImageLoader thumbnail;
    thumbnail.loadUrls(item->getStringList(L"thumbnailUrls"));
    ASSERT_TRUE(runQueueUntil(queue, [&] { return thumbnail.state != ImageLoader::Loading; }));
    EXPECT_EQ(ImageLoader::Loaded, thumbnail.state);
    // The list still holds the two requests of the full image, so only its last entry belongs to
    // the thumbnail.
    EXPECT_EQ(imageHost + "/11/1001_a1b2c3_m.jpg", seen().back());
    page.close();
}
