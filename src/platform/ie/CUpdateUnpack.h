#pragma once

// Unpacks a downloaded update package in a work item of the thread pool: a
// cabinet is extracted into the destination folder and the result is
// reported to the current tab's worker window (kMessageUpdateUnpacked, sent,
// with the HRESULT and the unpacked module's path); an installer package
// (".msi") is handed to the desktop to open and reports nothing. Either is
// first checked against its signature once more: a cabinet that fails is
// reported as a failed unpack, an installer that fails is not started, and
// the package is deleted.

#include "platform/ie/UpdaterInterfaces.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <string>

namespace tesvara {

class CUpdateUnpack final : public shim::SingleInterfaceObject<ITesvaraUpdateUnpacker> {
public:
    // The module a cabinet brings, in the destination folder.
    static constexpr const wchar_t* kModuleFileName = L"tesvara.dll";

    // A new unpacker's interface iid.
    static shim::HRESULT create(shim::REFIID iid, void** object);

    // The offer's signature of the package, checked again just before the
    // package is unpacked or started. Set before DoUnpack.
    void setSignature(const std::wstring& signature);

    // Queues the unpack. kPathTooLong when the package path
    // or the folder is longer than 259 characters; E_FAIL when the item
    // cannot be queued.
    shim::HRESULT DoUnpack(shim::BSTR package, shim::BSTR destination) override;

private:
    CUpdateUnpack() : SingleInterfaceObject(IID_ITesvaraUpdateUnpacker) {}
    ~CUpdateUnpack() override = default;

    template <class Object>
    friend shim::HRESULT createUpdateObject(shim::REFIID iid, void** object);
    template <class Object, void (Object::*Work)()>
    friend shim::HRESULT queueUpdateWork(Object* object);

    // The work item: unpacks or starts the package.
    void unpack();

    std::wstring package_;
    std::wstring destination_;
    std::wstring signature_;
};

} // namespace tesvara
