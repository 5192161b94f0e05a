// test-labels: first-start failures-shown browser-road
// What the host tells a user whose feed or page the viewer shows without a
// single picture because none could be loaded: the first picture's address
// (without its query) and why (the server's answer, or none in time), not
// that the feed holds nothing the viewer recognises. On a first start.
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SilentPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

// A Media RSS feed of three items whose pictures lie at base + "N.jpg".
std::string feedOfPicturesAt(const std::string& base)
{
    std::string items;
    for (int i = 0; i < 3; ++i) {
        const std::string url = base + std::to_string(i) + ".jpg?key=secret";
        items += "<item><title>Item " + std::to_string(i) + "</title><guid>i" + std::to_string(i) +
                 "</guid><media:content url=\"" + url + "\" type=\"image/jpeg\" width=\"160\" height=\"120\"/>"
                 "<media:thumbnail url=\"" + url + "\"/></item>";
    }
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">"
           "<channel><title>Three</title>" + items + "</channel></rss>";
}

} // namespace

TEST(PictureFailures, TheHostNamesTheFirstPictureThatCouldNotBeLoadedAndWhy)
{
    SilentPort silent;
    LoopbackServer server;
    const std::string missing = "/missing/";
    server.server().Get("/gone.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(feedOfPicturesAt(server.url(missing)), "application/rss+xml");
    });
    server.server().Get("/stalled.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(feedOfPicturesAt(silent.url("/")), "application/rss+xml");
    });
    server.server().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html><head><title>Gone</title><link rel=\"alternate\" "
                             "type=\"application/rss+xml\" title=\"Gone\" href=\"/gone.xml\"></head>"
                             "<body><h1>Gone pictures</h1></body></html>",
                             "text/html");
    });
    // Everything else, the pictures first, is not found.
    server.server().Get(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.start();

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
        const char* cause;
    } cases[] = {
        {"a feed whose pictures are not found", {"--launch-feed", server.url("/gone.xml")},
         "none of the feed's pictures could be loaded; the first: " + server.url(missing),
         ".jpg: the server answered 404 (Not Found)"},
        {"a feed whose picture server never answers", {"--launch-feed", server.url("/stalled.xml")},
         "none of the feed's pictures could be loaded; the first: " + silent.url("/"),
         ".jpg: no answer from the server (timed out)"},
        {"a page whose feed's pictures are not found", {"--open", server.url("/page.html")},
         "none of the page's pictures could be loaded; the first: " + server.url(missing),
         ".jpg: the server answered 404 (Not Found)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchHome home;
        std::map<std::string, std::string> environment = home.environment();
        // A transfer that stalls fails after two seconds instead of thirty.
        environment["TESVARA_LOW_SPEED_SECONDS"] = "2";
        std::vector<std::string> command = {kHost, "--headless"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const ErrorsOfRun run = runForErrors(command, environment);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(lineCount(run.errors), 1) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.cause), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("secret"), std::string::npos) << "a picture's query is not shown: " << run.errors;
    }
}
