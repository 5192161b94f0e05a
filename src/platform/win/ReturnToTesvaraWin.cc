#include "platform/win/ReturnToTesvaraWin.h"

namespace tesvara {

ReturnToTesvara* ReturnToTesvara::instance()
{
    return ReturnToTesvaraWin::instance();
}

ReturnToTesvaraWin* ReturnToTesvaraWin::instance()
{
    static ReturnToTesvaraWin* button = new ReturnToTesvaraWin;
    return button;
}

void ReturnToTesvaraWin::showAt(const Rect& rect)
{
    rect_ = rect;
    shown_ = true;
}

} // namespace tesvara
