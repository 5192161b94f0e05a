#include "host/ViewerWatch.h"

#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/MainWindow.h"
#include "platform/shim/msg/WindowPixels.h"
#include "platform/shim/raster/FramePng.h"
#include "platform/shim/time/SystemClock.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace tesvara::host {

namespace {

typedef std::chrono::steady_clock Clock;

// Looks in a row that must find the same picture, and the real time they
// must span: work that the stand-in layer does not see (a decoder thread)
// gets time to show.
constexpr int kSameLooks = 4;
constexpr auto kSameSpan = std::chrono::milliseconds(300);
// Under the test clock, the viewer's own time they must span too: longer
// than the pauses between a feed's page loads and their retries, which a
// look at the idle state does not see. Real time alone would settle at a
// different moment of the viewer's time on a slower build or machine.
constexpr int64_t kSameClockSpanTicks = 3 * shim::kTicksPerSecond;
// How long one idle wait may take before the host looks anyway.
constexpr shim::DWORD kIdleWaitMilliseconds = 2000;

Clock::time_point after(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool samePicture(const shim::FrameBuffer& a, const shim::FrameBuffer& b)
{
    return a.width() == b.width() && a.height() == b.height()
        && std::memcmp(a.pixels(), b.pixels(), static_cast<size_t>(a.pitch()) * a.height()) == 0;
}

} // namespace

void ViewerWatch::advance()
{
    if (shim::isTestClockActive())
        shim::stepTestClock(kClockStepSeconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

ViewerWatch::ViewerWatch() : showingsSeen_(shim::mainWindowShowings()) {}

bool ViewerWatch::waitUntilShown(double realSeconds)
{
    const Clock::time_point deadline = after(realSeconds);
    for (;;) {
        // The module names its window, whatever back end draws it, each
        // time it shows it: one shown and gone since the last look counts.
        const shim::HWND found = shim::mainWindow();
        const bool shown = found && shim::IsWindowVisible(found);
        const unsigned showings = shim::mainWindowShowings();
        if (shown || showings != showingsSeen_) {
            window_ = found;
            sawViewer_ = true;
            showingsSeen_ = showings;
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        // The launch may wait for a timer of its own before it shows the
        // window: time moves only once the program has done what it can.
        if (shim::waitForProcessIdle(50))
            advance();
    }
}

boost::shared_ptr<shim::FrameBuffer> ViewerWatch::capture()
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!shim::captureWindowPixels(window_, pixels, &width, &height))
        return nullptr;
    boost::shared_ptr<shim::FrameBuffer> frame = shim::FrameBuffer::open(width, height);
    if (!frame || pixels.size() != static_cast<size_t>(width) * height)
        return nullptr;
    std::memcpy(frame->pixels(), pixels.data(), pixels.size() * sizeof(uint32_t));
    return frame;
}

ViewerWatch::Settle ViewerWatch::settle(double realSeconds)
{
    // Under the test clock the limit is also the viewer's own time: each
    // look steps it and the viewer's animations run on it, so a settle takes
    // as many looks on any machine, while each look (a frame drawn and
    // read back) may take long on a busy one. Real time alone would fail a
    // viewer that settles for want of looks; the real time stays for work
    // the clock does not pace (a decoder thread).
    const Clock::time_point deadline = after(realSeconds);
    const int64_t clockDeadline = shim::timerTicks() + static_cast<int64_t>(realSeconds * shim::kTicksPerSecond);
    int sameLooks = 0;
    Clock::time_point sameSince = Clock::now();
    int64_t sameSinceTicks = shim::timerTicks();
    for (;;) {
        const bool idle = shim::waitForProcessIdle(kIdleWaitMilliseconds);
        // A window its user closed, or hid by leaving for the browser, has
        // nothing more to show.
        if (!shim::IsWindow(window_) || !shim::IsWindowVisible(window_))
            return Gone;
        boost::shared_ptr<shim::FrameBuffer> looked = capture();
        if (!looked)
            return shim::IsWindow(window_) && shim::IsWindowVisible(window_) ? Unreadable : Gone;
        if (idle && frame_ && samePicture(*frame_, *looked)) {
            ++sameLooks;
        } else {
            sameLooks = 0;
            sameSince = Clock::now();
            sameSinceTicks = shim::timerTicks();
        }
        frame_ = looked;
        const bool longEnough = !shim::isTestClockActive() || shim::timerTicks() - sameSinceTicks >= kSameClockSpanTicks;
        if (sameLooks >= kSameLooks && Clock::now() - sameSince >= kSameSpan && longEnough)
            return Settled;
        if (Clock::now() >= deadline && (!shim::isTestClockActive() || shim::timerTicks() >= clockDeadline))
            return StillChanging;
        advance();
    }
}

bool ViewerWatch::writeFrame(const std::string& path) const
{
    return frame_ && shim::FramePng::write(path, *frame_);
}

} // namespace tesvara::host
