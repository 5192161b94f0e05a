#include "render/FontFiles.h"

#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>

namespace tesvara {

namespace {

std::wstring& fontsFolderOverride()
{
    static std::wstring folder;
    return folder;
}

std::wstring fontsFolder()
{
    if (!fontsFolderOverride().empty())
        return fontsFolderOverride();
    const std::wstring module = getModuleFolder();
    return module.empty() ? module : module + L"/fonts";
}

// Existence as the system's attribute test sees it: a link counts by what it
// leads to, and nothing is opened.
std::wstring existing(const std::wstring& path)
{
    return fileExists(path) ? path : std::wstring();
}

} // namespace

std::wstring findFontFile(int kind, int style)
{
    static const wchar_t* const styleFiles[] = {L"arial.ttf", L"ariali.ttf", L"arialbd.ttf",
                                                L"arialbi.ttf"};
    const std::wstring folder = fontsFolder();
    if (folder.empty())
        return std::wstring();
    if (kind == 0) {
        const std::wstring anyStyle = existing(folder + L"/l_10646.ttf");
        if (!anyStyle.empty())
            return anyStyle;
        if (style < 0 || style > 3)
            return std::wstring();
        return existing(folder + L"/" + styleFiles[style]);
    }
    if (kind == 1)
        return existing(folder + L"/arialuni.ttf");
    return std::wstring();
}

void setFontsFolder(const std::wstring& folder)
{
    fontsFolderOverride() = folder;
}

void loadFreeTypeLibrary()
{
    static void* library = nullptr;
    if (library)
        return;
    // The file that provides FreeType to this module, opened once more so
    // that it stays for as long as fonts may be in use.
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&FT_Init_FreeType), &info) && info.dli_fname)
        library = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

} // namespace tesvara
