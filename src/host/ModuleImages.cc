/*
 * Works out which image files belong beside the module, from paths alone and with no state kept.
 * The check for missing images looks on the disk; the icon lookup only builds a path and leaves
 * open whether that file exists.
 */
#include "host/ModuleImages.h"

#include "platform/shim/base/Utf8.h"

#include <sys/stat.h>

namespace tesvara::host {

namespace {

std::string folderOf(const std::string& path)
{
    // "/m.so" gives an empty folder, so adding "/" and a name still yields a path at the root.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool isRegularFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

const std::vector<std::string>& ModuleImages::names()
{
    static const std::vector<std::string> all = {
        "launch.png",     "launch.down.png",      "return-normal.png", "return-hover.png",
        "msg-notify.png", "msg-notify-hover.png", "icon-2000.png",
    };
    return all;
}

std::vector<std::string> ModuleImages::missing(const std::string& modulePath)
{
    const std::string folder = folderOf(modulePath);
    std::vector<std::string> absent;
    for (const std::string& name : names()) {
        if (!isRegularFile(folder + "/" + name))
            absent.push_back(name);
    }
    return absent;
}

std::string ModuleImages::iconFile(const std::wstring& iconText)
{
    // The last comma splits the text, as the path may hold commas itself: "/a,b/m.so,2000" gives
    // "/a,b/icon-2000.png".
    const size_t comma = iconText.rfind(L',');
    if (comma == std::wstring::npos || comma == 0 || comma + 1 == iconText.size())
        return std::string();
    const std::wstring number = iconText.substr(comma + 1);
    // Digits only, so a signed number such as "-2000" gives an empty result.
    for (wchar_t digit : number) {
        if (digit < L'0' || digit > L'9')
            return std::string();
    }
    const std::wstring module = iconText.substr(0, comma);
    const std::string path = shim::utf8FromWide(module);
    return folderOf(path) + "/icon-" + shim::utf8FromWide(number) + ".png";
}

} // namespace tesvara::host
