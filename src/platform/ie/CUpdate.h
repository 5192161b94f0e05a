#pragma once

// The auto-updater: the one object of the process that takes an update
// offer, downloads the package in the background when it is newer than this
// module and not skipped, checks the package's signature, asks the user and
// then unpacks the package or starts its installer.
//
// Its settings live under HKEY_CURRENT_USER "Software\halvoran\tesvara":
// "UpdaterVersion" (the format of these values, "2.0") and "SkipVersion"
// (the version the user chose to skip).

#include "platform/ie/UpdaterInterfaces.h"
#include "platform/shim/com/SingleInterfaceObject.h"
#include "platform/shim/dialog/Dialog.h"
#include "platform/shim/msg/Messages.h"

#include <string>

namespace tesvara {

class CUpdate final : public shim::SingleInterfaceObject<ITesvaraUpdater> {
public:
    // This module's version: only newer offers are downloaded.
    static constexpr const wchar_t* kModuleVersion = L"1.8.0.4272";
    // The longest version and URL an offer may carry.
    static constexpr size_t kMaxVersionLength = 31;
    static constexpr size_t kMaxUrlLength = 2083;

    // The dialog's answers: its buttons, or IDCANCEL when it was closed or
    // not shown at all.
    static constexpr int kButtonUpdateNow = 2003;
    static constexpr int kButtonRemindMeLater = 2004;
    static constexpr int kButtonSkip = 2005;

    // The class factory's maker: a new updater's interface iid.
    static shim::HRESULT create(shim::REFIID iid, void** object);
    // A new updater with one reference held by the caller; null when memory
    // runs out.
    static CUpdate* make();

    // The offer's signature of the package (base64 text), checked once the
    // package is downloaded. Set before DoUpdate.
    void setSignature(const std::wstring& signature);

    // Ignores an offer whose version or URL is too long; otherwise migrates
    // the settings, clears a skipped version older than the offer, and
    // downloads the package when the offer is newer than this module and
    // not skipped. Always S_OK.
    shim::HRESULT DoUpdate(shim::BSTR version, shim::BSTR url) override;
    // A failed download is returned and nothing is shown. The package moves
    // to a private name beside it and is checked there: one whose signature
    // does not check against the configured public key (or with no key
    // configured) is deleted and refused the same way. Otherwise the dialog
    // asks: "Update Now" queues the unpack of the private copy (the answer
    // is whether the unpacker could be made), "Remind Me Later" answers
    // S_OK, "Skip" stores the version and answers S_OK, anything else
    // E_FAIL; every answer but a queued unpack deletes the copy.
    shim::HRESULT DownloadComplete(shim::HRESULT download, shim::BSTR file) override;
    // A failure is told to the user in a message box and returned; a
    // success does nothing.
    shim::HRESULT UnpackComplete(shim::HRESULT unpack, shim::BSTR module) override;

    // Brings the settings from the earlier format to "2.0" once: the old
    // values go. Nothing when the key is missing.
    static void migrateRegistry();
    // Whether the offered version is the one the user chose to skip.
    bool isSkipped() const;
    // Remembers the offered version as skipped (the key is created).
    void skipVersion() const;
    // Shows the dialog owned by the current tab's browser window, one
    // process at a time; the pressed button, or IDCANCEL.
    int showUpgradeDialog(bool useActivationContext);
    // The dialog's procedure: focuses "Update Now" and gives it the
    // elevation shield; a button or IDCANCEL ends the dialog with its id.
    static shim::INT_PTR upgradeDialogProc(shim::HWND dialog, shim::UINT message, shim::WPARAM wParam,
                                           shim::LPARAM lParam);

    // The current tab's worker window, which the work items report to and
    // whose parent owns the dialog; null without one.
    static shim::HWND workerWindow();

    // The offer this updater took (empty before).
    const std::wstring& version() const { return version_; }
    const std::wstring& url() const { return url_; }

private:
    template <class Object>
    friend shim::HRESULT createUpdateObject(shim::REFIID iid, void** object);

    CUpdate() : SingleInterfaceObject(IID_ITesvaraUpdater) {}
    ~CUpdate() override = default;

    // Drops "SkipVersion" when the offer is newer than it.
    void clearOlderSkip() const;
    void startDownload() const;
    // Queues the unpack of the checked package into the download folder.
    shim::HRESULT startUnpack(const std::wstring& package) const;

    // The window that owned the last dialog: the owner of the failure
    // message.
    shim::HWND ownerWindow_ = nullptr;
    std::wstring version_;
    std::wstring url_;
    std::wstring signature_;
};

} // namespace tesvara
