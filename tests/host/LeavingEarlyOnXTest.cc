// test-labels: first-start failures-shown
// A user who closes the viewer with Escape soon after it shows, on the feed
// road: the host ends within seconds, whatever the feed's server does, and
// its last words are true. Nothing failed yet (a feed that works, one whose
// server has not answered): status 0 and nothing on standard error. A try
// of the feed had failed (refused, an error status): that cause, in the
// viewer's own words, and status 1; the viewer had said the feed holds
// nothing it can show: that, and status 1; never that the viewer "still
// changed" or "could not be read". Real clock, and the transfer's own time
// limits, as a user has them.
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/LoopbackServer.h"
#include "support/SilentPort.h"
#include "support/ViewerWords.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
constexpr double kWindowSeconds = 60;
// A few seconds, as a user counts them: well short of the half minute a
// stalled transfer of the host's own once held it.
constexpr double kEndSeconds = 10;

struct Left {
    int status = -1;
    bool ended = false;
    // Real seconds from Escape to the host's end.
    double endSeconds = 0;
    std::string errors;
};

// Launches the feed on the display, waits for the viewer, lets `before`
// pass (it waits for the feed's first try to fail, for what the viewer
// says, or half a second), presses Escape and waits for the host's end.
Left leaveEarly(const XvfbServer& display, const std::string& feed, const std::function<void()>& before)
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    RunningProgram host(home.withErrorsToFile({kHost, "--launch-feed", feed}), environment);
    const XDesktop desktop(display.display());
    Left left;
    if (desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty()) {
        ADD_FAILURE() << "the viewer did not open: " << fileText(home.file("errors"));
        host.signal(SIGKILL);
        host.wait();
        return left;
    }
    before();
    EXPECT_TRUE(desktop.pressKey("Escape"));
    const auto pressed = std::chrono::steady_clock::now();
    left.ended = host.waitAtMost(60, &left.status);
    left.endSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    if (!left.ended) {
        host.signal(SIGKILL);
        host.wait();
    }
    left.errors = fileText(home.file("errors"));
    return left;
}

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

TEST(LeavingEarlyOnX, EscapeSoonAfterTheViewerShowsEndsTheHostAtOnceWithTrueWords)
{
    XvfbServer display(1024, 768);
    ASSERT_TRUE(display.running()) << display.error();

    ThumbnailFeedServer working;
    SilentPort silent;
    std::atomic<int> errorsAnswered{0};
    std::atomic<int> redirectsAnswered{0};
    const std::string refused = refusingUrl("/feed.xml");
    LoopbackServer failing;
    failing.server().Get("/broken.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("<html><body>oops</body></html>", "text/html");
        ++errorsAnswered;
    });
    // A refused address gives no sign of a try; one reached through a
    // redirect shows each try as a request here.
    failing.server().Get("/moved.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", refused);
        ++redirectsAnswered;
    });
    failing.server().Get("/empty.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Nothing</title></channel></rss>",
                             "application/rss+xml");
    });
    const XDesktop desktop(display.display());
    failing.start();
    // The viewer tells a failed try before it asks again, so a second
    // request means the first failure is known.
    const auto secondRequest = [](const std::atomic<int>& requests) {
        return [&requests] {
            for (int look = 0; look < 6000 && requests < 2; ++look)
                pause(0.01);
        };
    };

    const struct {
        const char* name;
        std::string feed;
        std::function<void()> before;
        int status;
        std::string says; // empty: nothing at all
    } cases[] = {
        // Left once the first try has failed, though the viewer still has
        // tries to make.
        {"a refused feed", failing.url("/moved.xml"), secondRequest(redirectsAnswered), 1,
         failing.url("/moved.xml") + ": could not be loaded: no answer from the server (refused)"},
        {"a feed answered with 500", failing.url("/broken.xml"), secondRequest(errorsAnswered), 1,
         failing.url("/broken.xml") + ": could not be loaded: the server answered 500 (Internal Server Error)"},
        // The viewer says so in its status panel, in far more words than its
        // "Loading...", at once; the user leaves on reading them.
        {"a feed that holds nothing to show", failing.url("/empty.xml"),
         [&] {
             EXPECT_TRUE(desktop.waitUntilScreenShows(
                 1024, 768, [](const shim::FrameBuffer& screen) { return statusWords(screen) > 300; }));
         },
         1, failing.url("/empty.xml") + ": the feed holds no media the viewer recognises"},
        {"a feed that works", working.feedUrl(), [] { pause(0.5); }, 0, ""},
        {"a feed whose server never answers", silent.url("/feed.xml"), [] { pause(0.5); }, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Left left = leaveEarly(display, c.feed, c.before);
        ASSERT_TRUE(left.ended) << "the host kept running after Escape: " << left.errors;
        EXPECT_LT(left.endSeconds, kEndSeconds) << left.errors;
        EXPECT_TRUE(WIFEXITED(left.status)) << left.status;
        EXPECT_EQ(WEXITSTATUS(left.status), c.status) << left.errors;
        if (c.says.empty())
            EXPECT_EQ(left.errors, "");
        else
            EXPECT_EQ(left.errors, "tesvara-host: " + c.says + "\n");
    }
}
