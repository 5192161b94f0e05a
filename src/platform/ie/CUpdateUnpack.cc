#include "platform/ie/CUpdateUnpack.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/ExtractCabinet.h"
#include "platform/ie/UpdateObjects.h"
#include "platform/shim/shell/UrlOpener.h"

#include <iostream>

namespace tesvara {

using namespace shim;

namespace {

// The package's extension from its last ".", or empty.
std::wstring extensionOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot);
}

} // namespace

HRESULT CUpdateUnpack::create(REFIID iid, void** object)
{
    return createUpdateObject<CUpdateUnpack>(iid, object);
}

HRESULT CUpdateUnpack::DoUnpack(BSTR package, BSTR destination)
{
    const std::wstring packagePath = package ? std::wstring(package) : std::wstring();
    const std::wstring folder = destination ? std::wstring(destination) : std::wstring();
    if (packagePath.size() > CUpdateDownload::kMaxPathLength || folder.size() > CUpdateDownload::kMaxPathLength)
        return kPathTooLong;
    package_ = packagePath;
    destination_ = folder;
    return queueUpdateWork<CUpdateUnpack, &CUpdateUnpack::unpack>(this);
}

void CUpdateUnpack::unpack()
{
    const std::wstring extension = extensionOf(package_);
    if (equalsIgnoreCase(extension, L".cab")) {
        std::wstring module;
        HRESULT hr = extractCabinet(package_, destination_);
        if (SUCCEEDED(hr)) {
            module = destination_ + kModuleFileName;
            if (module.size() > CUpdateDownload::kMaxPathLength) {
                module.clear();
                hr = kPathTooLong;
            }
        }
        shim::SendMessageW(CUpdate::workerWindow(), kMessageUpdateUnpacked, static_cast<WPARAM>(hr),
                           reinterpret_cast<LPARAM>(module.c_str()));
    } else if (equalsIgnoreCase(extension, L".msi")) {
        // The installer runs on its own; the desktop opens it as a file,
        // through an argument vector, never a shell.
        const std::wstring url = pathToUrl(package_);
        if (url.empty() || !openUrlWithDesktop(toUtf8(url)))
            std::cerr << "update: the installer package could not be started" << std::endl;
    }
}

} // namespace tesvara
