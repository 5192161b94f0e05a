#pragma once

// The desktop popup that announces new messages while the viewer is not
// shown: a layered window in the top-right corner of the work area that
// fades in, hides itself after ten seconds unless the pointer is on it, and
// opens the viewer when clicked (its top-left corner only closes it).

#include "platform/win/BaseWin.h"
#include "platform/win/PopupImage.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/viewer/DesktopNotify.h"

namespace tesvara {

class DesktopNotifyWin : public DesktopNotify, public BaseWin {
public:
    static constexpr int kWidth = 228;
    static constexpr int kHeight = 78;
    // The close box, from the window's top-left corner.
    static constexpr int kCloseBoxSize = 15;
    static constexpr shim::UINT_PTR kFadeTimer = 1;
    static constexpr shim::UINT kFadeMilliseconds = 10;
    static constexpr shim::UINT_PTR kAutoHideTimer = 2;
    static constexpr shim::UINT kAutoHideMilliseconds = 10000;

    static DesktopNotifyWin* instance();

    void show() override;
    // When shown: fades out over half a second.
    void hide() override;

    const wchar_t* className() override { return L"TesvaraDesktopNotifyWindowClass"; }
    void fillCreateParams(CreateParams& params) override;
    shim::LRESULT handleMessage(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                shim::LPARAM lParam) override;

    // Shown and not fading out.
    bool isShown() const { return visible && fade_.target() > 0.0f; }
    // The constant alpha applied last, and whether the hover image is drawn.
    shim::BYTE alpha() const { return alpha_; }
    bool showsHoverImage() const { return hoverDrawn_; }

private:
    DesktopNotifyWin();

    // Eases the fade from where it stands to the target; the same target
    // changes nothing.
    void fadeTo(float target, float seconds);
    void onFadeTimer();
    void onAutoHideTimer();
    void draw(PopupImage& image);
    // Applies the fade's current value as the constant alpha.
    void applyAlpha();
    void onMouseMove(int x, int y);
    void onMouseLeave();
    void onButtonDown(int x, int y);
    void onButtonUp(int x, int y);
    static bool inWindow(int x, int y);
    static bool inCloseBox(int x, int y);

    AnimatedFloat fade_;
    bool fadeTimer_ = false;
    bool tracked_ = false;
    bool pressed_ = false;
    bool expired_ = false;
    bool hoverDrawn_ = false;
    shim::BYTE alpha_ = 0;
    PopupImage normal_;
    PopupImage hover_;
};

} // namespace tesvara
