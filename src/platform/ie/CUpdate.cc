/*
 * Decides whether an offered update is fetched, then carries the user's answer out. DoUpdate
 * stores the offer and settles it against the registry and this module's version; startDownload
 * hands the URL to a downloader, whose work item reports to the worker window. DownloadComplete
 * takes such a result, has the package checked, shows the dialog and passes an accepted package to
 * an unpacker through startUnpack. UnpackComplete handles the last result. The offer, its
 * signature and the dialog's owner window stay in the object between these calls, while a skipped
 * version outlives it in the registry.
 */
#include "platform/ie/CUpdate.h"

#include "core/utils/HtmlText.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/CUpdateUnpack.h"
#include "platform/ie/CheckedPackage.h"
#include "platform/ie/PluginIE.h"
#include "platform/ie/UpdateDialog.h"
#include "platform/ie/UpdateObjects.h"
#include "platform/ie/UpdateSignature.h"
#include "platform/win/RegistryWrappers.h"
#include "platform/shim/base/ActivationContext.h"
#include "platform/shim/base/LastError.h"
#include "platform/shim/base/NamedMutex.h"
#include "platform/shim/dialog/MessageBox.h"
#include "platform/win/WinServices.h"

#include <cwchar>
#include <iostream>
#include <memory>
#include <new>

namespace tesvara {

using namespace shim;

namespace {

const wchar_t* const kUpdaterKey = L"Software\\halvoran\\tesvara";
const wchar_t* const kFormatValue = L"UpdaterVersion";
const wchar_t* const kFormat = L"2.0";
const wchar_t* const kSkipValue = L"SkipVersion";
// Values of the earlier format.
const wchar_t* const kLegacyValues[] = {L"NeverPrompt", L"PromptAgainTime", L"UpdateUrl", L"UpdateVersion"};
// Buffer sizes the values are read with.
constexpr DWORD kFormatCharacters = 8;
// Room for the longest version an offer may carry, 31 characters, and its NUL, so whatever
// skipVersion stores can be read back whole.
constexpr DWORD kSkipCharacters = 32;

// One process at a time shows the dialog.
const wchar_t* const kDialogMutexName = L"Local\\UpdateDialogMutex";

const wchar_t* const kFailureText =
    L"The update failed to install correctly.  We will try again later.  Sorry for the inconvenience.";
const wchar_t* const kFailureCaption = L"Update Failed";

typedef std::unique_ptr<OLECHAR, void (*)(BSTR)> BstrHolder;

// The holder is null when the allocation fails, which callers answer with E_OUTOFMEMORY; an empty
// text still gives a non-null BSTR.
BstrHolder makeBstr(const std::wstring& text)
{
    return BstrHolder(SysAllocString(text.c_str()), &SysFreeString);
}

// The text up to the first NUL; a null BSTR is empty.
std::wstring textOf(BSTR text)
{
    return text ? std::wstring(text) : std::wstring();
}

// Opens the settings key without creating it.
HKEY openUpdaterKey()
{
    // Null covers a key that is missing as well as one that cannot be opened; callers take both as
    // having no settings. A key that is returned must be closed by the caller.
    HKEY key = nullptr;
    return SUCCEEDED(regOpenKey(HKEY_CURRENT_USER, kUpdaterKey, &key)) ? key : nullptr;
}

} // namespace

HRESULT CUpdate::create(REFIID iid, void** object)
{
    return createUpdateObject<CUpdate>(iid, object);
}

CUpdate* CUpdate::make()
{
    CUpdate* update = new (std::nothrow) CUpdate();
    if (update)
        update->AddRef();
    return update;
}

void CUpdate::setSignature(const std::wstring& signature)
{
    signature_ = signature;
}

HRESULT CUpdate::DoUpdate(BSTR version, BSTR url)
{
    const std::wstring offeredVersion = textOf(version);
    const std::wstring offeredUrl = textOf(url);
    // Tested before the members change, so a refused offer leaves the previous one in place. A
    // version of 31 characters passes, one of 32 does not.
    if (offeredVersion.size() > kMaxVersionLength || offeredUrl.size() > kMaxUrlLength)
        return S_OK;
    version_ = offeredVersion;
    url_ = offeredUrl;

    migrateRegistry();
    clearOlderSkip();
    if (isSkipped())
        return S_OK;
    if (compareVersions(version_, kModuleVersion) == 1)
        startDownload();
    return S_OK;
}

void CUpdate::migrateRegistry()
{
    HKEY key = openUpdaterKey();
    if (!key)
        return;
    wchar_t format[kFormatCharacters];
    // A format that is missing, unreadable or different counts as the earlier one. The new format
    // is written after the old values are deleted, so an interrupted migration runs again at the
    // next offer. "SkipVersion" is not among the deleted values and survives.
    if (FAILED(regQueryString(key, kFormatValue, format, kFormatCharacters)) || std::wcscmp(format, kFormat) != 0) {
        for (const wchar_t* legacy : kLegacyValues)
            regDeleteValue(key, legacy);
        regSetString(key, kFormatValue, kFormat);
    }
    regCloseKey(key);
}

void CUpdate::clearOlderSkip() const
{
    HKEY key = openUpdaterKey();
    if (!key)
        return;
    wchar_t skipped[kSkipCharacters];
    if (SUCCEEDED(regQueryString(key, kSkipValue, skipped, kSkipCharacters))
        && compareVersions(version_, skipped) == 1)
        regDeleteValue(key, kSkipValue);
    regCloseKey(key);
}

bool CUpdate::isSkipped() const
{
    HKEY key = openUpdaterKey();
    if (!key)
        return false;
    wchar_t skipped[kSkipCharacters];
    // Compares the exact text, not the version order; a value that cannot be read means nothing is
    // skipped.
    const bool skip = SUCCEEDED(regQueryString(key, kSkipValue, skipped, kSkipCharacters)) && version_ == skipped;
    regCloseKey(key);
    return skip;
}

void CUpdate::skipVersion() const
{
    HKEY key = nullptr;
    // If the key cannot be created the choice is not remembered, and the same offer will be asked
    // about again.
    if (FAILED(regCreateKey(HKEY_CURRENT_USER, kUpdaterKey, &key)))
        return;
    regSetString(key, kSkipValue, version_.c_str());
    regCloseKey(key);
}

void CUpdate::startDownload() const
{
    void* object = nullptr;
    HRESULT hr = CUpdateDownload::create(IID_ITesvaraUpdateDownloader, &object);
    if (FAILED(hr))
        return;
    ITesvaraUpdateDownloader* downloader = static_cast<ITesvaraUpdateDownloader*>(object);
    const BstrHolder url = makeBstr(url_);
    hr = url ? downloader->DoDownload(url.get()) : E_OUTOFMEMORY;
    downloader->Release();
    // Only a failure to start ends up here, and only in the log, since DoUpdate answers S_OK
    // regardless. A download that fails later arrives through DownloadComplete.
    if (FAILED(hr))
        std::cerr << "update: the download could not be started (0x" << std::hex << hr << std::dec << ")"
                  << std::endl;
}

HRESULT CUpdate::DownloadComplete(HRESULT download, BSTR file)
{
    if (FAILED(download))
        return download;
    // Nothing downloaded is offered, unpacked or started unless it is signed
    // with the configured key. The package moves to a name of its own first,
    // so the bytes checked are the bytes "Update Now" unpacks, whatever
    // another process downloads meanwhile.
    const std::wstring package = textOf(file);
    if (package.empty())
        return E_INVALIDARG;
    std::wstring checked;
    // From here on only the checked copy's path may be used, not the path that was reported.
    const HRESULT trusted = takeCheckedPackage(package, signature_, checked);
    if (FAILED(trusted))
        return trusted;

    HRESULT answer = E_FAIL;
    switch (showUpgradeDialog(true)) {
    case kButtonUpdateNow:
        answer = startUnpack(checked);
        // The queued work item still has to read the copy, so this path must not reach
        // discardPackage; the unpacker takes over from here. A failed start falls through and the
        // copy is deleted.
        if (SUCCEEDED(answer))
            return answer;
        break;
    case kButtonRemindMeLater:
        answer = S_OK;
        break;
    case kButtonSkip:
        skipVersion();
        answer = S_OK;
        break;
    default:
        break;
    }
    discardPackage(checked);
    return answer;
}

HRESULT CUpdate::startUnpack(const std::wstring& package) const
{
    void* object = nullptr;
    HRESULT hr = CUpdateUnpack::create(IID_ITesvaraUpdateUnpacker, &object);
    if (FAILED(hr))
        return hr;
    // The void pointer holds the interface pointer that was asked for, so it is cast back to that
    // interface first and only then down to the class.
    CUpdateUnpack* unpacker = static_cast<CUpdateUnpack*>(static_cast<ITesvaraUpdateUnpacker*>(object));
    // Must come before DoUnpack: the work item checks the package again with this signature.
    unpacker->setSignature(signature_);
    std::wstring folder;
    hr = CUpdateDownload::downloadFolder(folder);
    if (SUCCEEDED(hr)) {
        const BstrHolder path = makeBstr(package);
        const BstrHolder destination = makeBstr(folder);
        hr = path && destination ? unpacker->DoUnpack(path.get(), destination.get()) : E_OUTOFMEMORY;
    }
    unpacker->Release();
    return hr;
}

int CUpdate::showUpgradeDialog(bool useActivationContext)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kDialogMutexName);
    if (!mutex)
        return IDCANCEL;
    // Read at once, before another call can replace the error. An existing mutex still yields a
    // handle, which is closed without ReleaseMutex because this thread does not own it.
    const DWORD created = GetLastError();
    if (created == static_cast<DWORD>(ERROR_ALREADY_EXISTS) || created == static_cast<DWORD>(ERROR_ACCESS_DENIED)) {
        CloseHandle(mutex);
        return IDCANCEL;
    }

    HANDLE context = invalidHandleValue();
    ULONG_PTR cookie = 0;
    bool activated = false;
    // Activates the manifest embedded in this module for the current thread, so the dialog's
    // controls are resolved through it. If that fails the dialog is shown without it.
    if (useActivationContext) {
        ACTCTXW manifest = {};
        manifest.cbSize = sizeof(manifest);
        manifest.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        manifest.hModule = getModuleInstance();
        manifest.lpResourceName = MAKEINTRESOURCEW(kModuleManifestId);
        context = CreateActCtxW(&manifest);
        if (context != invalidHandleValue())
            activated = ActivateActCtx(context, &cookie);
    }

    const HWND worker = workerWindow();
    // Kept in a member because UnpackComplete needs it after the dialog has gone.
    ownerWindow_ = worker ? GetParent(worker) : nullptr;
    // Modal: returns once upgradeDialogProc calls EndDialog. If the dialog cannot be made the
    // result is 0 or -1, which matches no button, so DownloadComplete answers E_FAIL.
    const INT_PTR pressed = DialogBoxIndirectParamW(getModuleInstance(), &updateDialogTemplate(), ownerWindow_,
                                                    &CUpdate::upgradeDialogProc, reinterpret_cast<LPARAM>(this));

    // Undone in reverse order: the context is deactivated before its handle is released, and only
    // if it was activated.
    if (activated)
        DeactivateActCtx(0, cookie);
    if (context != invalidHandleValue())
        ReleaseActCtx(context);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return static_cast<int>(pressed);
}

INT_PTR CUpdate::upgradeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        const HWND updateNow = GetDlgItem(dialog, kButtonUpdateNow);
        // Posted rather than sent, so it is handled after the dialog manager has set the default
        // focus, which returning TRUE below asks for.
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(updateNow), TRUE);
        shim::SendMessageW(updateNow, BCM_SETSHIELD, 0, TRUE);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = static_cast<int>(wParam & 0xFFFF);
        // The low word is the control's id. The range test relies on the three button ids being
        // consecutive, 2003 to 2005; a button outside it would not close the dialog.
        if (id == IDCANCEL || (id >= kButtonUpdateNow && id <= kButtonSkip)) {
            EndDialog(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

HWND CUpdate::workerWindow()
{
    // The published object only: a work item never makes one.
    PluginIE* plugin = dynamic_cast<PluginIE*>(Plugin::instance());
    // Asked anew for each dialog and each report, so the window is the one current at that moment,
    // not the one from when the work was queued.
    return plugin ? plugin->currentWorkerWindow() : nullptr;
}

HRESULT CUpdate::UnpackComplete(HRESULT unpack, BSTR)
{
    // The owner is null when this object has shown no dialog, and the box then has no owner. The
    // unpacker reports here for a ".cab" only; starting an ".msi" sends no message.
    if (FAILED(unpack))
        MessageBoxW(ownerWindow_, kFailureText, kFailureCaption, MB_OK);
    return unpack;
}

} // namespace tesvara
