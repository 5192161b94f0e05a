#include "platform/win/DesktopNotifyWin.h"

namespace tesvara {

DesktopNotify* DesktopNotify::instance()
{
    return DesktopNotifyWin::instance();
}

DesktopNotifyWin* DesktopNotifyWin::instance()
{
    static DesktopNotifyWin* popup = new DesktopNotifyWin;
    return popup;
}

} // namespace tesvara
