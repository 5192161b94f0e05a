#pragma once

// The button left in the bottom-right corner of the desktop when the user
// follows a link out of the viewer or minimises it: a layered window that
// fades in; its button runs the callback (reopening the viewer), its close
// box fades it out.

#include "platform/win/BaseWin.h"
#include "platform/win/PopupImage.h"
#include "ui/viewer/ReturnToTesvara.h"

namespace tesvara {

class ReturnToTesvaraWin : public ReturnToTesvara, public BaseWin {
public:
    static constexpr shim::UINT_PTR kFadeTimer = 0;
    static constexpr shim::UINT kFadeMilliseconds = 10;
    static constexpr int kFadeInMilliseconds = 250;
    static constexpr int kFadeOutMilliseconds = 250;

    static ReturnToTesvaraWin* instance();

    // Places the window on the rectangle and shows it, fully opaque.
    void showAt(const Rect& rect) override;
    // When shown: fades from 255 to 0 over 250 ms and then hides.
    void hide() override;
    Callback callback() override { return callback_; }
    void setCallback(const Callback& callback) override { callback_ = callback; }
    // In the bottom-right corner of the work area, fading in over 250 ms.
    void show() override;

    const wchar_t* className() override { return L"ReturnToTesvaraWindowClass"; }
    void fillCreateParams(CreateParams& params) override;
    shim::LRESULT handleMessage(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                shim::LPARAM lParam) override;

    // Shown and not fading out.
    bool isShown() const { return visible && target_ != 0; }
    shim::BYTE alpha() const { return static_cast<shim::BYTE>(current_); }
    bool showsHoverImage() const { return hoverDrawn_; }

private:
    ReturnToTesvaraWin();

    void fade(int from, int to, int milliseconds);
    void onFadeTimer();
    void draw(PopupImage& image);
    void applyAlpha();
    void onMouseMove(shim::WPARAM keys, int x, int y);
    void onMouseLeave();
    void onButtonDown(int x, int y);
    void onButtonUp(int x, int y);
    static bool inButton(int x, int y);
    static bool inCloseBox(int x, int y);

    int current_ = 0;
    int target_ = 0;
    int step_ = 0;
    Callback callback_;
    bool tracked_ = false;
    bool captured_ = false;
    bool pressed_ = false;
    bool hoverDrawn_ = false;
    PopupImage normal_;
    PopupImage hover_;
};

} // namespace tesvara
