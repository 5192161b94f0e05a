// test-labels: platform-core
#include "platform/ie/StorageIE.h"
#include "core/utils/Base64.h"
#include "core/utils/Digest.h"
#include "core/utils/TextUtils.h"
#include "platform/win/RegistryWrappers.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>

using namespace tesvara;
using tesvara::test::ScopedRegistry;

namespace {

// Checks how StorageIE keeps a 16-byte instance id and text values under one registry key. The
// helpers read and write that key directly, so a test can plant a value before StorageIE looks or
// see what it really wrote. A second StorageIE object or a child process then shows that a result
// comes from the registry and not from the first object's memory. A ScopedRegistry has to exist
// before the calls meant for it, and a child gets its registry through the environment it is
// given.
const wchar_t* const kStorageKey = L"Software\\halvoran\\tesvara\\Storage";

// The text stored under a name of the storage key below a root, or "<none>".
std::wstring storedValue(HKEY root, const wchar_t* name)
{
    HKEY key;
    if (regOpenKey(root, kStorageKey, &key) != shim::S_OK)
        return L"<none>";
    std::wstring text;
    shim::HRESULT hr = regQueryAlloc(key, name, text);
    regCloseKey(key);
    return hr == shim::S_OK ? text : L"<none>";
}

void storeValue(const wchar_t* name, const std::wstring& text)
{
    HKEY key;
    // On failure ASSERT_EQ leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_EQ(regCreateKey(shim::HKEY_CURRENT_USER, kStorageKey, &key), shim::S_OK);
    regSetString(key, name, text.c_str());
    regCloseKey(key);
}

bool isUuidText(const std::wstring& text)
{
    return std::regex_match(toUtf8(text), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
}

} // namespace

TEST(StorageIE, UuidTextOfKnownBytes)
{
    ScopedRegistry registry;
    const unsigned char bytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    storeValue(L"InstanceId", fromUtf8(base64EncodeBytes(bytes, 16, '=')));
    StorageIE storage;
    // Dashes follow bytes 4, 6, 8 and 10, and the bytes keep their stored order: the first group
    // is 00010203, not 03020100 as in a little-endian GUID.
    EXPECT_EQ(storage.instanceUuid(), L"00010203-0405-0607-0809-0a0b0c0d0e0f");
}

TESVARA_CHILD_MAIN(printInstanceUuid)
{
    std::cout << toUtf8(StorageIE::getInstance()->instanceUuid());
    return 0;
}

TEST(StorageIE, FirstCallStoresAnIdThatOtherProcessesRead)
{
    ScopedRegistry registry;
    StorageIE storage;
    std::wstring uuid = storage.instanceUuid();
    EXPECT_TRUE(isUuidText(uuid)) << uuid;
    std::wstring stored = storedValue(shim::HKEY_CURRENT_USER, L"InstanceId");
    // Sixteen bytes are five groups of three and one byte over, so Base64 gives 6 * 4 = 24
    // characters, the last two of them pads.
    EXPECT_EQ(stored.size(), 24u);
    EXPECT_EQ(stored.substr(22), L"==");
    EXPECT_EQ(StorageIE().instanceUuid(), uuid);
    std::string child;
    ASSERT_EQ(test::runChild("printInstanceUuid", registry.childEnvironment(), &child), 0);
    EXPECT_EQ(fromUtf8(child), uuid);
}

TEST(StorageIE, MalformedStoredIdsAreReplaced)
{
    const unsigned char bytes[32] = {1, 2, 3};
    const std::wstring cases[] = {
        L"",
        L"AAECAwQFBgcICQoLDA0ODw",                  // 22 characters without pads: still 16 bytes
        L"AAECAwQFBgcICQoLDA0O",                    // 20 characters: 15 bytes
        L"not base64 at all!",
        fromUtf8(base64EncodeBytes(bytes, 32, '=')), // 32 bytes
    };
    for (const std::wstring& malformed : cases) {
        ScopedRegistry registry;
        storeValue(L"InstanceId", malformed);
        StorageIE storage;
        std::wstring uuid = storage.instanceUuid();
        std::wstring stored = storedValue(shim::HKEY_CURRENT_USER, L"InstanceId");
        // The decoder picks the branch: 22 characters carry 132 bits, enough for 16 bytes, so that
        // id must stay, while 20 characters give 15 bytes and must be replaced.
        if (base64Decode(toUtf8(malformed), '=').size() == 16) {
            EXPECT_EQ(stored, malformed) << "a value that decodes to 16 bytes is kept";
            continue;
        }
        EXPECT_NE(stored, malformed);
        EXPECT_EQ(base64Decode(toUtf8(stored), '=').size(), 16u) << stored;
        EXPECT_EQ(StorageIE().instanceUuid(), uuid);
    }
}

TEST(StorageIE, IdIsKeptWhenItCannotBeStoredAndStoredLater)
{
    test::TempDir dir;
    std::ofstream(dir.file("plain-file")) << "x";
    // A file stands where the registry's folder would be.
    shim::setRegistryFile(dir.file("plain-file/registry.sqlite"));
    StorageIE storage;
    std::array<unsigned char, 16> first = storage.instanceId();
    EXPECT_EQ(storage.instanceId(), first);
    std::string value;
    EXPECT_FALSE(storage.get("InstanceId", value));

    ScopedRegistry registry;
    // The same object now meets a working registry: this call must return the id it held in memory
    // and also write it, as the next check reads it from the key.
    EXPECT_EQ(storage.instanceId(), first);
    EXPECT_EQ(base64Decode(toUtf8(storedValue(shim::HKEY_CURRENT_USER, L"InstanceId")), '='),
              std::string(first.begin(), first.end()));
}

TEST(StorageIE, ValuesAreUtf8EndToEnd)
{
    ScopedRegistry registry;
    StorageIE storage;
    const std::string key = toUtf8(L"cl\u00e9");
    const std::string value = toUtf8(L"\u5024 \U0001F600");
    ASSERT_TRUE(storage.set(key, value));
    EXPECT_EQ(storedValue(shim::HKEY_CURRENT_USER, L"cl\u00e9"), L"\u5024 \U0001F600");
    std::string read;
    ASSERT_TRUE(StorageIE().get(key, read));
    EXPECT_EQ(read, value);
    std::wstring wide;
    ASSERT_TRUE(storage.getString(L"cl\u00e9", wide));
    EXPECT_EQ(wide, L"\u5024 \U0001F600");
    EXPECT_TRUE(storage.setString(L"other", L"\u00fc"));
    EXPECT_TRUE(storage.removeString(L"other"));
    EXPECT_FALSE(storage.getString(L"other", wide));
    EXPECT_TRUE(storage.remove("never stored"));
}

TESVARA_CHILD_MAIN(protectedStorage)
{
    StorageIE storage;
    std::cout << toUtf8(storage.instanceUuid());
    // The exit code carries the result of set, since the parent takes the whole output as the
    // UUID.
    return storage.set("Note", "low") ? 0 : 1;
}

TEST(StorageIE, ProtectedModeUsesTheWritableCopyOfTheUsersKey)
{
    ScopedRegistry registry;
    auto environment = registry.childEnvironment();
    environment["TESVARA_PROTECTED_MODE"] = "1";
    std::string uuid;
    ASSERT_EQ(test::runChild("protectedStorage", environment, &uuid), 0);
    EXPECT_EQ(storedValue(shim::HKEY_CURRENT_USER, L"Note"), L"<none>");
    EXPECT_EQ(storedValue(shim::HKEY_CURRENT_USER, L"InstanceId"), L"<none>");
    HKEY low;
    ASSERT_EQ(regOpenKey(shim::HKEY_CURRENT_USER, L"Software\\LowRegistry", &low), shim::S_OK);
    // LowRegistry serves as the root here, so the full storage path is repeated below it.
    EXPECT_EQ(storedValue(low, L"Note"), L"low");
    std::string id = base64Decode(toUtf8(storedValue(low, L"InstanceId")), '=');
    ASSERT_EQ(id.size(), 16u);
    regCloseKey(low);
    // Without its four dashes the 36-character UUID is 32 hex digits, two for each stored byte.
    uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
    EXPECT_EQ(fromUtf8(uuid), toLowerHex(std::vector<uint8_t>(id.begin(), id.end())));
}
