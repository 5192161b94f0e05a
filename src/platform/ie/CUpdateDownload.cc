#include "platform/ie/CUpdateDownload.h"

#include "core/utils/AppData.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/CheckedPackage.h"
#include "platform/ie/UpdateObjects.h"
#include "platform/shim/cab/MemberPath.h"
#include "platform/shim/net/UrlDownload.h"

#include <cerrno>
#include <cwchar>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara {

using namespace shim;

HRESULT CUpdateDownload::create(REFIID iid, void** object)
{
    return createUpdateObject<CUpdateDownload>(iid, object);
}

HRESULT CUpdateDownload::DoDownload(BSTR url)
{
    const std::wstring text = url ? std::wstring(url) : std::wstring();
    if (text.size() > CUpdate::kMaxUrlLength)
        return kPathTooLong;
    // Only the web is fetched, and only into a file whose name is the URL's
    // own plain file name.
    const std::wstring name = packageFileName(text);
    if (!isWebUrl(Url(text)) || name.empty())
        return E_INVALIDARG;
    url_ = text;
    fileName_ = name;
    return queueUpdateWork<CUpdateDownload, &CUpdateDownload::download>(this);
}

void CUpdateDownload::download()
{
    std::wstring folder;
    if (FAILED(downloadFolder(folder)))
        return;
    std::wstring path;
    HRESULT hr = packagePath(folder, fileName_, path);
    if (SUCCEEDED(hr))
        hr = URLDownloadToFileW(nullptr, url_.c_str(), path.c_str(), 0, nullptr);
    shim::SendMessageW(CUpdate::workerWindow(), kMessageUpdateDownloaded, static_cast<WPARAM>(hr),
                       reinterpret_cast<LPARAM>(path.c_str()));
}

HRESULT CUpdateDownload::downloadFolder(std::wstring& folder)
{
    // The data folder's base is the user's local data folder, with "Low"
    // appended in protected mode. Packages get a folder of their own there,
    // readable by the user alone, so nothing else of the user's is touched.
    const std::wstring base = AppData::getInstance()->getBaseFolder();
    if (base.empty())
        return E_FAIL;
    const std::wstring parent = base + L"/Halvoran";
    if (!createDirectory(parent))
        return E_FAIL;
    const std::string updates = toUtf8(parent + L"/update");
    if (::mkdir(updates.c_str(), 0700) != 0 && errno != EEXIST)
        return E_FAIL;
    // An existing one must be a real folder of this user's, never a link.
    struct stat info;
    if (::lstat(updates.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return E_FAIL;
    if ((info.st_mode & 0777) != 0700 && ::chmod(updates.c_str(), 0700) != 0)
        return E_FAIL;
    folder = fromUtf8(updates) + L"/";
    return S_OK;
}

std::wstring CUpdateDownload::packageFileName(const std::wstring& url)
{
    const std::wstring path = Url(url).path;
    const std::wstring name = path.substr(path.rfind(L'/') + 1);
    if (name.empty() || name == L"." || name == L".."
        || name.compare(0, std::wcslen(kCheckedPackagePrefix), kCheckedPackagePrefix) == 0)
        return std::wstring();
    for (wchar_t c : name) {
        if (c == L'\\' || c < 0x20 || c == 0x7F)
            return std::wstring();
    }
    return name;
}

HRESULT CUpdateDownload::packagePath(const std::wstring& folder, const std::wstring& name, std::wstring& path)
{
    std::string joined;
    if (name.find(L'/') != std::wstring::npos || name.find(L'\\') != std::wstring::npos
        || !joinMemberPath(toUtf8(folder), toUtf8(name), joined))
        return E_INVALIDARG;
    const std::wstring made = fromUtf8(joined);
    if (made.size() > kMaxPathLength)
        return kPathTooLong;
    path = made;
    return S_OK;
}

} // namespace tesvara
