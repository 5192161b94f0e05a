/*
 * Builds the base folder anew from the environment at each call, so a changed variable shows at
 * once; getInstance hands out one static object that callers must not delete.
 */
#include "platform/win/AppDataWin.h"

#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"

#include <cstdlib>

namespace tesvara {

AppData* AppData::getInstance()
{
    static AppDataWin data;
    return &data;
}

std::wstring AppDataWin::getBaseFolder()
{
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty XDG_DATA_HOME is passed over in favour of HOME.
    if (data && data[0] == '/')
        base = data;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    if (base.empty())
        return std::wstring();
    std::wstring folder = fromUtf8(base);
    if (isProtectedModeProcess())
        folder += L"Low";
    return folder;
}

wchar_t AppDataWin::getPathSeparator()
{
    return L'/';
}

} // namespace tesvara
