// The present of a 1280x800 frame, side by side in one run on an Xvfb server
// started here: the plain software window puts the frame through the X
// connection (XPutImage), the DirectDraw window copies it into the back
// buffer, a picture shared with the server, and flips. Only the end of the
// frame is timed; the frame holds a fixed picture drawn once.
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/RenderMode.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/WindowPixoDX.h"
#include "support/SoftwareFrame.h"
#include "support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tesvara;

namespace {

const int kWidth = 1280;
const int kHeight = 800;

// One server for the program, before the display is first opened; false
// when there is none.
bool startServer()
{
    static std::unique_ptr<test::XvfbServer> server;
    if (!server) {
        server.reset(new test::XvfbServer(kWidth, kHeight));
        server->makeTheProcessDisplay();
    }
    return server->running() && !shim::DisplayLayer::instance().isNull();
}

void fillFrame(WindowPixo& window)
{
    uint32_t* pixels = window.frameBuffer->pixels();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * kWidth + x] = 0xFF000000u | static_cast<uint32_t>((x & 255) << 16 | (y & 255) << 8 | ((x ^ y) & 255));
}

// Arg 0: the plain software window; 1: through DirectDraw.
void BM_Present(benchmark::State& state)
{
    if (!startServer()) {
        state.SkipWithError("no X server");
        return;
    }
    const bool directDraw = state.range(0) == 1;
    if (directDraw && !probeDirectDraw()) {
        state.SkipWithError("the X server takes no shared pictures");
        return;
    }
    auto screen = boost::shared_ptr<Screen>(new test::FixedSizeScreen(kWidth, kHeight));
    WindowPixo* window = directDraw ? new WindowPixoDX(screen) : new WindowPixo(screen);
    window->show();
    if (!window->frameBuffer) {
        state.SkipWithError("no frame");
    } else {
        fillFrame(*window);
        // The plain window blits to the device context of a paint.
        if (!directDraw)
            window->paintDC = shim::GetDC(window->hwnd);
        for (auto _ : state)
            window->endFrame();
        if (!directDraw) {
            shim::ReleaseDC(window->hwnd, window->paintDC);
            window->paintDC = nullptr;
        }
        state.SetLabel(directDraw ? "DirectDraw over shared pictures" : "plain software window");
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
    }
    window->hide();
    delete window;
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
