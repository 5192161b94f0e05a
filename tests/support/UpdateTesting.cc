/*
 * Sets up what the updater works with in a test: registry settings, an Ed25519 key, package files
 * and a loopback HTTP server, and operates the windows it shows. For a signed offer, install()
 * puts the public key in the registry, sign() signs the bytes that PackageServer::add() serves,
 * and newUpdater() takes the signature text. The server's request handler and the test share the
 * package and hit maps under one mutex.
 */
#include "support/UpdateTesting.h"

#include "core/utils/Base64.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/CheckedPackage.h"
#include "platform/ie/UpdateSignature.h"
#include "platform/shim/dialog/Dialog.h"
#include "platform/win/RegistryWrappers.h"
#include "support/PlatformTesting.h"

#include <boost/filesystem.hpp>
#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tesvara::test {

using namespace shim;

const wchar_t* const kUpdaterSettingsKey = L"Software\\halvoran\\tesvara";
const wchar_t* const kUpdateDialogTitle = L"Upgrade Tesvara";

void setRegistryText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    // Without a key the function returns here; the later check only notes a failure, so the key is
    // still closed.
    ASSERT_EQ(regCreateKey(root, path, &key), S_OK);
    EXPECT_EQ(regSetString(key, name, value.c_str()), S_OK);
    regCloseKey(key);
}

std::wstring updaterSetting(const wchar_t* name)
{
    HKEY key = nullptr;
    if (FAILED(regOpenKey(HKEY_CURRENT_USER, kUpdaterSettingsKey, &key)))
        return L"(none)";
    std::wstring text;
    const HRESULT hr = regQueryAlloc(key, name, text);
    regCloseKey(key);
    return SUCCEEDED(hr) ? text : L"(none)";
}

void clearUpdaterSettings()
{
    regDeleteTree(HKEY_CURRENT_USER, kUpdaterSettingsKey);
}

struct SigningKey::Keys {
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::ed25519::Signer signer;
};

SigningKey::SigningKey() : keys_(new Keys)
{
    keys_->signer.AccessPrivateKey().GenerateRandom(keys_->random, CryptoPP::g_nullNameValuePairs);
}

// Defined here because unique_ptr can delete Keys only where the type is complete.
SigningKey::~SigningKey() = default;

std::wstring SigningKey::publicKeyText() const
{
    // The public key is derived from the private one. Its 32 bytes give 44 base64 characters, the
    // last one padding.
    const CryptoPP::ed25519::Verifier verifier(keys_->signer);
    const auto& key = static_cast<const CryptoPP::ed25519PublicKey&>(verifier.GetPublicKey());
    return fromUtf8(base64EncodeBytes(key.GetPublicKeyBytePtr(), CryptoPP::ed25519PublicKey::PUBLIC_KEYLENGTH, '='));
}

void SigningKey::install() const
{
    setRegistryText(HKEY_LOCAL_MACHINE, kUpdateKeyPath, kUpdatePublicKeyValue, publicKeyText());
}

std::wstring SigningKey::sign(const std::string& bytes)
{
    // SignMessage writes into the buffer, so it has its full length first: 64 bytes, which become
    // 88 base64 characters with two of padding.
    std::string signature(CryptoPP::ed25519Signer::SIGNATURE_LENGTH, '\0');
    keys_->signer.SignMessage(keys_->random, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(),
                              reinterpret_cast<CryptoPP::byte*>(&signature[0]));
    return fromUtf8(base64Encode(signature, '='));
}

void removeUpdateKey()
{
    HKEY key = nullptr;
    // A missing key already means that nothing is configured, so it is no failure.
    if (SUCCEEDED(regOpenKey(HKEY_LOCAL_MACHINE, kUpdateKeyPath, &key))) {
        regDeleteValue(key, kUpdatePublicKeyValue);
        regCloseKey(key);
    }
}

std::string updateDownloadFolder()
{
    std::wstring folder;
    EXPECT_EQ(CUpdateDownload::downloadFolder(folder), S_OK);
    return toUtf8(folder);
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file can be read on return.
    // Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> checkedPackages(const std::string& folder)
{
    std::vector<std::string> found;
    const std::string prefix = toUtf8(kCheckedPackagePrefix);
    for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
        // A name shorter than the prefix compares unequal, so it needs no length check.
        if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

PackageServer::PackageServer()
{
    server_.server().Get(R"(/pkg/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the lookup, so a request answered with 404 is a hit as well.
        ++hits_[request.path];
        const auto found = packages_.find(request.path);
        if (found == packages_.end()) {
            response.status = 404;
            return;
        }
        response.set_content(found->second, "application/octet-stream");
    });
    server_.start();
}

std::wstring PackageServer::add(const std::string& name, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding a name again replaces its bytes and keeps its count.
    packages_["/pkg/" + name] = bytes;
    return fromUtf8(server_.url("/pkg/" + name));
}

int PackageServer::hits(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A package not requested yet gets an entry of 0 here.
    return hits_["/pkg/" + name];
}

BstrHolder makeBstr(const std::wstring& text)
{
    // A BSTR has its length stored ahead of the text, so it must go back through SysFreeString,
    // not delete.
    return BstrHolder(SysAllocString(text.c_str()), &SysFreeString);
}

boost::intrusive_ptr<CUpdate> newUpdater(const std::wstring& signature)
{
    // The false takes over the reference make() hands out; counting another would keep the updater
    // from being freed.
    boost::intrusive_ptr<CUpdate> update(CUpdate::make(), false);
    update->setSignature(signature);
    return update;
}

HWND waitForWindow(const wchar_t* title)
{
    // A dialog is shown once it is set up, just before its modal loop runs.
    HWND window = nullptr;
    waitUntil([&] { return (window = FindWindowW(nullptr, title)) != nullptr && IsWindowVisible(window); });
    // The wait can run out with a window found but still hidden, which counts as none.
    return window && IsWindowVisible(window) ? window : nullptr;
}

void pressButton(HWND dialog, int button)
{
    HWND control = nullptr;
    waitUntil([&] { return (control = GetDlgItem(dialog, button)) != nullptr; });
    EXPECT_TRUE(control) << "no button " << button;
    // SendMessageW returns once the button has handled the click, also when the dialog is on
    // another thread.
    SendMessageW(control, BM_CLICK, 0, 0);
}

} // namespace tesvara::test
