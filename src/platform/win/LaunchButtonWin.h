#pragma once

// The floating launch button over a launchable page element: a child of the
// browser window under the pointer, placed at the element's bottom-left
// corner over a copy of the screen beneath it. A click opens the viewer on
// the element's feed.

#include "platform/shim/msg/Messages.h"
#include "platform/win/PopupImage.h"
#include "ui/viewer/LaunchButton.h"

#include <vector>

namespace tesvara {

class LaunchButtonWin : public LaunchButton {
public:
    static constexpr int kInsetOffset = 15;

    static LaunchButtonWin* getInstance();

    void show(const Rect& rect, bool inset) override;
    void hide() override;
    bool isHot() override { return hot_; }
    Callback clickCallback() override { return callback_; }
    void setClickCallback(const Callback& callback) override { callback_ = callback; }

    // Tests: stands in for the pointer entering and leaving the button.
    void setHot(bool hot) { hot_ = hot; }
    bool isShown() const { return shown_; }
    // The element's rectangle as last shown for, and whether the button
    // stands 15 pixels further right.
    const Rect& elementRect() const { return elementRect_; }
    bool inset() const { return inset_; }
    shim::HWND window() const { return hwnd_; }
    // How many times the screen beneath was copied.
    int backgroundCopiesForTesting() const { return backgroundCopies_; }

private:
    LaunchButtonWin();

    static shim::LRESULT windowProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                    shim::LPARAM lParam);
    shim::LRESULT handleMessage(shim::UINT message, shim::WPARAM wParam, shim::LPARAM lParam);
    void create(shim::HWND parent);
    void paint();
    void onMouseMove();
    void onButtonDown();
    void onButtonUp(int x, int y);
    void onMouseLeave();

    shim::HWND hwnd_ = nullptr;
    bool shown_ = false;
    bool hot_ = false;
    bool captured_ = false;
    bool pressed_ = false;
    bool inset_ = false;
    Rect elementRect_;
    // The integer screen rectangle of the element the background is for.
    shim::RECT screenRect_{0, 0, 0, 0};
    std::vector<uint32_t> background_;
    int backgroundWidth_ = 0;
    int backgroundHeight_ = 0;
    int backgroundCopies_ = 0;
    Callback callback_;
    PopupImage normal_;
    PopupImage hotImage_;
};

} // namespace tesvara
