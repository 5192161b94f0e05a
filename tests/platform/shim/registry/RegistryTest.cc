// test-labels: platform-core
#include "platform/shim/registry/Registry.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tesvara::shim;
using tesvara::test::ScopedRegistry;

namespace {

// Exercises the registry calls against a registry file of the test's own: case folding, value
// bytes, error codes, enumeration order, the classes alias, file mode and sharing between
// processes. The helpers wrap the raw calls, so that a test can create a key, write and read text,
// and list subkeys in one expression; a failed creation is recorded as a test failure and a null
// key comes back. Handles are plain values that each test closes itself. The last test starts a
// child process, which reads a value the parent wrote and answers with one of its own.
HKEY create(HKEY parent, const wchar_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

LONG setText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    // The size is in bytes and counts the terminating null: "abc" is stored as four wide
    // characters, 16 bytes where wchar_t has four.
    return RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring readText(HKEY key, const wchar_t* name)
{
    // The zeroed buffer ends a shorter text even when it was stored without a null. A value larger
    // than the buffer makes the query fail and reads as "<missing>", like an absent one.
    wchar_t buffer[128] = {0};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buffer;
}

std::vector<std::wstring> subkeys(HKEY key)
{
    std::vector<std::wstring> names;
    // Indexes run from 0 until the call fails. An error other than the end of the list fails the
    // test but still returns, so the loop cannot run on.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Goes in as the room in the buffer, null included, and comes back as the length without
        // it, so it is set anew for each key.
        DWORD characters = 256;
        LONG error = RegEnumKeyExW(key, i, name, &characters);
        if (error != ERROR_SUCCESS) {
            EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
            return names;
        }
        EXPECT_EQ(characters, std::wcslen(name));
        names.push_back(name);
    }
}

} // namespace

TEST(Registry, KeysAndValuesCompareIgnoringCaseAndKeepTheirCase)
{
    ScopedRegistry registry;
    DWORD disposition = 0;
    HKEY key = create(HKEY_CURRENT_USER, L"Software\\Halvoran\\Tesvara", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same path in other letter cases must open the key made above, not make a second one.
    RegCloseKey(create(HKEY_CURRENT_USER, L"SOFTWARE\\halvoran\\TESVARA", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(setText(key, L"InstanceId", L"abc"), ERROR_SUCCESS);
    EXPECT_EQ(readText(key, L"INSTANCEID"), L"abc");
    EXPECT_EQ(setText(key, L"instanceid", L"\u00e9t\u00e9"), ERROR_SUCCESS);
    wchar_t name[32];
    DWORD characters = 32;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &characters, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, L"instanceid") << "the last write names the value";
    EXPECT_EQ(readText(key, L"InstanceId"), L"\u00e9t\u00e9");

    HKEY upper = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\HALVORAN", 0, KEY_READ, &upper), ERROR_SUCCESS);
    // A key keeps the spelling it was created with, although it was opened as TESVARA since. A
    // value, by contrast, takes the spelling of its last write.
    EXPECT_EQ(subkeys(upper), std::vector<std::wstring>{L"Tesvara"});
    HKEY accented = create(upper, L"\u00c9T\u00c9");
    HKEY lower = nullptr;
    EXPECT_EQ(RegOpenKeyExW(upper, L"\u00e9t\u00e9", 0, KEY_READ, &lower), ERROR_SUCCESS)
        << "non-ASCII letters fold too";
    for (HKEY k : {key, upper, accented, lower})
        RegCloseKey(k);
}

TEST(Registry, ValueTypesKeepTheirBytes)
{
    ScopedRegistry registry;
    HKEY key = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test");
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // The texts are spelled out as bytes, four to a character: "text" is one letter and its null,
    // 8 bytes. "expand" has no null at all and must come back as 4 bytes, with none added.
    const std::vector<Case> cases = {
        {L"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"binary", REG_BINARY, {0, 255, 0, 7}},
        {L"empty", REG_BINARY, {}},
        {L"text", REG_SZ, {'a', 0, 0, 0, 0, 0, 0, 0}},
        {L"expand", REG_EXPAND_SZ, {'%', 0, 0, 0}},
        {L"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {L"", REG_SZ, {'d', 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExW(key, c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        // The type starts at a value no case uses, so a call that leaves it alone is noticed. With
        // no data buffer the query only tells the size.
        DWORD type = 99, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.data.size());
        // Four bytes more than needed, so the call must lower the size itself: for "dword" it goes
        // in as 8 and must come back as 4. The spare room also gives the empty value a buffer that
        // is not null.
        std::vector<BYTE> data(size + 4, 0xEE);
        size = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + size), c.data);
    }
    RegCloseKey(key);
}

TEST(Registry, ErrorCodes)
{
    ScopedRegistry registry;
    // Creating A\B makes A on the way, and the next line opens it.
    HKEY key = create(HKEY_CURRENT_USER, L"A\\B");
    HKEY a = create(HKEY_CURRENT_USER, L"A");
    HKEY out = nullptr;
    BYTE small[2];
    DWORD size = sizeof small;
    wchar_t name[2];
    DWORD characters = 2;
    ASSERT_EQ(setText(key, L"v", L"long text"), ERROR_SUCCESS);

    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"A\\Missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"\\A", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegQueryValueExW(key, L"missing", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, L"v", nullptr, small, &size), ERROR_MORE_DATA);
    // "long text" is nine characters and a null, so ten are needed where the buffer has two bytes.
    EXPECT_EQ(size, 10 * sizeof(wchar_t)) << "the size needed";
    // B is the one subkey of A, so index 1 is already past the end.
    EXPECT_EQ(RegEnumKeyExW(a, 1, name, &characters), ERROR_NO_MORE_ITEMS);
    // "B" needs two characters with its null, so room for one is just too little.
    characters = 1;
    EXPECT_EQ(RegEnumKeyExW(a, 0, name, &characters), ERROR_MORE_DATA);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"A"), ERROR_ACCESS_DENIED) << "it has a subkey";
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED) << "a root";
    EXPECT_EQ(RegDeleteValueW(key, L"missing"), ERROR_FILE_NOT_FOUND);
    // The key is deleted while its handle is open. The handle then outlives the key: writing
    // reports the deletion, the first close still succeeds, and only after that is the handle
    // invalid.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(setText(key, L"w", L"x"), ERROR_KEY_DELETED) << "the handle's key is gone";
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, L"v", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    RegCloseKey(a);
}

TEST(Registry, EnumerationOrders)
{
    ScopedRegistry registry;
    HKEY key = create(HKEY_CURRENT_USER, L"Order");
    for (const wchar_t* child : {L"delta", L"Bravo", L"alpha", L"Charlie"})
        RegCloseKey(create(key, child));
    // Sorted without regard to case; by character code Bravo and Charlie would come before alpha.
    EXPECT_EQ(subkeys(key), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie", L"delta"}));
    for (const wchar_t* value : {L"zulu", L"yankee", L"xray"})
        setText(key, value, value);
    // Writing under another spelling replaces the value where it stands: it is renamed to ZULU but
    // stays first.
    setText(key, L"ZULU", L"again");
    std::vector<std::wstring> values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16];
        DWORD characters = 16, type = 0;
        if (RegEnumValueW(key, i, name, &characters, &type, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        EXPECT_EQ(type, REG_SZ);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::wstring>{L"ZULU", L"yankee", L"xray"})) << "first-set order";
    RegCloseKey(key);
}

TEST(Registry, ClassesRootIsTheMachineClassesKey)
{
    ScopedRegistry registry;
    HKEY clsid = create(HKEY_CLASSES_ROOT, L"CLSID\\{1}");
    // A null name means the key's default value, which is read back below under an empty name.
    setText(clsid, nullptr, L"server");
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{1}", 0, KEY_READ, &same),
              ERROR_SUCCESS);
    EXPECT_EQ(readText(same, L""), L"server");
    RegCloseKey(clsid);
    RegCloseKey(same);
}

TEST(Registry, FileIsPrivateToTheUser)
{
    ScopedRegistry registry;
    // Creating a key makes sure that the file exists before its mode is read.
    RegCloseKey(create(HKEY_CURRENT_USER, L"X"));
    struct stat info;
    ASSERT_EQ(::stat(registry.path().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Registry, NoFileToBeNamedFailsEveryCall)
{
    // A path could come from any of these variables, so all three are taken away before the name
    // is cleared.
    tesvara::test::ScopedEnv noFile("TESVARA_REGISTRY_FILE", nullptr);
    tesvara::test::ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    tesvara::test::ScopedEnv noHome("HOME", nullptr);
    setRegistryFile("");
    EXPECT_EQ(registryFile(), "");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"X", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_REGISTRY_IO_FAILED);
}

TESVARA_CHILD_MAIN(printValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Shared", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    std::wstring text = readText(key, L"Greeting");
    // Cutting each wide character to one byte is enough here, as the greeting is plain ASCII.
    std::cout << std::string(text.begin(), text.end());
    setText(key, L"Reply", L"pong");
    RegCloseKey(key);
    return 0;
}

TEST(Registry, SecondProcessSeesAndChangesTheValues)
{
    ScopedRegistry registry;
    // This handle stays open while the child runs, so the last read shows that another process's
    // write is seen through a key opened before it.
    HKEY key = create(HKEY_CURRENT_USER, L"Shared");
    setText(key, L"Greeting", L"ping");
    std::string output;
    ASSERT_EQ(tesvara::test::runChild("printValue", registry.childEnvironment(), &output), 0);
    EXPECT_EQ(output, "ping");
    EXPECT_EQ(readText(key, L"reply"), L"pong");
    RegCloseKey(key);
}
