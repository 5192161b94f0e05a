#pragma once

#include "core/utils/BrowserStorage.h"
#include "platform/shim/registry/Registry.h"

#include <mutex>

namespace tesvara {

// BrowserStorage on the registry key "Software\halvoran\tesvara\Storage" of
// the current user (of the browser's writable copy of it in protected mode).
// Each entry is a REG_SZ value named by the key. The key is opened by the
// first operation that can open it and kept.
class StorageIE : public BrowserStorage {
public:
    // The process-wide store, never destroyed.
    static StorageIE* getInstance();

    StorageIE() = default;
    ~StorageIE() override;
    StorageIE(const StorageIE&) = delete;
    StorageIE& operator=(const StorageIE&) = delete;

    bool get(const std::string& key, std::string& value) override;
    bool set(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;

private:
    // Under mutex_.
    bool openKey();

    std::mutex mutex_;
    shim::HKEY key_ = nullptr;
};

} // namespace tesvara
