#pragma once

// The auto-updater's three objects talk through these interfaces: the
// updater decides and asks, the downloader and the unpacker do their work in
// thread-pool work items and report back through the current tab's worker
// window.

#include "platform/shim/com/Bstr.h"
#include "platform/shim/com/Unknown.h"

namespace tesvara {

// Sent (synchronously) to the current tab's worker window: wParam is the
// HRESULT of the step, lParam the address of a wide text, the downloaded
// file's path or the unpacked module's path.
constexpr shim::UINT kMessageUpdateDownloaded = 0x8002;
constexpr shim::UINT kMessageUpdateUnpacked = 0x8003;

// {EDA9BE7B-674D-4A35-AE37-35D433F413EE}
constexpr shim::IID IID_ITesvaraUpdater = {0xEDA9BE7B, 0x674D, 0x4A35, {0xAE, 0x37, 0x35, 0xD4, 0x33, 0xF4, 0x13, 0xEE}};
// {686659C5-A4E9-4732-B7EE-71FEA6C41A5C}
constexpr shim::IID IID_ITesvaraUpdateDownloader = {0x686659C5, 0xA4E9, 0x4732, {0xB7, 0xEE, 0x71, 0xFE, 0xA6, 0xC4, 0x1A, 0x5C}};
// {1E499C77-3817-430A-B88A-BDD990E17613}
constexpr shim::IID IID_ITesvaraUpdateUnpacker = {0x1E499C77, 0x3817, 0x430A, {0xB8, 0x8A, 0xBD, 0xD9, 0x90, 0xE1, 0x76, 0x13}};

class ITesvaraUpdater : public shim::IUnknown {
public:
    // Takes an offer: downloads the package when the version is newer than
    // this module's and not skipped. Always S_OK.
    virtual shim::HRESULT DoUpdate(shim::BSTR version, shim::BSTR url) = 0;
    // The download's result: asks the user and goes on as answered.
    virtual shim::HRESULT DownloadComplete(shim::HRESULT download, shim::BSTR file) = 0;
    // The unpack's result: a failure is shown to the user and returned.
    virtual shim::HRESULT UnpackComplete(shim::HRESULT unpack, shim::BSTR module) = 0;

protected:
    ~ITesvaraUpdater() = default;
};

class ITesvaraUpdateDownloader : public shim::IUnknown {
public:
    // Queues the download of the URL; its end is reported with
    // kMessageUpdateDownloaded.
    virtual shim::HRESULT DoDownload(shim::BSTR url) = 0;

protected:
    ~ITesvaraUpdateDownloader() = default;
};

class ITesvaraUpdateUnpacker : public shim::IUnknown {
public:
    // Queues the unpacking of the package into the folder; a cabinet's end
    // is reported with kMessageUpdateUnpacked.
    virtual shim::HRESULT DoUnpack(shim::BSTR package, shim::BSTR destination) = 0;

protected:
    ~ITesvaraUpdateUnpacker() = default;
};

} // namespace tesvara
