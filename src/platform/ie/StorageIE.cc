/*
 * Stores string pairs as registry values under one key of the current user. Each operation takes
 * the mutex, makes sure the key is open through openKey(), and converts between UTF-8 and the
 * registry's wide text. A failed open leaves key_ null, so the next operation tries again.
 */
#include "platform/ie/StorageIE.h"

#include "core/utils/TextUtils.h"
#include "platform/shim/ieframe/ProtectedMode.h"
#include "platform/win/RegistryWrappers.h"
#include "platform/win/WinServices.h"

namespace tesvara {

namespace {

const wchar_t* const kStorageKey = L"Software\\halvoran\\tesvara\\Storage";

} // namespace

BrowserStorage* BrowserStorage::getInstance()
{
    return StorageIE::getInstance();
}

StorageIE* StorageIE::getInstance()
{
    static StorageIE* storage = new StorageIE;
    return storage;
}

StorageIE::~StorageIE()
{
    if (key_)
        regCloseKey(key_);
}

bool StorageIE::openKey()
{
    if (key_)
        return true;
    HKEY root = shim::HKEY_CURRENT_USER;
    bool ownRoot = false;
    if (isProtectedModeProcess()) {
        if (shim::FAILED(shim::IEGetWriteableHKCU(&root)))
            return false;
        // In protected mode the root is a handle obtained for this call and has to be closed,
        // while the predefined HKEY_CURRENT_USER is not closed.
        ownRoot = true;
    }
    HKEY key = nullptr;
    shim::HRESULT hr = regCreateKey(root, kStorageKey, &key);
    if (ownRoot)
        regCloseKey(root);
    if (hr != shim::S_OK)
        return false;
    key_ = key;
    return true;
}

bool StorageIE::get(const std::string& key, std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openKey())
        return false;
    std::wstring text;
    if (regQueryAlloc(key_, fromUtf8(key).c_str(), text) != shim::S_OK)
        return false;
    // Written only after a successful query, so on failure the caller's value stays as it was.
    value = toUtf8(text);
    return true;
}

bool StorageIE::set(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openKey())
        return false;
    return regSetString(key_, fromUtf8(key).c_str(), fromUtf8(value).c_str()) == shim::S_OK;
}

bool StorageIE::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openKey())
        return false;
    // The result is dropped: true means the key was open, even if no such value existed.
    regDeleteValue(key_, fromUtf8(key).c_str());
    return true;
}

} // namespace tesvara
