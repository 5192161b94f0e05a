/*
 * Runs the viewer's window, turning its messages into input calls and pacing its drawing with one
 * timer. A tick either is skipped, after which the timer may be stretched up to the next pass due,
 * or it invalidates the window, and the WM_PAINT that follows renders a frame and then tries to
 * rest. Showing sets the viewport and clears the input before the back end applies its projection;
 * hiding stops the timer and destroys the window. A close command hides the window at once and
 * leaves closing the viewer to a posted job.
 */
#include "platform/win/WindowWin.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/ThreadQueue.h"
#include "platform/shim/msg/MainWindow.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "render/LayerEvent.h"
#include "stats/Stats.h"
#include "ui/viewer/UIController.h"

#include <algorithm>
#include <cmath>

namespace tesvara {

using namespace shim;

namespace {

// The shortest period of a window timer: the 1 ms render timer ticks at it.
const double kTimerMinimumSeconds = 0.010;

// The high bit of the key state means held down. The low bit is the toggle state, as of Caps Lock,
// and is masked out.
bool isDown(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// A mouse message carries Shift and Control in its wParam but has no flag for Alt, so Alt is asked
// of the key state.
int mouseModifiers(WPARAM wParam)
{
    int mods = 0;
    if (wParam & MK_SHIFT)
        mods |= modifierShift;
    if (wParam & MK_CONTROL)
        mods |= modifierControl;
    if (isDown(VK_MENU))
        mods |= modifierAlt;
    return mods;
}

// The modifiers held with the key message being handled. (The state of the
// message, not "pressed at some time since the last query", which would
// report a modifier released long ago.)
int keyboardModifiers()
{
    int mods = 0;
    if (isDown(VK_SHIFT))
        mods |= modifierShift;
    if (isDown(VK_CONTROL))
        mods |= modifierControl;
    if (isDown(VK_MENU))
        mods |= modifierAlt;
    return mods;
}

// Drops the control characters 0x00 to 0x1F and 0x7F to 0x9F. Ctrl+C, for example, also arrives as
// character 3, but it has already been reported as a key by WM_KEYDOWN.
bool isPrintableChar(WPARAM c)
{
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0);
}

} // namespace

// The shortcuts compare the whole modifier mask, while word movement tests the Control bit alone.
// So Ctrl+C gives keyCopy but Ctrl+Shift+C stays 'C', whereas Ctrl+Shift+Left still gives
// keyWordLeft.
uint32_t translateKeyCode(uint32_t virtualKey, int mods)
{
    const bool withControl = (mods & modifierControl) != 0;
    const bool onlyShift = mods == modifierShift;
    const bool onlyControl = mods == modifierControl;
    switch (virtualKey) {
    case VK_BACK:
        return keyBackspace;
    case VK_TAB:
        return keyTab;
    case VK_RETURN:
        return keyEnter;
    case VK_ESCAPE:
        return keyEscape;
    case VK_PRIOR:
        return keyPageUp;
    case VK_NEXT:
        return keyPageDown;
    case VK_END:
        return keyEnd;
    case VK_HOME:
        return keyHome;
    case VK_LEFT:
        return withControl ? keyWordLeft : keyLeft;
    case VK_UP:
        return keyUp;
    case VK_RIGHT:
        return withControl ? keyWordRight : keyRight;
    case VK_DOWN:
        return keyDown;
    case VK_SNAPSHOT:
        return keyPrintScreen;
    case VK_INSERT:
        return onlyShift ? keyPaste : onlyControl ? keyCopy : keyInsert;
    case VK_DELETE:
        return onlyShift ? keyCut : keyDelete;
    case 'A':
        return onlyControl ? uint32_t(keySelectAll) : virtualKey;
    case 'C':
        return onlyControl ? uint32_t(keyCopy) : virtualKey;
    case 'V':
        return onlyControl ? uint32_t(keyPaste) : virtualKey;
    case 'X':
        return onlyControl ? uint32_t(keyCut) : virtualKey;
    default:
        // Function keys are consecutive on both sides, so VK_F5, four after VK_F1, becomes keyF1 +
        // 4.
        if (virtualKey >= VK_F1 && virtualKey <= VK_F12)
            return keyF1 + (virtualKey - VK_F1);
        return virtualKey;
    }
}

void closeViewerFromWindow()
{
    Stats::instance()->recordExit(2);
    UIController::instance()->close();
}

// The screen's frame is copied here, and frame() answers from these fields rather than asking the
// screen again.
WindowWin::WindowWin(const boost::shared_ptr<Screen>& screen_) : screen(screen_)
{
    Rect rect = screen->frame();
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
}

WindowWin::~WindowWin() {}

void WindowWin::fillWindowClass(WNDCLASSEXW& windowClass)
{
    BaseWin::fillWindowClass(windowClass);
    // Without this style Windows sends no double-click messages, and handleMessage would see two
    // plain presses instead.
    windowClass.style = CS_DBLCLKS;
}

void WindowWin::fillCreateParams(CreateParams& params)
{
    BaseWin::fillCreateParams(params);
    params.windowName = L"Tesvara";
    params.style = WS_POPUP | WS_MAXIMIZE;
}

const wchar_t* WindowWin::className()
{
    return L"TesvaraWindowClass";
}

void WindowWin::close()
{
    destroyLater();
}

void WindowWin::show()
{
    if (!visible) {
        BaseWin::show();
        // Whatever back end draws it, this is the program's main window.
        setMainWindow(hwnd);
        renderTimerId = SetTimer(hwnd, renderTimer, 1, nullptr);
        lastTickTime_ = currentTimeSeconds();
        // No interval has been measured yet, so the first rest reckons with the shortest period.
        tickStep_ = kTimerMinimumSeconds;
        Rect rect = frame();
        setViewport(static_cast<int>(rect.width), static_cast<int>(rect.height));
        resetInput();
        applyViewport();
    }
    BringWindowToTop(hwnd);
    SetFocus(hwnd);
    // The owner window takes no input while this one is up; hide enables it again.
    EnableWindow(reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT)), FALSE);
}

// Stretches the render timer when nothing needs drawing. SetTimer with an identifier the window
// already uses replaces that timer, so there is still one timer, and restEnded shortens it the
// same way.
void WindowWin::restIfQuiet()
{
    if (!restAllowed_ || !hwnd || !visible || !isQuiet())
        return;
    // Whole milliseconds, rounded up but for rounding noise of the clock: a
    // timer a little early only skips its tick and rests again.
    const double milliseconds = std::ceil(beginRest(tickStep_) * 1000.0 - 1e-3);
    // A rest of 0.0333 seconds becomes 34 ms, while 50.0000001 ms stays 50 rather than 51. The
    // lower bound of 1 keeps a zero or negative rest from reaching the unsigned cast.
    renderTimerId = SetTimer(hwnd, renderTimer, static_cast<UINT>(std::max(1.0, milliseconds)), nullptr);
}

void WindowWin::restEnded()
{
    // The wake stands for a tick now; the next one comes a period later.
    lastTickTime_ = currentTimeSeconds();
    if (hwnd && visible)
        renderTimerId = SetTimer(hwnd, renderTimer, 1, nullptr);
}

void WindowWin::hide()
{
    if (!visible)
        return;
    // The owner is enabled before this window goes, so that Windows can activate it instead of
    // some other program's window.
    EnableWindow(reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT)), TRUE);
    BaseWin::hide();
    clearInput();
    KillTimer(hwnd, renderTimerId);
    DestroyWindow(hwnd);
}

bool WindowWin::isVisible()
{
    return visible;
}

bool WindowWin::isShown()
{
    return visible;
}

Rect WindowWin::frame()
{
    return Rect(x, y, width, height);
}

// Cases that break still pass the message on to BaseWin; those that return have dealt with it
// completely.
LRESULT WindowWin::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint = {};
        // BeginPaint also validates the window; without it Windows would send WM_PAINT again and
        // again.
        paintDC = BeginPaint(window, &paint);
        renderFrame();
        paintDC = nullptr;
        EndPaint(window, &paint);
        restIfQuiet();
        return 0;
    }
    case WM_ERASEBKGND:
        // Nonzero says the background is already erased, which avoids a flash before the frame is
        // painted.
        return 1;
    case WM_TIMER:
        if (wParam == renderTimerId) {
            // At rest the timer sleeps until the next pass due anyway;
            // whatever needs a pass sooner wakes it (restEnded).
            const double now = currentTimeSeconds();
            // The length of a rest must not count as a tick period: after a sleep of 500 ms,
            // tickStep_ keeps the 10 ms or so measured before it.
            if (!isResting())
                tickStep_ = now - lastTickTime_;
            lastTickTime_ = now;
            if (skipQuietTick()) {
                restIfQuiet();
            } else {
                endRestForPass();
                // This only marks the window. WM_PAINT comes once the queue holds nothing more
                // urgent, and several ticks before it merge into one frame.
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        int mods = keyboardModifiers();
        uint32_t code = translateKeyCode(static_cast<uint32_t>(wParam), mods);
        if (code == 0)
            code = static_cast<uint32_t>(wParam);
        keyEvent(code, message == WM_KEYDOWN, mods);
        break;
    }
    case WM_CHAR:
        if (isPrintableChar(wParam))
            charEvent(static_cast<uint32_t>(wParam));
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (visible) {
                // Through the slot, so a back end's own hide runs.
                Window* portable = this;
                portable->hide();
                ThreadQueue::getInstance()->post(&closeViewerFromWindow);
            }
            return 0;
        }
        // Swallowing these two keeps the screen saver and monitor power-down from starting while
        // the viewer is visible.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) {
            if (visible)
                return 0;
        }
        break;
    case WM_MOUSEMOVE: {
        Vec2 position = pixelsToWorld(static_cast<float>(lParam & 0xFFFF),
                                      static_cast<float>((lParam >> 16) & 0xFFFF));
        mouseMove(position.x, position.y, mouseModifiers(wParam));
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        // Relies on the numeric order of the messages: left, then right, then middle. WM_RBUTTONUP
        // is above WM_LBUTTONUP but not above itself, so it gives 1.
        int button = message <= WM_LBUTTONUP ? 0 : message <= WM_RBUTTONUP ? 1 : 2;
        bool pressed = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        mouseButton(button, pressed, 1 + (doubleClickPending ? 1 : 0), mouseModifiers(wParam));
        doubleClickPending = false;
        break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        int button = message == WM_LBUTTONDBLCLK ? 0 : message == WM_RBUTTONDBLCLK ? 1 : 2;
        mouseButton(button, true, 2, mouseModifiers(wParam));
        // Windows sends down, up, double-click, up. The double-click stands for the second press,
        // and this flag makes the release after it report two clicks as well.
        doubleClickPending = true;
        break;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        // One wheel notch is 120, which gives 5 units here. The signed 16-bit cast keeps the
        // direction, so -120 gives -5.
        float delta = static_cast<float>(static_cast<int16_t>((wParam >> 16) & 0xFFFF)) / 24.0f;
        int mods = mouseModifiers(wParam & 0xFFFF);
        if (message == WM_MOUSEWHEEL)
            mouseWheel(0.0f, delta, mods);
        else
            mouseWheel(delta, 0.0f, mods);
        break;
    }
    default:
        break;
    }
    return BaseWin::handleMessage(window, message, wParam, lParam);
}

} // namespace tesvara
