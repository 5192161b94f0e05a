#pragma once

#include "ui/viewer/LaunchButton.h"

namespace tesvara {

// The floating launch button, in its least form: where it was shown, whether
// it is shown, its click callback; no window. `setHot` stands in for the
// pointer entering and leaving it.
class LaunchButtonWin : public LaunchButton {
public:
    static LaunchButtonWin* getInstance();

    void show(const Rect& rect, bool inset) override;
    void hide() override;
    bool isHot() override { return hot_; }
    Callback clickCallback() override { return callback_; }
    void setClickCallback(const Callback& callback) override { callback_ = callback; }

    void setHot(bool hot) { hot_ = hot; }
    bool isShown() const { return shown_; }
    // The element's rectangle, and whether it stands 15 pixels further right.
    const Rect& elementRect() const { return elementRect_; }
    bool inset() const { return inset_; }

private:
    LaunchButtonWin() {}

    bool shown_ = false;
    bool hot_ = false;
    bool inset_ = false;
    Rect elementRect_;
    Callback callback_;
};

} // namespace tesvara
