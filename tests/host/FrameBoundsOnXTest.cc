// test-labels: first-start browser-road
// Pages a hostile or careless site serves, opened as a user opens them
// (`--open`, or a script's open) on an X display: a page that frames itself,
// or fresh pages that each frame more; frames of megabytes; a page from the
// web that frames this computer's files and folders; a frame on a name whose
// lookup never ends. The stand-in browser keeps to its bounds: the viewer
// within 25 s, the host under a gigabyte and a thousand descriptors, and
// gone within 5 s of its tab's close whatever its frames' transfers hold; no
// file of this computer is read for a page from the web; its line names a
// few frames that showed empty and counts the rest, with no password. Real
// clock, as a user's; nothing but loopback is ever reached.
#include "host/BrowserTab.h"
#include "host/PageTransfers.h"

#include "support/DisplayLanes.h"
#include "support/Fixtures.h"
#include "support/HangingLookup.h"
#include "support/HoldingPort.h"
#include "support/HostRun.h"
#include "support/ProcessMemory.h"
#include "support/SanitizerBuild.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;
using tesvara::host::BrowserTab;
using tesvara::host::PageTransfers;

namespace {

const std::string kHost = outputPath("tesvara-host");
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char kTabClass[] = "^Stand-in Browser Tab$";
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
// Conditions the test waits for, generous for a busy machine.
constexpr double kStepSeconds = 60;
// What a user waits for the viewer, a frame's bound included.
constexpr double kViewerSeconds = 25;
// From a tab's close to the host's end; twice that where a sanitizer slows
// every thread, the module's digest of the frames' pages included.
constexpr double kEndSeconds = kSanitizerBuild ? 10 : 5;
constexpr size_t kMostHostBytes = size_t(1) << 30;
constexpr size_t kMostDescriptors = 1000;

// What a running host holds: the most memory it has had resident, and the
// most descriptors it had open, looked at every few hundredths of a second.
class HostWatch {
public:
    explicit HostWatch(pid_t pid) : pid_(pid), thread_([this] { run(); }) {}
    ~HostWatch()
    {
        stop_ = true;
        thread_.join();
    }
    size_t peakBytes() const { return peak_; }
    size_t mostDescriptors() const { return descriptors_; }

private:
    void run()
    {
        while (!stop_) {
            peak_ = std::max<size_t>(peak_, processStatusBytes("VmHWM", pid_));
            descriptors_ = std::max<size_t>(descriptors_, openDescriptors(pid_));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const pid_t pid_;
    std::atomic<size_t> peak_{0};
    std::atomic<size_t> descriptors_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A site of pages that frame: under "/f/" every page frames itself `self`
// times (its own address, then with a fragment), and `fresh` pages under it
// ("0/", "1/", ...) that do the same, and each of `elsewhere` addresses. The
// top page ("/f/") announces a feed and shows one of its pictures. Every
// page asked for is counted.
class FramingSite {
public:
    FramingSite(ThumbnailFeedServer& feed, int self, int fresh, const std::vector<std::string>& elsewhere = {})
    {
        std::string frames;
        for (int i = 0; i < self; ++i)
            frames += i % 2 ? "<iframe src=\"#" + std::to_string(i) + "\"></iframe>" : "<iframe src=\"\"></iframe>";
        for (int i = 0; i < fresh; ++i)
            frames += "<iframe src=\"" + std::to_string(i) + "/\"></iframe>";
        for (const std::string& url : elsewhere)
            frames += "<iframe src=\"" + url + "\"></iframe>";
        const std::string pictures = feed.feedUrl().substr(0, feed.feedUrl().rfind('/')) + "/thumbs/0.jpg";
        const std::string top = "<!DOCTYPE html><html><head><title>Framed</title>"
                                "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Four\" href=\""
                                + feed.feedUrl() + "\"></head><body><p><img src=\"" + pictures
                                + "\" width=\"160\" height=\"120\"></p>" + frames + "</body></html>";
        const std::string inner = "<!DOCTYPE html><html><body><p>Framed</p>" + frames + "</body></html>";
        server_.server().Get("/f/.*", [this, top, inner](const httplib::Request& request, httplib::Response& response) {
            ++asked_;
            response.set_content(request.path == "/f/" ? top : inner, "text/html");
        });
        server_.start();
    }

    std::string url() const { return server_.url("/f/"); }
    int asked() const { return asked_; }

private:
    std::atomic<int> asked_{0};
    LoopbackServer server_;
};

// One run of the host on a display, past the first start, its errors in a
// file; watched from its start.
class HostOnX {
public:
    explicit HostOnX(const XvfbServer& display) : desktop_(display.display())
    {
        std::string firstStart;
        if (!display.running())
            error_ = display.error();
        else if (!home_.startOnce(kHost, &firstStart))
            error_ = "the first start failed: " + firstStart;
        environment_ = home_.environmentOnDisplay(display.display());
        environment_.erase("TESVARA_TEST_CLOCK");
    }

    // Empty when the display and the first start are ready.
    const std::string& error() const { return error_; }
    std::map<std::string, std::string>& environment() { return environment_; }
    const ScratchHome& home() const { return home_; }
    const XDesktop& desktop() const { return desktop_; }

    void start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {kHost};
        command.insert(command.end(), arguments.begin(), arguments.end());
        begun_ = std::chrono::steady_clock::now();
        host_.reset(new RunningProgram(home_.withErrorsToFile(command), environment_));
        watch_.reset(new HostWatch(host_->pid()));
    }
    double secondsSinceStart() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
    }
    // The seconds from the host's start until the viewer showed; negative
    // when it did not within `seconds`.
    double secondsToViewer(double seconds = kStepSeconds) const
    {
        return desktop_.waitForWindow(kViewerClass, true, seconds).empty() ? -1 : secondsSinceStart();
    }
    std::string errors() const { return fileText(home_.file("errors")); }
    RunningProgram& host() { return *host_; }
    const HostWatch& watch() const { return *watch_; }

    // The user closes the viewer once it shows the feed, if it is shown,
    // then the tab: the host ends within kEndSeconds, status 0, having said
    // nothing. Empty when so.
    std::string leave()
    {
        if (!desktop_.visibleWindow(kViewerClass).empty()
            && (!desktop_.waitUntilScreenShows(kScreenWidth, kScreenHeight, ThumbnailFeedServer::shownOn, kStepSeconds)
                || !desktop_.pressKey("Escape")
                || !desktop_.waitForWindow(kViewerClass, false, kStepSeconds).empty()))
            return "the viewer did not show the feed, or Escape did not close it";
        const std::string tab = desktop_.visibleWindow(kTabClass);
        if (tab.empty() || !desktop_.requestClose(tab))
            return "no tab to close";
        return ended();
    }
    // The host ends within kEndSeconds, status 0, having said nothing.
    std::string ended()
    {
        int status = -1;
        if (!host_->waitAtMost(kEndSeconds, &status))
            return "the host kept running after its tab was closed";
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "status " + std::to_string(status) + ": " + errors();
        return errors();
    }

private:
    ScratchHome home_;
    XDesktop desktop_;
    std::string error_;
    std::map<std::string, std::string> environment_;
    std::chrono::steady_clock::time_point begun_;
    std::unique_ptr<RunningProgram> host_;
    std::unique_ptr<HostWatch> watch_;
};

// Whatever opens a file or folder watched: nothing of them is read unseen.
class OpenWatch {
public:
    explicit OpenWatch(const std::vector<std::string>& paths) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string& path : paths)
            ::inotify_add_watch(watch_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(watch_); }
    // How many opens and reads it saw so far.
    int seen()
    {
        char events[4096] __attribute__((aligned(__alignof__(inotify_event))));
        for (;;) {
            const ssize_t got = ::read(watch_, events, sizeof events);
            if (got <= 0)
                return seen_;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                ++seen_;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    const int watch_;
    int seen_ = 0;
};

} // namespace

// A page that frames itself ten times, and one whose ten fresh frames do the
// same at every level: the viewer comes on the page's feed within 25 s, the
// host under a gigabyte and a thousand descriptors, and the host ends within
// 5 s of its tab's close.
TEST(FrameBoundsOnX, APageThatFramesItselfGetsItsViewerAndEndsWithItsTab)
{
    ThumbnailFeedServer feed;
    const struct {
        const char* name;
        int fresh;
    } cases[] = {
        {"ten frames of itself", 0},
        {"ten of itself and ten fresh pages that do the same", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FramingSite site(feed, 10, c.fresh);
        XvfbServer display(kScreenWidth, kScreenHeight);
        HostOnX run(display);
        ASSERT_EQ("", run.error());
        run.start({"--open", site.url()});
        const double viewerSeconds = run.secondsToViewer();
        ASSERT_GE(viewerSeconds, 0) << run.errors();
        EXPECT_LT(viewerSeconds, kViewerSeconds) << run.errors();
        const size_t peak = run.watch().peakBytes();
        const size_t descriptors = run.watch().mostDescriptors();
        EXPECT_LT(peak, kMostHostBytes);
        EXPECT_LT(descriptors, kMostDescriptors);
        // Each page once, the frames no more than a tab holds.
        EXPECT_LE(site.asked(), 1 + BrowserTab::kMostFrames);
        if (c.fresh) {
            EXPECT_GT(site.asked(), 1);
        } else {
            EXPECT_EQ(1, site.asked());
        }
        EXPECT_EQ("", run.leave());
        std::printf("%s: viewer after %.1f s, %zu MB at most, %zu descriptors at most, %d pages asked for\n",
                    c.name, viewerSeconds, peak >> 20, descriptors, site.asked());
    }
}

// A page that frames itself thirty times, thirty fresh pages that do the
// same, and thirty frames whose server never answers: its tab, closed while
// those frames wait their turn for a connection, takes the host with it
// within 5 s, with a window manager and without; the frames that waited
// their turn never reach their server.
TEST(FrameBoundsOnX, ATabClosedWhileThirtyFramesOfItselfLoadEndsTheHostAtOnce)
{
    ThumbnailFeedServer feed;
    const auto oneRun = [&feed](const XvfbServer& display) -> std::string {
        HoldingPort silent;
        std::vector<std::string> silentFrames;
        for (int i = 0; i < 30; ++i)
            silentFrames.push_back(silent.url("/ad-" + std::to_string(i) + ".html"));
        FramingSite site(feed, 30, 30, silentFrames);
        HostOnX run(display);
        if (!run.error().empty())
            return run.error();
        const std::string script = run.home().file("open.script");
        std::ofstream(script) << "open " << site.url() << "\n";
        run.start({"--script", script});
        const std::string tab = run.desktop().waitForWindow(kTabClass, true, kStepSeconds);
        if (tab.empty())
            return "no tab came: " + run.errors();
        // The frames that never answer hold the connections their server
        // may have; the rest wait behind them.
        const int most = static_cast<int>(PageTransfers::kMostPerHost);
        for (int look = 0; look < 600 && silent.connections() < most; ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (silent.connections() != most)
            return std::to_string(silent.connections()) + " connections to the silent server: " + run.errors();

        const double closedAt = run.secondsSinceStart();
        if (!run.desktop().requestClose(tab))
            return "the tab could not be closed";
        const std::string ended = run.ended();
        if (!ended.empty())
            return ended;
        // Those that waited their turn never reached it.
        if (silent.connections() != most)
            return std::to_string(silent.connections()) + " connections to the silent server after the close";
        if (site.asked() > 1 + BrowserTab::kMostFrames)
            return std::to_string(site.asked()) + " pages asked for";
        if (run.watch().peakBytes() >= kMostHostBytes || run.watch().mostDescriptors() >= kMostDescriptors)
            return std::to_string(run.watch().peakBytes() >> 20) + " MB, "
                   + std::to_string(run.watch().mostDescriptors()) + " descriptors";
        std::printf("closed at %.1f s, ended %.1f s later; %zu MB at most, %zu descriptors at most\n", closedAt,
                    run.secondsSinceStart() - closedAt, run.watch().peakBytes() >> 20,
                    run.watch().mostDescriptors());
        return std::string();
    };
    for (const LaneRun& run : runOnDisplays(2, 1, kScreenWidth, kScreenHeight, oneRun))
        EXPECT_EQ("", run.failure) << run.where;
}

// Ten frames of 7 MB of markup each (each under the 8 MB a page may have):
// the tab's pages hold no more together than one parse may, so the host
// stays under a gigabyte; the viewer comes and the host ends with its tab.
// Smaller frames where a sanitizer makes memory and time figures its own.
TEST(FrameBoundsOnX, HeavyFramesKeepTheHostUnderAGigabyte)
{
    const size_t frameBytes = kSanitizerBuild ? size_t(256) << 10 : size_t(7) << 20;
    std::string heavy = "<!DOCTYPE html><html><body>";
    while (heavy.size() < frameBytes)
        heavy += "<span>x</span>";
    ThumbnailFeedServer feed;
    LoopbackServer frames;
    frames.server().Get("/heavy-.*", [&heavy](const httplib::Request&, httplib::Response& response) {
        response.set_content(heavy, "text/html");
    });
    frames.start();
    std::vector<std::string> heavyFrames;
    for (int i = 0; i < 10; ++i)
        heavyFrames.push_back(frames.url("/heavy-" + std::to_string(i) + ".html"));
    FramingSite site(feed, 0, 0, heavyFrames);
    XvfbServer display(kScreenWidth, kScreenHeight);
    HostOnX run(display);
    ASSERT_EQ("", run.error());
    run.start({"--open", site.url()});
    // The tab parses the ten pages one after another: some 8 s of one core
    // on a quiet machine, and that many times the slowdown on one loaded
    // past its cores.
    const double viewerSeconds = run.secondsToViewer(4 * kStepSeconds);
    ASSERT_GE(viewerSeconds, 0) << run.errors();
    const size_t peak = run.watch().peakBytes();
    if (!kSanitizerBuild) {
        EXPECT_LT(peak, kMostHostBytes);
    }
    EXPECT_EQ("", run.leave());
    std::printf("viewer after %.1f s, %zu MB at most\n", viewerSeconds, peak >> 20);
}

// A page from the web that frames a file and a folder of this computer,
// among frames that fail: neither is opened, each shows empty, and the
// host's one line names the first three frames that showed empty (with no
// password an address carried) and counts the rest. A page that is itself
// a local file does have the file read: the watch sees it.
TEST(FrameBoundsOnX, APageFromTheWebNeverHasALocalFileReadForItsFrames)
{
    TempDir local;
    std::ofstream(local.file("secret.html")) << "<p>secret</p>";
    ASSERT_EQ(0, ::mkdir(local.file("pictures").c_str(), 0700));
    LoopbackServer missing;
    missing.server().Get(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    missing.start();
    std::string frames = "<iframe src=\"file://" + local.file("secret.html") + "\"></iframe><iframe src=\"file://"
                         + local.file("pictures") + "/\"></iframe>";
    frames += "<iframe src=\"http://user:hunter2@127.0.0.1:" + std::to_string(missing.port()) + "/gone.html\"></iframe>";
    for (int i = 0; i < 40; ++i)
        frames += "<iframe src=\"" + missing.url("/gone-" + std::to_string(i) + ".html") + "\"></iframe>";
    const std::string page = "<!DOCTYPE html><html><body><p>No pictures here</p>" + frames + "</body></html>";
    std::ofstream(local.file("page.html")) << page;
    LoopbackServer web;
    web.server().Get("/page.html", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    web.start();

    {
        SCOPED_TRACE("a page from the web");
        OpenWatch watch({local.file("secret.html"), local.file("pictures")});
        XvfbServer display(kScreenWidth, kScreenHeight);
        HostOnX run(display);
        ASSERT_EQ("", run.error());
        run.start({"--open", web.url("/page.html")});
        int status = -1;
        ASSERT_TRUE(run.host().waitAtMost(kStepSeconds, &status)) << run.errors();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(0, watch.seen());
        const std::string errors = run.errors();
        EXPECT_EQ(1, lineCount(errors)) << errors;
        EXPECT_LT(errors.size(), 1000u) << errors;
        EXPECT_NE(std::string::npos, errors.find("holds no media the viewer recognises")) << errors;
        EXPECT_NE(std::string::npos,
                  errors.find("its frame file://" + local.file("secret.html")
                              + " could not be loaded: a page from the web may not show a file or folder of this "
                                "computer"))
            << errors;
        EXPECT_NE(std::string::npos, errors.find("its frame file://" + local.file("pictures") + "/ could not be"))
            << errors;
        EXPECT_NE(std::string::npos, errors.find("; and 40 more frames that showed empty)")) << errors;
        EXPECT_EQ(std::string::npos, errors.find("hunter2")) << errors;
        std::printf("%s", errors.c_str());
    }
    {
        SCOPED_TRACE("a local page");
        OpenWatch watch({local.file("secret.html")});
        XvfbServer display(kScreenWidth, kScreenHeight);
        HostOnX run(display);
        ASSERT_EQ("", run.error());
        run.start({"--open", local.file("page.html")});
        int status = -1;
        ASSERT_TRUE(run.host().waitAtMost(kStepSeconds, &status)) << run.errors();
        EXPECT_GT(watch.seen(), 0);
    }
}

// A frame on a name whose lookup never ends (its name server does not
// answer): the viewer comes on the page's feed once the frame is given up
// at its bound, and a close of the tab while the lookup hangs ends the host
// within 5 s. Names resolve through a stand-in that refuses all but
// loopback.
TEST(FrameBoundsOnX, AFrameOnANameThatNeverResolvesCostsOnlyItsOwnBound)
{
    ThumbnailFeedServer feed;
    FramingSite site(feed, 0, 0, {"http://frame.hang.test/ad.html"});
    for (const bool closeDuringLookup : {false, true}) {
        SCOPED_TRACE(closeDuringLookup ? "closed during the lookup" : "the viewer comes");
        XvfbServer display(kScreenWidth, kScreenHeight);
        HostOnX run(display);
        ASSERT_EQ("", run.error());
        const std::string lookups = run.home().file("lookups");
        for (const auto& setting : hangingLookupEnvironment(lookups))
            run.environment()[setting.first] = setting.second;
        // No host map: the stand-in lookup keeps every name but loopback
        // out of reach.
        run.environment()["TESVARA_LOOPBACK_HOSTS"] = "";
        run.start({"--open", site.url()});
        ASSERT_TRUE(waitForHangingLookup(lookups, kStepSeconds)) << run.errors();
        if (closeDuringLookup) {
            const std::string tab = run.desktop().waitForWindow(kTabClass, true, kStepSeconds);
            ASSERT_FALSE(tab.empty()) << run.errors();
            ASSERT_TRUE(run.desktop().requestClose(tab));
            EXPECT_EQ("", run.ended());
            continue;
        }
        const double viewerSeconds = run.secondsToViewer();
        ASSERT_GE(viewerSeconds, 0) << run.errors();
        EXPECT_LT(viewerSeconds, kViewerSeconds) << run.errors();
        EXPECT_GE(viewerSeconds, BrowserTab::kFrameSeconds - 1.0) << "the viewer came before the frame's bound";
        EXPECT_EQ("", run.leave());
        std::printf("viewer after %.1f s\n", viewerSeconds);
    }
}
