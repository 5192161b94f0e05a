// test-labels: failures-shown browser-road
// What the host tells a user whose feed or page could not be loaded, or
// whose page's feed could not be: one line that names the cause (no answer and which way, in the words it uses
// for pictures; the server's status; a reply that is not a feed, and why),
// never the address's query. A feed on the web that cannot be fetched still
// opens the viewer, which says so in its own words: the host's line says
// what the viewer's own load found. A page that holds no media names the
// frames that showed empty, and why.
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SilentPort.h"
#include "support/SlowFramesServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

} // namespace

TEST(LoadFailures, TheHostNamesTheCauseOfAFeedOrPageThatCannotBeLoaded)
{
    LoopbackServer server;
    server.server().Get("/broken.xml", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("<html><body>oops</body></html>", "text/html");
    });
    server.server().Get("/garbled.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>Unclosed <b>tag"
                             "</title></item></channel></rss>",
                             "application/rss+xml");
    });
    server.server().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html><head><title>Pictures</title></head>"
                             "<body><h1>Pictures</h1></body></html>",
                             "text/html");
    });
    // A page that announces a feed on the refusing port.
    std::string refused;
    server.server().Get("/refused-feed.html", [&refused](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html><head><link rel=\"alternate\" type=\"application/rss+xml\" "
                             "href=\"" + refused + "\"></head><body><h1>Pictures</h1></body></html>",
                             "text/html");
    });
    server.start();
    SilentPort silent;
    // A page with no media of its own, whose first frame's server never
    // answers (given up at the stalled transfer's two seconds below) and
    // whose second it does not have.
    SlowFramesServer frames({SlowFramesServer::Silent, SlowFramesServer::Missing});
    TempDir folder;
    refused = refusingUrl("/feed.xml?key=secret");
    const std::string refusedWithoutQuery = refused.substr(0, refused.find('?'));

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {"a refused feed", {"--launch-feed", refused}, "could not be loaded: no answer from the server (refused)"},
        {"a feed whose server never answers", {"--launch-feed", silent.url("/feed.xml?key=secret")},
         "could not be loaded: no answer from the server (timed out)"},
        {"a feed answered with 500", {"--launch-feed", server.url("/broken.xml?key=secret")},
         "could not be loaded: the server answered 500 (Internal Server Error)"},
        {"a reply that is not a feed", {"--launch-feed", server.url("/garbled.xml?key=secret")},
         "could not be loaded: the reply is not a feed: "},
        {"a web page given as a feed", {"--launch-feed", server.url("/page.html?key=secret")},
         "could not be loaded: the reply is not a feed: it is a web page"},
        {"a refused page", {"--open", refused}, "the page could not be loaded: no answer from the server (refused)"},
        {"a page whose server never answers", {"--open", silent.url("/page.html?key=secret")},
         "the page could not be loaded: no answer from the server (timed out)"},
        {"a page answered with 500", {"--open", server.url("/broken.xml?key=secret")},
         "the page could not be loaded: the server answered 500 (Internal Server Error)"},
        {"a page whose feed is refused", {"--open", server.url("/refused-feed.html?key=secret")},
         "the page's feed " + refusedWithoutQuery + " could not be loaded: no answer from the server (refused)"},
        {"a page whose frames show empty", {"--open", frames.pageUrl() + "?key=secret"},
         "the page holds no media the viewer recognises (its frame " + frames.frameUrl(2)
             + " could not be loaded: the server answered 404 (Not Found); its frame " + frames.frameUrl(1)
             + " could not be loaded: no answer from the server (timed out))"},
        {"a folder given as a feed", {"--launch-feed", folder.path()},
         "this is a folder, not a feed; tesvara-host --open " + folder.path() + " shows its pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchHome home;
        std::string errors;
        ASSERT_TRUE(home.startOnce(kHost, &errors)) << errors;
        const std::string snapshot = home.file("viewer.png");
        std::vector<std::string> command = {kHost, "--headless", "--snapshot", snapshot};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        std::map<std::string, std::string> environment = home.environment();
        // A transfer that stalls fails after two seconds instead of thirty.
        environment["TESVARA_LOW_SPEED_SECONDS"] = "2";
        const ErrorsOfRun run = runForErrors(command, environment);
        EXPECT_NE(run.status, 0);
        // The feed road opens the viewer on a feed of the web whatever
        // became of it; the page road needs the page for it.
        const bool webFeed = c.arguments[0] == "--launch-feed" && c.arguments[1].compare(0, 7, "http://") == 0;
        EXPECT_EQ(::access(snapshot.c_str(), F_OK) == 0, webFeed) << snapshot;
        EXPECT_EQ(lineCount(run.errors), 1) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        // The address is named as the user gave it, and nowhere else.
        const size_t secret = run.errors.find("secret");
        EXPECT_TRUE(secret == std::string::npos || run.errors.find("secret", secret + 1) == std::string::npos)
            << run.errors;
    }
}
