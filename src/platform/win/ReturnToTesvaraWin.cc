/*
 * Drives a small popup whose opacity is stepped by a timer and whose picture is swapped as the
 * mouse moves. show and hide set up a fade that onFadeTimer carries out, while showAt cancels any
 * fade and goes straight to opaque. The current alpha is shared by all of them and goes along with
 * each picture drawn, so it has to be set before draw is called. Mouse messages arrive through
 * handleMessage, and a release acts only when a press was noted before it.
 */
#include "platform/win/ReturnToTesvaraWin.h"

#include "platform/shim/msg/LayeredWindow.h"
#include "platform/shim/msg/Monitors.h"

namespace tesvara {

using namespace shim;

namespace {

// The return button and the close box, from the window's top-left corner.
const RECT kButton{15, 17, 180, 56};
// Overlaps the button: the point (175, 20) lies in both rectangles. Code that must tell them apart
// has to test the close box first, as onButtonUp does.
const RECT kCloseBox{170, 12, 186, 26};

// The right and bottom edges are outside, so the button covers x from 15 to 179.
bool inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

ReturnToTesvara* ReturnToTesvara::instance()
{
    return ReturnToTesvaraWin::instance();
}

ReturnToTesvaraWin* ReturnToTesvaraWin::instance()
{
    static ReturnToTesvaraWin* button = new ReturnToTesvaraWin;
    return button;
}

ReturnToTesvaraWin::ReturnToTesvaraWin() : normal_(L"return-normal.png"), hover_(L"return-hover.png") {}

void ReturnToTesvaraWin::fillCreateParams(CreateParams& params)
{
    BaseWin::fillCreateParams(params);
    // UpdateLayeredWindow, which supplies both picture and opacity, works only on a window with
    // this style.
    params.exStyle |= WS_EX_LAYERED;
    params.style = WS_POPUP;
    params.windowName = L"Return To Tesvara";
}

bool ReturnToTesvaraWin::inButton(int x, int y)
{
    return inside(kButton, x, y);
}

bool ReturnToTesvaraWin::inCloseBox(int x, int y)
{
    return inside(kCloseBox, x, y);
}

void ReturnToTesvaraWin::showAt(const Rect& rect)
{
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
    if (hwnd)
        SetWindowPos(hwnd, nullptr, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                     static_cast<int>(height), SWP_NOZORDER | SWP_NOACTIVATE);
    // A fade left at 0 would show nothing.
    KillTimer(hwnd, kFadeTimer);
    // Equal values mean that no fade is pending, and a target other than 0 lets isShown() answer
    // true.
    current_ = target_ = 255;
    BaseWin::show();
    draw(normal_);
}

void ReturnToTesvaraWin::show()
{
    const int w = normal_.width(), h = normal_.height();
    MONITORINFO info;
    info.cbSize = sizeof info;
    // With a work area ending at (1920, 1040) and a 200 by 60 picture, the corner is (1720, 980).
    // If the monitor cannot be read, x and y keep their earlier values.
    if (GetMonitorInfoW(MonitorFromWindow(owner(), MONITOR_DEFAULTTONEAREST), &info)) {
        x = static_cast<float>(info.rcWork.right - w);
        y = static_cast<float>(info.rcWork.bottom - h);
    }
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    if (hwnd)
        SetWindowPos(hwnd, nullptr, static_cast<int>(x), static_cast<int>(y), w, h,
                     SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
    BaseWin::show();
    // Comes before draw, so the first picture goes up at alpha 0 and not at the alpha left by an
    // earlier fade.
    fade(0, 255, kFadeInMilliseconds);
    draw(normal_);
}

void ReturnToTesvaraWin::hide()
{
    if (visible)
        fade(255, 0, kFadeOutMilliseconds);
}

void ReturnToTesvaraWin::fade(int from, int to, int milliseconds)
{
    current_ = from;
    target_ = to;
    const int ticks = milliseconds / static_cast<int>(kFadeMilliseconds);
    // 250 ms makes 25 ticks, and 255 / 25 is cut to 10 per tick. A time shorter than one tick
    // covers the whole distance in one step.
    step_ = ticks ? (to - from) / ticks : to - from;
    // Setting a timer under an id already in use replaces it, so a fade that interrupts another
    // leaves one timer running.
    if (hwnd)
        SetTimer(hwnd, kFadeTimer, kFadeMilliseconds, nullptr);
}

void ReturnToTesvaraWin::onFadeTimer()
{
    int next = current_ + step_;
    // The cut step seldom lands on the target: a fade-out passes 15 and 5, and the next value, -5,
    // is held at 0. A step of 0 jumps to the target, or the timer would never end.
    if (step_ > 0 && next > target_)
        next = target_;
    else if (step_ < 0 && next < target_)
        next = target_;
    else if (step_ == 0)
        next = target_;
    current_ = next;
    applyAlpha();
    if (current_ == target_) {
        KillTimer(hwnd, kFadeTimer);
        if (current_ == 0)
            BaseWin::hide();
    }
}

void ReturnToTesvaraWin::applyAlpha()
{
    // No pixels are passed, so the picture stays and only its opacity changes.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(current_), AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, nullptr, 0, 0, &blend, ULW_ALPHA);
}

void ReturnToTesvaraWin::draw(PopupImage& image)
{
    std::vector<uint32_t> pixels;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (!hwnd || !image.draw(w, h, pixels))
        return;
    hoverDrawn_ = &image == &hover_;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(current_), AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, pixels.data(), w, h, &blend, ULW_ALPHA);
}

void ReturnToTesvaraWin::onMouseMove(WPARAM keys, int px, int py)
{
    if (!inButton(px, py) && !inCloseBox(px, py)) {
        draw(normal_);
        return;
    }
    // A leave request is used up by one WM_MOUSELEAVE; onMouseLeave clears the flag so that the
    // next entry asks again.
    if (!tracked_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        tracked_ = TrackMouseEvent(&track) != FALSE;
    }
    // Moving in with the button already held counts as a press too.
    if (keys & MK_LBUTTON)
        pressed_ = true;
    draw(hover_);
}

void ReturnToTesvaraWin::onMouseLeave()
{
    tracked_ = false;
    pressed_ = false;
    draw(normal_);
}

void ReturnToTesvaraWin::onButtonDown(int px, int py)
{
    if (!inButton(px, py) && !inCloseBox(px, py))
        return;
    // With the capture held, a release outside the window still arrives here.
    SetCapture(hwnd);
    captured_ = true;
    pressed_ = true;
    draw(hover_);
}

void ReturnToTesvaraWin::onButtonUp(int px, int py)
{
    // Given back before the test of pressed_, because onMouseLeave may have cleared the press
    // while the capture was held.
    if (captured_) {
        ReleaseCapture();
        captured_ = false;
    }
    if (!pressed_)
        return;
    pressed_ = false;
    if (inCloseBox(px, py))
        hide();
    else if (inButton(px, py) && callback_)
        callback_();
}

LRESULT ReturnToTesvaraWin::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kFadeTimer) {
            onFadeTimer();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        // The macros keep the sign, which matters under capture, when positions left of or above
        // the window are negative.
        onMouseMove(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        onMouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
        onButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        onButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default:
        break;
    }
    return BaseWin::handleMessage(window, message, wParam, lParam);
}

} // namespace tesvara
