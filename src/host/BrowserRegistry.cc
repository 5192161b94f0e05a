/*
 * Reads and writes the registry for the browser. OpenKey wraps one key and turns each failure into
 * an empty answer, so the list functions need no error paths: an entry with a missing or malformed
 * part is skipped. Both lists walk the subkeys of a fixed machine-wide key, read a GUID from each
 * name, and resolve the class to its module through serverPath. Nothing is cached, so each call
 * sees the registry as it is then.
 */
#include "host/BrowserRegistry.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/registry/Registry.h"

#include <cwctype>

namespace tesvara::host {

namespace {

const wchar_t kBrowserKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer";
const wchar_t kHelperObjectsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
const wchar_t kExtensionsKey[] = L"Software\\Microsoft\\Internet Explorer\\Extensions";

// The browser's class of toolbar buttons that call a command target.
// {1FBA04EE-3024-11D2-8F1F-0000F87ABD16}
constexpr shim::CLSID kToolbarButtonClass = {0x1FBA04EE, 0x3024, 0x11D2, {0x8F, 0x1F, 0x00, 0x00, 0xF8, 0x7A, 0xBD, 0x16}};

// An open key, closed with the object.
class OpenKey {
public:
    // A key that cannot be opened leaves key_ null: the object then tests false, text() returns
    // false and subkeys() returns no names.
    OpenKey(shim::HKEY parent, const std::wstring& path)
    {
        if (shim::RegOpenKeyExW(parent, path.c_str(), 0, shim::KEY_READ, &key_) != shim::ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey()
    {
        if (key_)
            shim::RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    explicit operator bool() const { return key_ != nullptr; }

    // A text value (null name: the default one); false when there is none.
    bool text(const wchar_t* name, std::wstring& value) const
    {
        // The first query asks for the type and the size in bytes, the second for the data. The
        // caller's value changes only when both succeed.
        shim::DWORD type = 0, size = 0;
        if (!key_ || shim::RegQueryValueExW(key_, name, &type, nullptr, &size) != shim::ERROR_SUCCESS
            || (type != shim::REG_SZ && type != shim::REG_EXPAND_SZ))
            return false;
        // One character more than the stored size. With a two-byte wchar_t, "ab" stored with its
        // terminator takes 6 bytes: the buffer gets 4 characters, the second query reports 6
        // bytes, and the text is cut to 3.
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<shim::DWORD>(data.size() * sizeof(wchar_t));
        if (shim::RegQueryValueExW(key_, name, &type, reinterpret_cast<shim::BYTE*>(&data[0]), &size)
            != shim::ERROR_SUCCESS)
            return false;
        data.resize(size / sizeof(wchar_t));
        // Stored text may end with no terminator, one or several. All are removed, so "ab" has
        // length 2 in each case.
        while (!data.empty() && data.back() == L'\0')
            data.pop_back();
        value = data;
        return true;
    }

    std::vector<std::wstring> subkeys() const
    {
        std::vector<std::wstring> names;
        for (shim::DWORD index = 0; key_; ++index) {
            wchar_t name[shim::kMaxKeyNameLength + 1];
            // Set again on each pass, because the call replaces the buffer's capacity with the
            // length of the name it found.
            shim::DWORD characters = shim::kMaxKeyNameLength + 1;
            // The end of the list and a real error both stop here, and the names read so far are
            // returned.
            if (shim::RegEnumKeyExW(key_, index, name, &characters) != shim::ERROR_SUCCESS)
                break;
            names.emplace_back(name, characters);
        }
        return names;
    }

private:
    shim::HKEY key_ = nullptr;
};

bool readGuid(const std::wstring& text, shim::GUID& guid)
{
    // Text that is not a braced class identifier gives false, which callers use to skip an entry.
    return shim::SUCCEEDED(shim::CLSIDFromString(text.c_str(), &guid));
}

std::wstring guidText(const shim::GUID& guid)
{
    wchar_t text[shim::kGuidStringLength];
    shim::StringFromGUID2(guid, text, shim::kGuidStringLength);
    return text;
}

bool sameTextIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    // Equal only when both texts end together: "YES" matches "Yes", while "ye" stops at 2 with an
    // "s" left over and does not.
    return i == a.size() && !b[i];
}

} // namespace

const wchar_t BrowserRegistry::kVersion[] = L"7.0.5730.13";

bool BrowserRegistry::recordVersion()
{
    shim::HKEY key;
    shim::DWORD disposition = 0;
    // Opens the key when it exists and creates it otherwise, so a fresh registry needs no
    // preparation.
    if (shim::RegCreateKeyExW(shim::HKEY_LOCAL_MACHINE, kBrowserKey, shim::REG_OPTION_NON_VOLATILE,
                              shim::KEY_WRITE, &key, &disposition)
        != shim::ERROR_SUCCESS)
        return false;
    const std::wstring version = kVersion;
    // The size is in bytes and counts the terminator: 11 characters and 1 make 12, or 24 bytes
    // with a two-byte wchar_t.
    const shim::LONG result =
        shim::RegSetValueExW(key, L"Version", shim::REG_SZ, reinterpret_cast<const shim::BYTE*>(version.c_str()),
                             static_cast<shim::DWORD>((version.size() + 1) * sizeof(wchar_t)));
    shim::RegCloseKey(key);
    return result == shim::ERROR_SUCCESS;
}

std::string BrowserRegistry::serverPath(const shim::CLSID& clsid)
{
    std::wstring path;
    // The null name reads the key's default value, where COM keeps the module path. The temporary
    // key stays open until the whole condition has been evaluated.
    if (!OpenKey(shim::HKEY_CLASSES_ROOT, L"CLSID\\" + guidText(clsid) + L"\\InprocServer32").text(nullptr, path))
        return std::string();
    return shim::utf8FromWide(path);
}

std::vector<RegisteredClass> BrowserRegistry::helperObjects()
{
    std::vector<RegisteredClass> found;
    // subkeys() returns its own list, so the parent key is already closed while the loop runs.
    for (const std::wstring& name : OpenKey(shim::HKEY_LOCAL_MACHINE, kHelperObjectsKey).subkeys()) {
        RegisteredClass entry;
        if (!readGuid(name, entry.clsid))
            continue;
        entry.serverPath = serverPath(entry.clsid);
        if (!entry.serverPath.empty())
            found.push_back(entry);
    }
    return found;
}

std::vector<RegisteredButton> BrowserRegistry::toolbarButtons()
{
    std::vector<RegisteredButton> found;
    for (const std::wstring& name : OpenKey(shim::HKEY_LOCAL_MACHINE, kExtensionsKey).subkeys()) {
        const OpenKey key(shim::HKEY_LOCAL_MACHINE, std::wstring(kExtensionsKey) + L"\\" + name);
        RegisteredButton entry;
        std::wstring kind, handler, visible;
        shim::CLSID kindClass;
        // The order matters: kindClass and handler are looked at only after the test before them
        // has filled them in. The first test that fails passes the whole entry over.
        if (!readGuid(name, entry.button) || !key.text(L"CLSID", kind) || !readGuid(kind, kindClass)
            || kindClass != kToolbarButtonClass || !key.text(L"ClsidExtension", handler)
            || !readGuid(handler, entry.handler.clsid))
            continue;
        // A button that says nothing about its visibility is shown; one that does must say "Yes",
        // in whatever case.
        if (key.text(L"Default Visible", visible) && !sameTextIgnoringCase(visible, L"Yes"))
            continue;
        // Text and icon are optional: when missing they stay empty and the button is still listed.
        key.text(L"ButtonText", entry.text);
        key.text(L"Icon", entry.icon);
        entry.handler.serverPath = serverPath(entry.handler.clsid);
        if (!entry.handler.serverPath.empty())
            found.push_back(entry);
    }
    return found;
}

} // namespace tesvara::host
