// test-labels: platform-browser sites-youtube-search sites-photo-social sites-search-social
// The stand-in browser run as a program on a command script, headless, on
// the test clock and the software back end: a faulty script is refused
// before anything happens; a tab on a page that announces a feed, on a
// local folder, on the video site's or the picture search engine's results
// or on the social network's album (their hosts served on loopback), and a
// press of the toolbar button show the wall.
#include "platform/shim/raster/FramePng.h"
#include "sites/AskImagesSiteData.h"
#include "sites/FacebookSiteData.h"
#include "sites/YouTubeSiteData.h"
#include "feeds/YouTubeVideoUrl.h"
#include "support/Fixtures.h"
#include "support/GoldenImage.h"
#include "support/HostRun.h"
#include "support/LoopbackServer.h"
#include "support/SiteFixtures.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>
#include <string>
#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

std::string writeScript(const ScratchHome& home, const std::string& text)
{
    const std::string path = home.file("commands.script");
    std::ofstream(path) << text;
    return path;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// The script is read whole first: a fault on its last line keeps the
// commands before it from running, and the module is not even registered.
TEST(TesvaraHostScript, AFaultyScriptEndsTheRunBeforeAnythingHappens)
{
    ScratchHome home;
    const std::string snapshot = home.file("never.png");
    const std::string scripts[] = {
        "open about:blank\nsnapshot " + snapshot + "\nhover img 0\n",
        "snapshot " + snapshot + "\nfly away\n",
    };
    for (const std::string& script : scripts) {
        std::string output;
        EXPECT_EQ(runProgram({kHost, "--headless", "--script", writeScript(home, script)}, home.environment(),
                             &output),
                  2)
            << script;
        EXPECT_EQ(output, "");
        EXPECT_FALSE(exists(snapshot));
        EXPECT_FALSE(exists(home.file("registry.sqlite"))) << "nothing was registered";
    }
    EXPECT_EQ(runProgram({kHost, "--headless", "--script", home.file("missing.script")}, home.environment()), 2);
}

namespace {

// Opens url in a tab, presses the toolbar button and compares the viewer's
// snapshot with the golden picture.
::testing::AssertionResult buttonShowsWall(const std::string& url, const std::string& golden,
                                           const std::map<std::string, std::string>& extraEnvironment = {})
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environment();
    for (const auto& entry : extraEnvironment)
        environment[entry.first] = entry.second;
    const std::string snapshot = home.file("wall.png");
    const std::string script = "open " + url + "\n"
                               "wait-idle\n"
                               "button\n"
                               "snapshot " + snapshot + "\n"
                               "quit\n";
    const int status = runProgram({kHost, "--headless", "--script", writeScript(home, script)}, environment);
    if (status != 0)
        return ::testing::AssertionFailure() << "tesvara-host ended with " << status;
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    if (!frame)
        return ::testing::AssertionFailure() << "no snapshot was written";
    return matchesGolden(*frame, golden);
}

} // namespace

// A tab on a page that announces a Media RSS feed, and a press of the
// toolbar button: the viewer opens on the feed, and its wall is the one a
// launch of the same feed shows.
TEST(TesvaraHostScript, TheToolbarButtonOnAPageThatAnnouncesAFeedShowsTheFeedsWall)
{
    ThumbnailFeedServer feed;
    EXPECT_TRUE(buttonShowsWall(feed.pageUrl(), "host/launch-feed-wall.png"));
}

// A tab on a local folder shows the folder's listing page; the button
// shows the folder's pictures on the wall.
TEST(TesvaraHostScript, TheToolbarButtonOnALocalFolderShowsItsPictures)
{
    TempDir pictures;
    const Rgba colours[] = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> jpeg = encodeSolidJpeg(200, 150, colours[i]);
        std::ofstream(pictures.file("picture-" + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    std::ofstream(pictures.file("notes.txt")) << "not a picture";
    EXPECT_TRUE(buttonShowsWall("file://" + pictures.path() + "/", "host/local-folder-wall.png"));
}

// A tab on the video site's results page, the site's page and thumbnail
// hosts played by a loopback server: the button shows the page's videos.
TEST(TesvaraHostScript, TheToolbarButtonOnTheVideoSitesResultsShowsItsVideos)
{
    // The results page, the page after it and the page before it (a
    // member's page, which has no pager).
    std::map<std::string, std::string> pages = {
        {"/results?search_query=cats", siteFixture("sites/youtube/results.html")},
        {"/results?search_query=cats&page=3", siteFixture("sites/youtube/results-page3.html")},
        {"/results?search_query=cats&page=1", siteFixture("sites/youtube/user.html")},
    };
    std::map<std::string, std::string> thumbnails;
    const Rgba colours[] = {{200, 60, 40}, {40, 160, 70}, {50, 90, 200}, {230, 200, 60}, {150, 60, 180}, {60, 190, 190}};
    const char* ids[] = {"vid1", "vid2", "vid-3_x", "vid5", "vid8", "own1"};
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t> jpeg = encodeSolidJpeg(120, 90, colours[i]);
        thumbnails[std::string("/vi/") + ids[i] + "/default.jpg"] = std::string(jpeg.begin(), jpeg.end());
    }
    LoopbackServer site;
    site.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        const bool onPages = request.get_header_value("Host").rfind(toUtf8(youTubeMainHost), 0) == 0;
        const auto found = onPages ? pages.find(request.target) : thumbnails.find(request.target);
        if (found == (onPages ? pages.end() : thumbnails.end()))
            response.status = 404;
        else
            response.set_content(found->second, onPages ? "text/html" : "image/jpeg");
    });
    site.start();
    const std::string port = std::to_string(site.port());
    EXPECT_TRUE(buttonShowsWall("http://" + toUtf8(youTubeMainHost) + "/results?search_query=cats",
                                "host/youtube-results-wall.png",
                                {{"TESVARA_LOOPBACK_HOSTS", toUtf8(youTubeMainHost) + "=" + port + "," +
                                                                toUtf8(YouTubeSiteData::thumbnailHost) + "=" +
                                                                port}}));
}

// A tab on the picture search engine's results page, the engine and the
// thumbnail host played by a loopback server: the button shows the page's
// pictures, with those of the engine's next page.
TEST(TesvaraHostScript, TheToolbarButtonOnThePictureSearchResultsShowsItsPictures)
{
    const std::string engine = toUtf8(AskImagesSiteData::searchHost);
    std::map<std::string, std::string> files = {
        {engine + "/pictures?q=cats", siteFixture("sites/ask/results.html")},
        {engine + "/pictures?q=cats&page=2&jss=0", siteFixture("sites/ask/results-page2.html")},
    };
    const Rgba colours[] = {{200, 60, 40}, {40, 160, 70}, {50, 90, 200}, {230, 200, 60}};
    const std::string thumbnails[] = {"thm.thumbs.example/t/one.jpg", "thm.thumbs.example/t/two.jpg",
                                      engine + "/t/three.jpg", "thm.thumbs.example/t/eleven.jpg"};
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> jpeg = encodeSolidJpeg(120, 90, colours[i]);
        files[thumbnails[i]] = std::string(jpeg.begin(), jpeg.end());
    }
    LoopbackServer site;
    site.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        std::string host = request.get_header_value("Host");
        host = host.substr(0, host.find(':'));
        const auto found = files.find(host + request.target);
        if (found == files.end())
            response.status = 404;
        else
            response.set_content(found->second, endsWith(found->first, std::string(".jpg")) ? "image/jpeg" : "text/html");
    });
    site.start();
    const std::string port = std::to_string(site.port());
    EXPECT_TRUE(buttonShowsWall("http://" + engine + "/pictures?q=cats", "host/ask-results-wall.png",
                                {{"TESVARA_LOOPBACK_HOSTS", engine + "=" + port + ",thm.thumbs.example=" + port}}));
}

// A tab on an album of the social network, its page and photo hosts played
// by a loopback server: the button shows the album's photos, the next page's
// included.
TEST(TesvaraHostScript, TheToolbarButtonOnASocialNetworksAlbumShowsItsPhotos)
{
    const std::map<std::string, std::string> pages = {
        {"/album.php?aid=5&id=7", siteFixture("sites/facebook/album.html")},
        {"/album.php?aid=5&id=7&page=2", siteFixture("sites/facebook/album-page2.html")},
    };
    std::map<std::string, std::string> photos;
    const Rgba colours[] = {{210, 90, 40}, {60, 170, 90}, {70, 80, 210}, {220, 190, 70}};
    const char* names[] = {"/v1/123/s123_456_789.jpg", "/v1/124/s124_1_2.jpg", "/v1/125/s125_3_4.jpg",
                           "/v1/127/s127_7_8.jpg"};
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> jpeg = encodeSolidJpeg(130, 98, colours[i]);
        photos[names[i]] = std::string(jpeg.begin(), jpeg.end());
    }
    const std::string pageHost = toUtf8(FacebookSiteData::mainHost);
    const std::string photoHost = facebookPhotoServer().substr(std::string("http://").size());
    LoopbackServer site;
    site.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        const bool onPages = request.get_header_value("Host").rfind(pageHost, 0) == 0;
        const auto& served = onPages ? pages : photos;
        const auto found = served.find(request.target);
        if (found == served.end())
            response.status = 404;
        else
            response.set_content(found->second, onPages ? "text/html" : "image/jpeg");
    });
    site.start();
    const std::string port = std::to_string(site.port());
    EXPECT_TRUE(buttonShowsWall("http://" + pageHost + "/album.php?aid=5&id=7", "host/facebook-album-wall.png",
                                {{"TESVARA_LOOPBACK_HOSTS", pageHost + "=" + port + "," + photoHost + "=" + port}}));
}
