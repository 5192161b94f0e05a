#pragma once

#include "ui/viewer/ReturnToTesvara.h"

namespace tesvara {

// The return-to-viewer button, in its least form: whether it is shown and its
// callback; no window. A test clicks it with `callback()()`.
class ReturnToTesvaraWin : public ReturnToTesvara {
public:
    static ReturnToTesvaraWin* instance();

    void showAt(const Rect& rect) override;
    void hide() override { shown_ = false; }
    Callback callback() override { return callback_; }
    void setCallback(const Callback& callback) override { callback_ = callback; }
    void show() override { shown_ = true; }

    bool isShown() const { return shown_; }
    const Rect& rect() const { return rect_; }

private:
    ReturnToTesvaraWin() {}

    bool shown_ = false;
    Rect rect_;
    Callback callback_;
};

} // namespace tesvara
