#include "platform/win/DesktopNotifyWin.h"

namespace tesvara {

DesktopNotifyWin* DesktopNotifyWin::instance()
{
    static DesktopNotifyWin* popup = new DesktopNotifyWin;
    return popup;
}

} // namespace tesvara
