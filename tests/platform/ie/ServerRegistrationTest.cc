// test-labels: platform-module
#include "platform/ie/ComServer.h"
#include "platform/shim/com/Unknown.h"
#include "platform/win/RegistryWrappers.h"
#include "platform/win/WinServices.h"
#include "support/ScopedRegistry.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::ScopedRegistry;

namespace {

const wchar_t kHelperKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper "
                             L"Objects\\{BF1E9238-4B57-4A10-81F1-5513706C657C}";
const wchar_t kButtonKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\"
                             L"{2C272942-A492-4322-A3B6-E55BCAB57E43}";
const wchar_t kHelperClassKey[] = L"SOFTWARE\\Classes\\CLSID\\{BF1E9238-4B57-4A10-81F1-5513706C657C}";
const wchar_t kContextClassKey[] = L"SOFTWARE\\Classes\\CLSID\\{7734CED8-99A0-4DAC-9BC6-44D2F5132B78}";
const wchar_t kHandlerClassKey[] = L"SOFTWARE\\Classes\\CLSID\\{A593AC90-A8E3-4927-A56C-4BC556059BE8}";

std::string valueText(DWORD type, const std::vector<BYTE>& data)
{
    if (type == REG_DWORD)
        return data.size() == sizeof(DWORD) ? "REG_DWORD " + std::to_string(*reinterpret_cast<const DWORD*>(data.data()))
                                            : "REG_DWORD of " + std::to_string(data.size()) + " bytes";
    if (type == REG_SZ) {
        const size_t count = data.size() / sizeof(wchar_t);
        const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
        if (data.size() % sizeof(wchar_t) || count == 0 || text[count - 1] != L'\0')
            return "REG_SZ without its terminator";
        return "REG_SZ \"" + toUtf8(std::wstring(text, count - 1)) + "\"";
    }
    return "type " + std::to_string(type);
}

// One line per value ("key | name = data", "@" for the default value) and
// one per key that has neither values nor subkeys: every key and value is
// in the dump, the parents of deeper keys by implication.
void dumpKey(HKEY key, const std::string& path, std::vector<std::string>& lines)
{
    bool hasValues = false;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD characters = 256;
        DWORD type = 0;
        std::vector<BYTE> data(4096);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(key, i, name, &characters, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        data.resize(size);
        const std::string shown = characters ? toUtf8(name) : "@";
        lines.push_back(path + " | " + shown + " = " + valueText(type, data));
        hasValues = true;
    }
    bool hasSubkeys = false;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD characters = 256;
        if (RegEnumKeyExW(key, i, name, &characters) != ERROR_SUCCESS)
            break;
        hasSubkeys = true;
        HKEY child;
        ASSERT_EQ(RegOpenKeyExW(key, name, 0, KEY_READ, &child), ERROR_SUCCESS);
        dumpKey(child, path + "\\" + toUtf8(name), lines);
        RegCloseKey(child);
    }
    if (!hasValues && !hasSubkeys)
        lines.push_back(path);
}

std::vector<std::string> dumpRegistry()
{
    std::vector<std::string> lines;
    dumpKey(HKEY_CURRENT_USER, "HKCU", lines);
    dumpKey(HKEY_LOCAL_MACHINE, "HKLM", lines);
    dumpKey(HKEY_USERS, "HKU", lines);
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::vector<std::string> registeredEntries(const std::string& module)
{
    const std::string helper = "HKLM\\" + toUtf8(kHelperKey);
    const std::string button = "HKLM\\" + toUtf8(kButtonKey);
    const std::string icon = "REG_SZ \"" + module + ",2000\"";
    const std::string server = "REG_SZ \"" + module + "\"";
    // In name order of the keys, values in the order they are written.
    return {
        "HKCU",
        "HKLM\\" + toUtf8(kContextClassKey) + "\\InprocServer32 | @ = " + server,
        "HKLM\\" + toUtf8(kContextClassKey) + "\\InprocServer32 | ThreadingModel = REG_SZ \"Apartment\"",
        "HKLM\\" + toUtf8(kHandlerClassKey) + "\\InprocServer32 | @ = " + server,
        "HKLM\\" + toUtf8(kHandlerClassKey) + "\\InprocServer32 | ThreadingModel = REG_SZ \"Apartment\"",
        "HKLM\\" + toUtf8(kHelperClassKey) + "\\InprocServer32 | @ = " + server,
        "HKLM\\" + toUtf8(kHelperClassKey) + "\\InprocServer32 | ThreadingModel = REG_SZ \"Apartment\"",
        button + " | ButtonText = REG_SZ \"Launch Tesvara\"",
        button + " | HotIcon = " + icon,
        button + " | Icon = " + icon,
        button + " | Default Visible = REG_SZ \"Yes\"",
        button + " | CLSID = REG_SZ \"{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}\"",
        button + " | ClsidExtension = REG_SZ \"{A593AC90-A8E3-4927-A56C-4BC556059BE8}\"",
        helper + " | @ = REG_SZ \"halvoran tesvara browser plug-in\"",
        helper + " | NoExplorer = REG_DWORD 1",
        "HKU",
    };
}

} // namespace

TEST(ServerRegistration, WritesExactlyTheKeysAndValuesOfTheModule)
{
    ScopedRegistry registry;
    const std::wstring module = getModuleFileName();
    ASSERT_FALSE(module.empty());
    ASSERT_EQ(module[0], L'/') << "the full path of the module";

    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(joined(dumpRegistry()), joined(registeredEntries(toUtf8(module))));

    // Registering again opens the keys and writes the same values.
    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(joined(dumpRegistry()), joined(registeredEntries(toUtf8(module))));
}

TEST(ServerRegistration, UnregistrationRemovesTheKeysAndNothingElse)
{
    ScopedRegistry registry;
    // Entries of other programs beside ours.
    HKEY other;
    ASSERT_EQ(regCreateKey(HKEY_CLASSES_ROOT, L"CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32",
                           &other),
              S_OK);
    ASSERT_EQ(regSetString(other, nullptr, L"/other/module.so"), S_OK);
    regCloseKey(other);
    ASSERT_EQ(regCreateKey(HKEY_LOCAL_MACHINE, kHelperKey, &other), S_OK);
    regCloseKey(other);
    ASSERT_EQ(regCreateKey(HKEY_CLASSES_ROOT, L"CLSID\\{BF1E9238-4B57-4A10-81F1-5513706C657C}\\Extra\\Deeper",
                           &other),
              S_OK);
    regCloseKey(other);

    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);

    for (const wchar_t* key : {kHelperKey, kButtonKey, kHelperClassKey, kContextClassKey, kHandlerClassKey})
        EXPECT_EQ(regKeyExists(HKEY_LOCAL_MACHINE, key), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) << toUtf8(key);
    // The other program's class and the parents the keys were made in.
    const std::vector<std::string> left = {
        "HKCU",
        "HKLM\\SOFTWARE\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32 | @ = "
        "REG_SZ \"/other/module.so\"",
        "HKLM\\SOFTWARE\\Microsoft\\Internet Explorer\\Extensions",
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
        "HKU",
    };
    EXPECT_EQ(joined(dumpRegistry()), joined(left));

    // Nothing to remove is no failure.
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(joined(dumpRegistry()), joined(left));
}

TEST(ServerRegistration, AFailureIsReported)
{
    ScopedRegistry registry;
    // A registry file that cannot be made: its folder is a plain file.
    const std::string blocker = registry.path() + ".blocker";
    std::ofstream(blocker) << "x";
    setRegistryFile(blocker + "/registry.sqlite");
    EXPECT_EQ(DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_REGISTRY_IO_FAILED));
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    setRegistryFile(registry.path());
}
