#include "platform/win/LaunchButtonWin.h"

namespace tesvara {

LaunchButton* LaunchButton::getInstance()
{
    return LaunchButtonWin::getInstance();
}

LaunchButtonWin* LaunchButtonWin::getInstance()
{
    static LaunchButtonWin* button = new LaunchButtonWin;
    return button;
}

void LaunchButtonWin::show(const Rect& rect, bool inset)
{
    elementRect_ = rect;
    inset_ = inset;
    shown_ = true;
}

void LaunchButtonWin::hide()
{
    shown_ = false;
    hot_ = false;
}

} // namespace tesvara
