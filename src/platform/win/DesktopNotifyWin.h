#pragma once

#include "ui/viewer/DesktopNotify.h"

namespace tesvara {

// The new-message popup, in its least form: whether it is shown; no window.
class DesktopNotifyWin : public DesktopNotify {
public:
    static DesktopNotifyWin* instance();

    void show() override { shown_ = true; }
    void hide() override { shown_ = false; }
    bool isShown() const { return shown_; }

private:
    DesktopNotifyWin() {}

    bool shown_ = false;
};

} // namespace tesvara
