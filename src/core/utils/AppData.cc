#include "core/utils/AppData.h"

#include "core/utils/BrowserStorage.h"
#include "core/utils/PlatformServices.h"

namespace tesvara {

std::wstring AppData::getFilePath(const std::wstring& name)
{
    std::wstring base = getBaseFolder();
    if (base.empty())
        return std::wstring();
    wchar_t separator = getPathSeparator();
    std::wstring folder = base + separator + L"Halvoran" + separator
        + BrowserStorage::getInstance()->instanceUuid() + separator;
    // The folder holds the user's messaging keys and preferences: it is the
    // user's alone, also when an older version made it readable by others.
    if (!folderCreated_.exchange(true))
        createPrivateDirectory(folder);
    return folder + name;
}

} // namespace tesvara
