// test-labels: platform-window perf-budgets threads
#include "core/utils/AsyncTimer.h"
#include "core/utils/HttpRequest.h"
#include "core/utils/TextUtils.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/WindowPixo.h"
#include "render/ProbeLayer.h"
#include "support/LoopbackServer.h"
#include "support/MessageRecorder.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::ProbeLayer;

namespace {

class FixedScreen : public Screen {
public:
    Rect frame() override { return Rect(0, 0, 200, 100); }
};

typedef std::vector<std::string> Log;

// Tells the window once its download has come in.
class RedrawWhenComplete : public HttpRequest::Listener {
public:
    explicit RedrawWhenComplete(Window* window_) : window(window_) {}
    void stateChanged(HttpRequest* request) override
    {
        if (request->state() == HttpRequest::Complete) {
            complete = true;
            window->requestRedraw();
        }
    }
    void progress(HttpRequest*) override {}

    Window* window;
    bool complete = false;
};

// One viewer window on the test's thread under the test clock, its messages
// and jobs run as the program's loop runs them: one message, then every job.
struct RestingViewer {
    explicit RestingViewer(bool rest) : clock(1000.0), root("root", &log, 0, 0, 200, 100)
    {
        setNullDisplayMonitors({{0, 0, 200, 100}});
        owner = recorder.create(WS_POPUP, RECT{0, 0, 50, 50});
        BaseWin::setOwnerForTesting(owner);
        window = new WindowPixo(boost::shared_ptr<Screen>(new FixedScreen));
        window->setRestForTesting(rest);
        // Each update pass, with the frame clock it ran at.
        root.onUpdate = [this](Window* w) {
            char line[64];
            std::snprintf(line, sizeof line, "pass at %.3f step %.3f", w->lastFrameTime() - 1000.0, w->timeStep());
            log.push_back(line);
        };
        window->show();
        window->setRootLayer(&root);
    }
    ~RestingViewer()
    {
        window->setRootLayer(nullptr);
        window->close();
        queue.runUntilIdle();
        BaseWin::setOwnerForTesting(nullptr);
        setNullDisplayMonitors({});
    }

    // Runs what is there now.
    void run()
    {
        for (;;) {
            MSG message;
            const bool got = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
            if (got) {
                if (message.message == WM_TIMER && message.hwnd == window->hwnd)
                    ++ticks;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            const size_t pending = queue.pendingCount();
            queue.runPending();
            if (!got && pending == 0)
                return;
        }
    }
    // Steps of one timer period.
    void steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.step(0.01);
            run();
        }
    }

    test::TestClock clock;
    ManualThreadQueue queue;
    test::MessageRecorder recorder;
    HWND owner = nullptr;
    Log log;
    ProbeLayer root;
    WindowPixo* window = nullptr;
    int ticks = 0;
};

struct Outcome {
    Log passes;
    int ticks = 0;
    // Render ticks while nothing happened, after each wake had settled.
    std::vector<int> restingTicks;
};

// Settles, then wakes the window by input, a finished download and a due
// timer in turn, each followed by a second at rest.
Outcome runScenario(bool rest, const std::string& url)
{
    RestingViewer viewer(rest);
    Outcome outcome;
    auto second = [&] {
        viewer.steps(20);
        const int before = viewer.ticks;
        viewer.steps(80);
        outcome.restingTicks.push_back(viewer.ticks - before);
    };
    second();

    viewer.log.push_back("input");
    SendMessageW(viewer.window->hwnd, WM_MOUSEMOVE, 0, static_cast<LPARAM>((30 << 16) | 20));
    viewer.run();
    second();

    viewer.log.push_back("download");
    RedrawWhenComplete listener(viewer.window);
    HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(url), true);
    EXPECT_TRUE(request);
    if (!request)
        return outcome;
    request->setListener(&listener);
    EXPECT_TRUE(request->start());
    EXPECT_TRUE(test::runQueueUntil(viewer.queue, [&] { return listener.complete; }));
    request->release();
    viewer.run();
    second();

    viewer.log.push_back("timer");
    Window* window = viewer.window;
    std::unique_ptr<AsyncTimer> timer(AsyncTimer::create([window] { window->requestUpdate(); }, 0.125, false));
    timer->start();
    viewer.steps(100);
    second();

    outcome.passes = viewer.log;
    outcome.ticks = viewer.ticks;
    return outcome;
}

} // namespace

TEST(WindowWinRest, AtRestTheTimerSleepsAndEveryWakeKeepsThePassesOfATickingWindow)
{
    test::LoopbackServer server;
    server.server().Get("/picture", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    server.start();

    const Outcome ticking = runScenario(false, server.url("/picture"));
    const Outcome resting = runScenario(true, server.url("/picture"));

    // The same passes at the same times with the same steps: the first
    // frames, each wake, and a pass every quarter second at rest.
    EXPECT_EQ(resting.passes, ticking.passes);
    ASSERT_GT(ticking.passes.size(), 20u);
    for (const char* wake : {"input", "download", "timer"}) {
        auto it = std::find(resting.passes.begin(), resting.passes.end(), wake);
        ASSERT_NE(it, resting.passes.end()) << wake;
        ASSERT_NE(it + 1, resting.passes.end()) << wake;
        EXPECT_NE((it + 1)->find("pass at"), std::string::npos) << wake << " brought no pass";
    }

    // Over 0.8 s at rest, ticking, the timer comes every period; resting,
    // only for the three quarter-second passes.
    EXPECT_EQ(ticking.restingTicks, (std::vector<int>{80, 80, 80, 80}));
    EXPECT_EQ(resting.restingTicks, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_LT(resting.ticks * 5, ticking.ticks);
}
