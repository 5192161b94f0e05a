// test-labels: platform-window threads
// Windows, input, pixels and the clipboard on a real X server (Xvfb, started
// here), with input sent by xdotool and the clipboard read by another process.
#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/clipboard/Clipboard.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/LayeredWindow.h"
#include "platform/shim/msg/Monitors.h"
#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/msg/WindowPixels.h"
#include "platform/shim/x11/X11Display.h"
#include "platform/win/ScreenWin.h"
#include "support/MessageRecorder.h"
#include "support/PlatformTesting.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include "support/CloseRequest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

using namespace tesvara::shim;
using tesvara::test::closeRequest;
using tesvara::test::MessageRecorder;
using tesvara::test::runProgram;

namespace {

const int kScreenWidth = 1280;
const int kScreenHeight = 800;

class OnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new tesvara::test::XvfbServer(kScreenWidth, kScreenHeight);
        if (server_->running())
            server_->makeTheProcessDisplay();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server_->running()) << server_->error();
        ASSERT_FALSE(DisplayLayer::instance().isNull());
    }

    // A shown window that has the focus, once the server has mapped it.
    static HWND showFocused(MessageRecorder& recorder, DWORD style, const RECT& rect)
    {
        HWND window = recorder.create(style, rect);
        ShowWindow(window, SW_SHOWNORMAL);
        SetFocus(window);
        bool ready = recorder.pumpUntil(
            [&] { return recorder.received(WM_PAINT) && GetForegroundWindow() == window; });
        EXPECT_TRUE(ready) << "the window was not mapped and focused";
        return window;
    }

    static tesvara::test::XvfbServer* server_;
};

tesvara::test::XvfbServer* OnX11::server_ = nullptr;

struct Attributes {
    bool ok;
    XWindowAttributes value;
};

// Asked of the server on a connection of its own, as another program would.
Attributes attributesOf(Window id)
{
    Attributes result{false, {}};
    Display* other = XOpenDisplay(nullptr);
    if (!other)
        return result;
    result.ok = XGetWindowAttributes(other, id, &result.value) != 0;
    XCloseDisplay(other);
    return result;
}

} // namespace

TEST_F(OnX11, AFullMonitorWindowTakesKeysAndClicksFromTheServer)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &info));
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, kScreenWidth) << "the server's monitor";
    EXPECT_EQ(info.rcMonitor.bottom - info.rcMonitor.top, kScreenHeight);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    tesvara::Rect frame = tesvara::ScreenWin::forPrimaryMonitor()->frame();
    EXPECT_EQ(frame.width, static_cast<float>(kScreenWidth));

    MessageRecorder recorder;
    HWND window = showFocused(recorder, WS_POPUP | WS_MAXIMIZE, RECT{10, 10, 20, 20});
    Attributes shown = attributesOf(x11WindowOf(window));
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.value.map_state, IsViewable);
    EXPECT_EQ(shown.value.x, 0);
    EXPECT_EQ(shown.value.y, 0);
    EXPECT_EQ(shown.value.width, kScreenWidth);
    EXPECT_EQ(shown.value.height, kScreenHeight);

    recorder.clear();
    ASSERT_EQ(runProgram("xdotool", {"key", "ctrl+Left", "Delete", "a", "shift+Insert"}), 0);
    ASSERT_TRUE(recorder.pumpUntil([&] {
        for (const auto& r : recorder.records()) {
            if (r.message == WM_KEYUP && r.wParam == VK_INSERT)
                return true;
        }
        return false;
    }));
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& r : recorder.records()) {
        if (r.message == WM_KEYDOWN || r.message == WM_CHAR)
            keys.push_back({r.message, r.wParam});
        if (r.message == WM_KEYDOWN && r.wParam == VK_LEFT) {
            EXPECT_TRUE(r.controlDown);
            EXPECT_TRUE(r.lParam & KF_EXTENDED_BIT);
        }
        if (r.message == WM_KEYDOWN && r.wParam == VK_INSERT) {
            EXPECT_TRUE(r.shiftDown);
        }
        if (r.message == WM_KEYDOWN && r.wParam == 'A') {
            EXPECT_FALSE(r.shiftDown || r.controlDown);
        }
    }
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_CONTROL},
                                                           {WM_KEYDOWN, VK_LEFT},
                                                           {WM_KEYDOWN, VK_DELETE},
                                                           {WM_KEYDOWN, 'A'},
                                                           {WM_CHAR, 'a'},
                                                           {WM_KEYDOWN, VK_SHIFT},
                                                           {WM_KEYDOWN, VK_INSERT}}));

    recorder.clear();
    ASSERT_EQ(runProgram("xdotool", {"mousemove", "200", "150", "click", "--repeat", "2", "--delay", "100", "1",
                                     "click", "4", "click", "5"}),
              0);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.messages(WM_MOUSEWHEEL, WM_MOUSEWHEEL).size() == 2; }));
    EXPECT_EQ(recorder.messages(WM_LBUTTONDOWN, WM_MOUSEWHEEL),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEWHEEL,
                                 WM_MOUSEWHEEL}));
    std::vector<int> deltas;
    for (const auto& r : recorder.records()) {
        if (r.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(r.lParam, static_cast<LPARAM>(MAKELONG(200, 150)));
        }
        if (r.message == WM_MOUSEWHEEL)
            deltas.push_back(static_cast<SHORT>(HIWORD(r.wParam)));
    }
    EXPECT_EQ(deltas, (std::vector<int>{120, -120}));
}

// The program's loop blocks with no time-out of its own: X input alone must
// wake it, both in GetMessageW and in the wait on the queue event.
TEST_F(OnX11, BlockedWaitsWakeForInputFromTheServer)
{
    MessageRecorder recorder;
    HWND window = showFocused(recorder, WS_POPUP, RECT{0, 0, 300, 200});
    HANDLE queueEvent = CreateEventW(false, false);
    DWORD self = GetCurrentThreadId();
    // Ends a wait that nothing else ended, as a failure.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetEvent(queueEvent);
        PostThreadMessageW(self, WM_APP + 7, 0, 0);
    });
    std::thread typist([] { runProgram("xdotool", {"key", "q"}); });
    DWORD woken = MsgWaitForMultipleObjectsEx(1, &queueEvent, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    EXPECT_EQ(woken, WAIT_OBJECT_0 + 1) << "woken by input, not by the watchdog's event";
    typist.join();

    std::thread second([] { runProgram("xdotool", {"key", "w"}); });
    MSG message{};
    bool gotKey = false;
    while (!gotKey && GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != WM_APP + 7) {
        gotKey = message.message == WM_KEYDOWN && message.wParam == 'W';
        DispatchMessageW(&message);
    }
    EXPECT_TRUE(gotKey);
    second.join();
    finished = true;
    watchdog.join();
    CloseHandle(queueEvent);
    DestroyWindow(window);
}

// Every thread that waits on the display reads from it. A press read by one
// thread reaches its window before a release read by another, however the
// two threads run.
TEST_F(OnX11, APressReadByOneThreadReachesItsWindowBeforeAReleaseReadByAnother)
{
    MessageRecorder recorder;
    HWND window = showFocused(recorder, WS_POPUP, RECT{0, 0, 300, 200});
    ASSERT_EQ(runProgram("xdotool", {"mousemove", "100", "80"}), 0);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.received(WM_MOUSEMOVE); }));
    recorder.pumpPending();
    recorder.clear();

    // The other thread reads the press, then is held before going on.
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding{false};
    std::thread other([&] {
        const std::thread::id self = std::this_thread::get_id();
        X11Display::setAfterReadForTesting([&, self] {
            if (std::this_thread::get_id() != self || holding.exchange(true))
                return;
            held.set_value();
            released.wait();
        });
        for (int i = 0; i < 1000 && !holding; ++i) {
            DisplayLayer::instance().pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    ASSERT_EQ(runProgram("xdotool", {"mousedown", "1"}), 0);
    const bool wasHeld = held.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // This thread reads the release while the other is held.
    ASSERT_EQ(runProgram("xdotool", {"mouseup", "1"}), 0);
    recorder.pumpUntil([&] { return recorder.received(WM_LBUTTONUP); }, 5000);
    release.set_value();
    other.join();
    X11Display::setAfterReadForTesting(nullptr);
    ASSERT_TRUE(wasHeld) << "the other thread read nothing";
    recorder.pumpUntil([&] { return recorder.messages(WM_LBUTTONDOWN, WM_LBUTTONUP).size() == 2; }, 5000);
    EXPECT_EQ(recorder.messages(WM_LBUTTONDOWN, WM_LBUTTONUP), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    DestroyWindow(window);
}

TEST_F(OnX11, ACloseRequestIsTheSystemCloseCommand)
{
    MessageRecorder recorder;
    recorder.setPassCommandsOn(false);
    HWND window = showFocused(recorder, WS_POPUP, RECT{50, 60, 250, 160});
    Window id = x11WindowOf(window);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    XEvent event = closeRequest(other, id);
    XSendEvent(other, id, False, NoEventMask, &event);
    XCloseDisplay(other);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.received(WM_SYSCOMMAND); }));
    for (const auto& r : recorder.records()) {
        if (r.message == WM_SYSCOMMAND) {
            EXPECT_EQ(r.wParam, SC_CLOSE);
        }
    }

    ShowWindow(window, SW_HIDE);
    Attributes hidden = attributesOf(id);
    ASSERT_TRUE(hidden.ok);
    EXPECT_EQ(hidden.value.map_state, IsUnmapped);
    DestroyWindow(window);
    EXPECT_FALSE(attributesOf(id).ok) << "the X window goes with the window";
}

TEST_F(OnX11, ClientMessagesOfOtherProgramsNeverBecomeThePrivateMessages)
{
    MessageRecorder recorder;
    recorder.setPassCommandsOn(false);
    HWND window = showFocused(recorder, WS_POPUP, RECT{50, 60, 250, 160});
    Window id = x11WindowOf(window);
    recorder.clear();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const Atom protocols = XInternAtom(other, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(other, "WM_DELETE_WINDOW", False);
    const Atom named = XInternAtom(other, "TESVARA_WORKER_MESSAGE", False);
    // Message types and first words another program may send: the private
    // message numbers themselves, atoms named like them, and the protocol
    // message with anything but the close request or in another format.
    const struct {
        Atom type;
        int format;
        long first;
    } forged[] = {
        {static_cast<Atom>(0x8001), 32, 0x8001}, {named, 32, 0x8001},       {named, 32, 0x8002},
        {protocols, 32, 0x8001},                 {protocols, 32, static_cast<long>(named)},
        {protocols, 8, static_cast<long>(deleteWindow)}, {protocols, 16, static_cast<long>(deleteWindow)},
        {deleteWindow, 32, static_cast<long>(deleteWindow)},
    };
    auto send = [&](Atom type, int format, long first) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = type;
        event.xclient.format = format;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = 0x8003;
        event.xclient.data.l[2] = 0x8000;
        XSendEvent(other, id, False, NoEventMask, &event);
    };
    for (const auto& f : forged)
        send(f.type, f.format, f.first);
    // The close request last: events of one connection arrive in order, so
    // once it is seen the forged ones have been handled.
    send(protocols, 32, static_cast<long>(deleteWindow));
    XCloseDisplay(other);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.received(WM_SYSCOMMAND); }));
    recorder.pumpPending();

    EXPECT_EQ(recorder.messages(0x8000, 0xFFFF), std::vector<UINT>());
    EXPECT_EQ(recorder.messages(WM_SYSCOMMAND, WM_SYSCOMMAND), std::vector<UINT>{WM_SYSCOMMAND})
        << "only the close request closes";
    DestroyWindow(window);
}

TEST_F(OnX11, PixelsBlittedAreOnTheScreen)
{
    MessageRecorder recorder;
    HWND window = showFocused(recorder, WS_POPUP, RECT{300, 200, 364, 248});
    std::vector<uint32_t> pixels(64 * 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            pixels[y * 64 + x] = 0x80000000u | (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 5) << 8) | 0x3C;
    }
    ASSERT_TRUE(blitPixels(GetDC(window), 0, 0, 64, 48, pixels.data(), 64 * 4));
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(captureWindowPixels(window, shown, &width, &height));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    EXPECT_EQ(shown, pixels);
}

// The windows of the process stand side by side on the server. A window its
// owner owns (the viewer, owned by the browser's window) stays over windows
// without an owner shown after it (another tab of the browser), as over all
// of a browser's frame; of two owned windows the one shown last is on top.
// What a covered window shows is kept: the program drew it once.
TEST_F(OnX11, AnOwnedWindowStaysOverWindowsWithoutAnOwnerShownAfterIt)
{
    MessageRecorder firstTab, viewer, secondTab, dialog;
    const auto show = [](MessageRecorder& recorder, HWND window) {
        ShowWindow(window, SW_SHOWNA);
        EXPECT_TRUE(recorder.pumpUntil([&] { return recorder.received(WM_PAINT); })) << "not mapped";
    };
    HWND first = firstTab.create(0, RECT{0, 0, 400, 300});
    show(firstTab, first);
    HWND owned = viewer.create(WS_POPUP, RECT{0, 0, 600, 400}, first);
    show(viewer, owned);
    const std::vector<uint32_t> drawn(600 * 400, 0xFF3C78B4u);
    ASSERT_TRUE(blitPixels(GetDC(owned), 0, 0, 600, 400, drawn.data(), 600 * 4));
    HWND second = secondTab.create(0, RECT{0, 0, 400, 300});
    show(secondTab, second);
    HWND ownedLast = dialog.create(WS_POPUP, RECT{100, 100, 200, 200}, second);
    show(dialog, ownedLast);

    // Bottom to top, as another program sees the screen.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &count));
    std::vector<Window> stacking(children, children + count);
    XFree(children);
    XCloseDisplay(other);
    const auto place = [&](HWND window) {
        return std::find(stacking.begin(), stacking.end(), x11WindowOf(window)) - stacking.begin();
    };
    EXPECT_LT(place(first), place(second));
    EXPECT_LT(place(second), place(owned)) << "a tab shown after the viewer came over it";
    EXPECT_LT(place(owned), place(ownedLast));
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(captureWindowPixels(owned, shown, &width, &height));
    EXPECT_EQ(shown, drawn) << "what the last window covers was lost";
    for (HWND window : {ownedLast, second, owned, first})
        DestroyWindow(window);
}

// A layered popup (the return button) is drawn over a copy of what lies
// beneath it. Shown over a full-screen window (the viewer) that hides a
// moment later, its clear pixels show the desktop the window uncovered, not
// the window that went; its opaque ones stay its own.
TEST_F(OnX11, ALayeredPopupShowsWhatLiesBeneathItOnceTheWindowUnderItGoes)
{
    MessageRecorder viewer, button;
    const auto show = [](MessageRecorder& recorder, HWND window) {
        ShowWindow(window, SW_SHOWNA);
        EXPECT_TRUE(recorder.pumpUntil([&] { return recorder.received(WM_PAINT); })) << "not mapped";
    };
    const auto screenAt = [](int x, int y) {
        std::vector<uint32_t> pixel;
        EXPECT_TRUE(DisplayLayer::instance().captureScreen(RECT{x, y, x + 1, y + 1}, pixel));
        return pixel.empty() ? 0u : pixel[0];
    };
    const uint32_t desktop = screenAt(100, 100);
    HWND cover = viewer.create(WS_POPUP, RECT{0, 0, kScreenWidth, kScreenHeight});
    show(viewer, cover);
    const uint32_t viewerColour = 0xFF3C78B4u;
    const std::vector<uint32_t> drawn(static_cast<size_t>(kScreenWidth) * kScreenHeight, viewerColour);
    ASSERT_TRUE(blitPixels(GetDC(cover), 0, 0, kScreenWidth, kScreenHeight, drawn.data(), kScreenWidth * 4));
    ASSERT_NE(desktop, viewerColour);

    // Its left half clear, its right half opaque white.
    HWND popup = button.create(WS_POPUP, RECT{100, 100, 164, 148}, nullptr, WS_EX_LAYERED);
    show(button, popup);
    std::vector<uint32_t> picture(64 * 48, 0u);
    for (int y = 0; y < 48; ++y)
        std::fill(picture.begin() + y * 64 + 32, picture.begin() + y * 64 + 64, 0xFFFFFFFFu);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(popup, picture.data(), 64, 48, &blend, ULW_ALPHA));
    EXPECT_EQ(screenAt(110, 120), viewerColour);
    EXPECT_EQ(screenAt(150, 120), 0xFFFFFFFFu);

    ShowWindow(cover, SW_HIDE);
    EXPECT_EQ(screenAt(110, 120), desktop) << "the popup still shows the window that went";
    EXPECT_EQ(screenAt(150, 120), 0xFFFFFFFFu);
    // A fade step composes over the new copy too.
    const BLENDFUNCTION half{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(popup, nullptr, 64, 48, &half, ULW_ALPHA));
    EXPECT_EQ(screenAt(110, 120), desktop);
    for (HWND window : {popup, cover})
        DestroyWindow(window);
}

// The popup steps off the screen for a moment each time it reads what lies
// beneath it (as the window under it goes, as it first shows). A click in
// that moment is the popup's all the same, not that of the window beneath.
TEST_F(OnX11, AClickWhileALayeredPopupLooksBeneathItIsThePopups)
{
    MessageRecorder viewer, button;
    HWND cover = viewer.create(WS_POPUP, RECT{0, 0, kScreenWidth, kScreenHeight});
    ShowWindow(cover, SW_SHOWNA);
    ASSERT_TRUE(viewer.pumpUntil([&] { return viewer.received(WM_PAINT); })) << "not mapped";
    HWND popup = button.create(WS_POPUP, RECT{300, 200, 364, 248}, nullptr, WS_EX_LAYERED);
    ShowWindow(popup, SW_SHOWNA);
    ASSERT_TRUE(button.pumpUntil([&] { return button.received(WM_PAINT); })) << "not mapped";
    const std::vector<uint32_t> picture(64 * 48, 0xFFFFFFFFu);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(popup, picture.data(), 64, 48, &blend, ULW_ALPHA));
    ASSERT_EQ(runProgram("xdotool", {"mousemove", "330", "220"}), 0);
    ASSERT_TRUE(button.pumpUntil([&] { return button.received(WM_MOUSEMOVE); }));
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, popup, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));

    // xdotool has ended once the server has taken its click.
    int looks = 0;
    X11Display::setWhileLookingBeneathForTesting([&] {
        if (looks++ == 0)
            runProgram("xdotool", {"click", "1"});
    });
    ShowWindow(cover, SW_HIDE);
    X11Display::setWhileLookingBeneathForTesting(nullptr);
    ASSERT_EQ(looks, 1) << "the popup did not look beneath it as the window under it went";
    EXPECT_TRUE(button.pumpUntil([&] { return button.messages(WM_LBUTTONDOWN, WM_LBUTTONUP).size() == 2; }))
        << "the click was lost";
    viewer.pumpPending();
    EXPECT_FALSE(viewer.received(WM_LBUTTONDOWN)) << "the click went to the window beneath";
    EXPECT_EQ(button.messages(WM_LBUTTONDOWN, WM_LBUTTONUP), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_FALSE(button.received(WM_MOUSELEAVE)) << "the moment off the screen was told as the pointer's leave";
    for (HWND window : {popup, cover})
        DestroyWindow(window);
}

// Any thread's use of the connection may read what the server sent off the
// socket into Xlib's queue (a flush does): the threads that wait on the
// socket for their windows' events are woken to look at the queue, or a
// close read that way would wait for the next event to arrive.
TEST_F(OnX11, EventsAnotherThreadReadsWakeTheThreadsThatWaitOnTheDisplay)
{
    MessageRecorder recorder;
    recorder.setPassCommandsOn(false);
    HWND window = showFocused(recorder, WS_POPUP, RECT{50, 60, 250, 160});
    const Window id = x11WindowOf(window);
    recorder.pumpPending();
    const std::shared_ptr<ThreadMessageQueue> queue = ThreadMessageQueue::current();
    queue->drainWake();

    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    XEvent event = closeRequest(other, id);
    XSendEvent(other, id, False, NoEventMask, &event);
    XCloseDisplay(other);
    int socket = ConnectionNumber(x11Connection());
    ASSERT_TRUE(pollReadable(&socket, 1, 10000)) << "the close did not arrive";

    // A thread that does not wait on the display draws, and its flush reads
    // the close.
    std::thread([window] {
        const uint32_t pixel = 0xFF000000u;
        DisplayLayer::instance().blit(window, 0, 0, 1, 1, &pixel, 4);
    }).join();
    ASSERT_FALSE(pollReadable(&socket, 1, 0)) << "the close is still on the socket: nothing was read";
    const int wake = queue->wakeFd();
    EXPECT_TRUE(pollReadable(&wake, 1, 0)) << "the window's thread was not woken for the close read";
    EXPECT_TRUE(recorder.pumpUntil([&] { return recorder.received(WM_SYSCOMMAND); }));
    DestroyWindow(window);
}

TESVARA_CHILD_MAIN(ReadClipboard)
{
    std::wstring text;
    bool ok = OpenClipboard(nullptr) && GetClipboardUnicodeText(text);
    CloseClipboard();
    std::string utf8 = utf8FromWide(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

TESVARA_CHILD_MAIN(OwnClipboard)
{
    if (!OpenClipboard(nullptr) || !EmptyClipboard() || !SetClipboardUnicodeText(L"from the child: \u00fcn\u00efc\u00f6d\u00e9 \u2713"))
        return 2;
    CloseClipboard();
    // Serves the other program until it takes the clipboard back.
    MessageRecorder recorder;
    bool lost = recorder.pumpUntil([] { return !clipboardOwnedByThisProcess(); }, 20000);
    return lost ? 0 : 1;
}

TEST_F(OnX11, ClipboardRoundTripWithAnotherProgram)
{
    // Large enough to travel in increments.
    std::wstring large;
    while (large.size() < 100000)
        large += L"h\u00e9llo \u2713 \u6f22\u5b57 \U0001F600 " + std::to_wstring(large.size()) + L"\n";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardUnicodeText(large));
    CloseClipboard();
    EXPECT_TRUE(clipboardOwnedByThisProcess());

    MessageRecorder recorder; // pumps this thread, which answers for the clipboard
    std::atomic<bool> done{false};
    int status = -1;
    std::string output;
    std::thread reader([&] {
        status = tesvara::test::runChild("ReadClipboard", {}, &output);
        done = true;
    });
    EXPECT_TRUE(recorder.pumpUntil([&] { return done.load(); }, 30000));
    reader.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(output == utf8FromWide(large)) << "read " << output.size() << " bytes";

    done = false;
    std::thread owner([&] {
        status = tesvara::test::runChild("OwnClipboard", {}, &output);
        done = true;
    });
    std::wstring fromChild;
    bool got = recorder.pumpUntil([&] {
        std::wstring text;
        if (OpenClipboard(nullptr)) {
            GetClipboardUnicodeText(text);
            CloseClipboard();
        }
        if (text.rfind(L"from the child", 0) != 0)
            return false;
        fromChild = text;
        return true;
    }, 30000);
    EXPECT_TRUE(got);
    EXPECT_EQ(fromChild, L"from the child: \u00fcn\u00efc\u00f6d\u00e9 \u2713");
    EXPECT_FALSE(clipboardOwnedByThisProcess());
    // Taking it back ends the child.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(recorder.pumpUntil([&] { return done.load(); }, 30000));
    owner.join();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << "emptied for everyone";
}
