#pragma once

#include <array>
#include <mutex>
#include <string>

namespace tesvara {

// A small per-user key/value store kept by the browser integration. Keys and
// values are UTF-8 texts. It also keeps the installation id: 16 random bytes
// made once per user, which name the data folder and identify the
// installation in the reports.
class BrowserStorage {
public:
    virtual bool get(const std::string& key, std::string& value) = 0;
    virtual bool set(const std::string& key, const std::string& value) = 0;
    // True when the store could be opened, whether or not the key existed.
    virtual bool remove(const std::string& key) = 0;
    virtual ~BrowserStorage() {}

    bool getString(const std::wstring& key, std::wstring& value);
    bool setString(const std::wstring& key, const std::wstring& value);
    bool removeString(const std::wstring& key);

    // The stored id, or a new one stored in its place when it is missing or
    // does not decode to 16 bytes. The first id a process has stays its id
    // for the rest of the process, also when it could not be stored; storing
    // it is tried again on later calls.
    std::array<unsigned char, 16> instanceId();
    // The id as lower-case hexadecimal in the form 8-4-4-4-12.
    std::wstring instanceUuid();

    // The process-wide store (provided by the platform).
    static BrowserStorage* getInstance();

private:
    std::mutex idMutex_;
    bool haveId_ = false;
    bool idSettled_ = false; // stored, or the store holds another valid id
    std::array<unsigned char, 16> id_{};
};

} // namespace tesvara
