#include "core/utils/BrowserStorage.h"

#include "core/utils/Base64.h"
#include "core/utils/Digest.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"

#include <cstring>

namespace tesvara {

namespace {

const char* const kInstanceIdKey = "InstanceId";

} // namespace

bool BrowserStorage::getString(const std::wstring& key, std::wstring& value)
{
    std::string narrow;
    if (!get(toUtf8(key), narrow))
        return false;
    value = fromUtf8(narrow);
    return true;
}

bool BrowserStorage::setString(const std::wstring& key, const std::wstring& value)
{
    return set(toUtf8(key), toUtf8(value));
}

bool BrowserStorage::removeString(const std::wstring& key)
{
    return remove(toUtf8(key));
}

std::array<unsigned char, 16> BrowserStorage::instanceId()
{
    std::lock_guard<std::mutex> lock(idMutex_);
    if (haveId_ && idSettled_)
        return id_;
    std::string stored;
    if (get(kInstanceIdKey, stored)) {
        std::string bytes = base64Decode(stored, '=');
        if (bytes.size() == id_.size()) {
            // An id this process already hands out stays; the stored one is
            // left for the processes that read it.
            if (!haveId_) {
                std::memcpy(id_.data(), bytes.data(), id_.size());
                haveId_ = true;
            }
            idSettled_ = true;
            return id_;
        }
    }
    if (!haveId_) {
        id_ = createGuid();
        haveId_ = true;
    }
    idSettled_ = set(kInstanceIdKey, base64EncodeBytes(id_.data(), id_.size(), '='));
    return id_;
}

std::wstring BrowserStorage::instanceUuid()
{
    std::array<unsigned char, 16> id = instanceId();
    // Four 32-bit words, each from four bytes with the first most
    // significant: the same digits as the bytes in order.
    std::wstring hex = toLowerHex(std::vector<uint8_t>(id.begin(), id.end()));
    return hex.substr(0, 8) + L"-" + hex.substr(8, 4) + L"-" + hex.substr(12, 4) + L"-" + hex.substr(16, 4)
        + L"-" + hex.substr(20);
}

} // namespace tesvara
