/*
 * Runs a single popup window whose visibility is driven by one fade value and two timers. Showing
 * it places the window, draws the normal image, starts the fade in and arms the auto-hide timer;
 * each fade tick then turns the current value into the window's constant alpha. Hiding only starts
 * a fade to zero, and the window itself goes away on the tick that ends at alpha 0. Mouse messages
 * switch the image, hold off the auto-hide while the pointer is tracked, and turn a press and
 * release into a close or an opened viewer.
 */
#include "platform/win/DesktopNotifyWin.h"

#include "platform/shim/msg/LayeredWindow.h"
#include "platform/shim/msg/Monitors.h"
#include "ui/viewer/UIController.h"

namespace tesvara {

DesktopNotify* DesktopNotify::instance()
{
    return DesktopNotifyWin::instance();
}

using namespace shim;

DesktopNotifyWin* DesktopNotifyWin::instance()
{
    // Created on the first call and never deleted, so the pointer stays good until the process
    // ends.
    static DesktopNotifyWin* popup = new DesktopNotifyWin;
    return popup;
}

DesktopNotifyWin::DesktopNotifyWin() : normal_(L"msg-notify.png"), hover_(L"msg-notify-hover.png")
{
    width = kWidth;
    height = kHeight;
}

void DesktopNotifyWin::fillCreateParams(CreateParams& params)
{
    BaseWin::fillCreateParams(params);
    params.exStyle |= WS_EX_LAYERED;
    params.style = WS_POPUP;
    params.windowName = L"New Halvoran messages";
}

void DesktopNotifyWin::show()
{
    MONITORINFO info;
    info.cbSize = sizeof info;
    // With a work area whose right edge is 1920 and top is 0, the popup lands at x = 1692, y = 30.
    // If the monitor cannot be read, x and y keep their former values.
    if (GetMonitorInfoW(MonitorFromWindow(owner(), MONITOR_DEFAULTTONEAREST), &info)) {
        x = static_cast<float>(info.rcWork.right - kWidth);
        y = static_cast<float>(info.rcWork.top + 30);
    }
    width = kWidth;
    height = kHeight;
    if (hwnd) {
        SetWindowPos(hwnd, nullptr, static_cast<int>(x), static_cast<int>(y), kWidth, kHeight,
                     SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    BaseWin::show();
    draw(normal_);
    fadeTo(1.0f, 1.0f);
    // Each show gives the full time again.
    expired_ = false;
    // Setting a timer under an id already running on the window replaces it, so a repeated show
    // restarts the countdown instead of adding a second one.
    SetTimer(hwnd, kAutoHideTimer, kAutoHideMilliseconds, nullptr);
}

void DesktopNotifyWin::hide()
{
    if (visible)
        fadeTo(0.0f, 0.5f);
}

void DesktopNotifyWin::fadeTo(float target, float seconds)
{
    fade_.animateTo(target, true, seconds);
    // One timer serves successive fades: a fade that changes direction midway keeps the running
    // timer, and fadeTimer_ stays true until onFadeTimer kills it.
    if (fade_.isAnimating() && !fadeTimer_ && hwnd) {
        SetTimer(hwnd, kFadeTimer, kFadeMilliseconds, nullptr);
        fadeTimer_ = true;
    }
}

void DesktopNotifyWin::applyAlpha()
{
    const float value = fade_.value();
    // Adding 0.5 before the cast rounds to nearest: a fade value of 0.25 gives 64.25, so alpha 64.
    alpha_ = static_cast<BYTE>(static_cast<int>(value * 255.0f + 0.5f));
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha_, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, nullptr, 0, 0, &blend, ULW_ALPHA);
}

void DesktopNotifyWin::onFadeTimer()
{
    applyAlpha();
    if (!fade_.isAnimating()) {
        KillTimer(hwnd, kFadeTimer);
        fadeTimer_ = false;
        // A finished fade in ends above zero, so only a completed fade out takes the window down.
        if (alpha_ == 0)
            BaseWin::hide();
    }
}

void DesktopNotifyWin::onAutoHideTimer()
{
    KillTimer(hwnd, kAutoHideTimer);
    if (!tracked_ && visible)
        fadeTo(0.0f, 1.0f);
    // Set even when the pointer kept the popup up: onMouseLeave reads it and starts the fade out
    // that was skipped here.
    expired_ = true;
}

void DesktopNotifyWin::draw(PopupImage& image)
{
    std::vector<uint32_t> pixels;
    if (!hwnd || !image.draw(kWidth, kHeight, pixels))
        return;
    hoverDrawn_ = &image == &hover_;
    // The image is sent with the fade's present alpha, so swapping images in the middle of a fade
    // does not make the popup jump in brightness.
    alpha_ = static_cast<BYTE>(static_cast<int>(fade_.value() * 255.0f + 0.5f));
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha_, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, pixels.data(), kWidth, kHeight, &blend, ULW_ALPHA);
}

bool DesktopNotifyWin::inWindow(int px, int py)
{
    return px >= 0 && py >= 0 && px < kWidth && py < kHeight;
}

bool DesktopNotifyWin::inCloseBox(int px, int py)
{
    return px >= 0 && py >= 0 && px < kCloseBoxSize && py < kCloseBoxSize;
}

void DesktopNotifyWin::onMouseMove(int px, int py)
{
    // While a button press holds the capture, moves arrive from outside the window too; they count
    // as leaving, so a release out there is no click.
    if (!inWindow(px, py)) {
        onMouseLeave();
        return;
    }
    if (!tracked_) {
        // Windows reports a leave once per request, so tracking is asked for again on the first
        // move after each leave.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        tracked_ = TrackMouseEvent(&track) != FALSE;
        if (tracked_)
            fadeTo(1.0f, 1.0f);
    }
    draw(hover_);
}

void DesktopNotifyWin::onMouseLeave()
{
    tracked_ = false;
    draw(normal_);
    if (expired_ && visible)
        fadeTo(0.0f, 1.0f);
}

void DesktopNotifyWin::onButtonDown(int px, int py)
{
    if (!inWindow(px, py))
        return;
    // Capture brings the release here even when the pointer has left the window, so pressed_ does
    // not stay set.
    SetCapture(hwnd);
    pressed_ = true;
}

void DesktopNotifyWin::onButtonUp(int px, int py)
{
    const bool click = tracked_ && pressed_;
    if (pressed_) {
        ReleaseCapture();
        pressed_ = false;
    }
    if (!click)
        return;
    // The close box lies inside the window, so it must be tested first. The release point alone
    // decides: (14, 14) closes, (15, 14) opens the viewer.
    if (inCloseBox(px, py)) {
        if (visible)
            fadeTo(0.0f, 0.5f);
    } else if (inWindow(px, py)) {
        UIController::instance()->showFeed(UIController::FeedPtr(), true);
    }
}

LRESULT DesktopNotifyWin::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kFadeTimer) {
            onFadeTimer();
            return 0;
        }
        if (wParam == kAutoHideTimer) {
            onAutoHideTimer();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        onMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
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
