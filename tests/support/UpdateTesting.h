#pragma once

// What the auto-updater's tests share: the updater's settings, a signing key
// pair made at test time, a loopback server of packages, files, and finding
// and pressing the updater's dialogs.

#include "platform/ie/CUpdate.h"
#include "platform/shim/registry/Registry.h"
#include "support/LoopbackServer.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

extern const wchar_t* const kUpdaterSettingsKey;
extern const wchar_t* const kUpdateDialogTitle;

// --- Settings -------------------------------------------------------------------
void setRegistryText(shim::HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value);
// The updater's setting, or "(none)" when it or its key is missing.
std::wstring updaterSetting(const wchar_t* name);
void clearUpdaterSettings();

// --- Signing --------------------------------------------------------------------
// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The public key in base64.
    std::wstring publicKeyText() const;
    // Makes it the key packages are checked against.
    void install() const;
    // The signature of the bytes in base64.
    std::wstring sign(const std::string& bytes);

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
};
// No key is configured afterwards.
void removeUpdateKey();

// --- Files ----------------------------------------------------------------------
// The updater's download folder, with its trailing separator.
std::string updateDownloadFolder();
void writeFileBytes(const std::string& path, const std::string& bytes);
std::string readFileBytes(const std::string& path);
// The updater's private copies of checked packages in the folder, by path.
std::vector<std::string> checkedPackages(const std::string& folder);

// --- Packages -------------------------------------------------------------------
// Serves packages under "/pkg/<name>" and counts the requests of each.
class PackageServer {
public:
    PackageServer();
    // The package's URL.
    std::wstring add(const std::string& name, const std::string& bytes);
    int hits(const std::string& name);

private:
    LoopbackServer server_;
    std::mutex mutex_;
    std::map<std::string, std::string> packages_;
    std::map<std::string, int> hits_;
};

// --- Updater objects ----------------------------------------------------------------
typedef std::unique_ptr<shim::OLECHAR, void (*)(shim::BSTR)> BstrHolder;
BstrHolder makeBstr(const std::wstring& text);
// A new updater holding the offer's signature.
boost::intrusive_ptr<CUpdate> newUpdater(const std::wstring& signature = std::wstring());

// --- Windows --------------------------------------------------------------------
// The shown top-level window with the title (dialogs and message boxes
// included), waited for; null when none came.
shim::HWND waitForWindow(const wchar_t* title);
// Presses the dialog's button as a click does.
void pressButton(shim::HWND dialog, int button);

} // namespace tesvara::test
