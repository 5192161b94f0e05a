#include "platform/ie/CUpdateUnpack.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/CheckedPackage.h"
#include "platform/ie/ExtractCabinet.h"
#include "platform/ie/UpdateObjects.h"
#include "platform/shim/shell/UrlOpener.h"

#include <iostream>

namespace tesvara {

using namespace shim;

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

void CUpdateUnpack::setSignature(const std::wstring& signature)
{
    signature_ = signature;
}

void CUpdateUnpack::unpack()
{
    const std::wstring extension = packageExtension(package_);
    // The package was checked before the user was asked; it is checked again
    // here, so that what is unpacked or started is exactly what was signed.
    const HRESULT trusted = recheckPackage(package_, signature_);
    if (equalsIgnoreCase(extension, L".cab")) {
        std::wstring module;
        HRESULT hr = SUCCEEDED(trusted) ? extractCabinet(package_, destination_) : trusted;
        // The cabinet's private copy has served its purpose.
        discardPackage(package_);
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
        if (FAILED(trusted)) {
            std::cerr << "update: the installer package changed after its check and is not started" << std::endl;
            return;
        }
        // The installer runs on its own; the desktop opens it as a file,
        // through an argument vector, never a shell.
        const std::wstring url = pathToUrl(package_);
        if (url.empty() || !openUrlWithDesktop(toUtf8(url)))
            std::cerr << "update: the installer package could not be started" << std::endl;
    } else {
        discardPackage(package_);
    }
}

} // namespace tesvara
