// DllRegisterServer and DllUnregisterServer: the keys that make the browser
// load the helper object, let pages create the context object and show the
// toolbar button.

#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/win/RegistryWrappers.h"
#include "platform/win/WinServices.h"

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

const wchar_t kHelperObjectsKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";
const wchar_t kExtensionsKey[] = L"Software\\Microsoft\\Internet Explorer\\Extensions\\";

// The text keeps the braces that StringFromGUID2 writes, as registry key names and CLSID values
// need them.
std::wstring guidText(const GUID& guid)
{
    wchar_t text[kGuidStringLength];
    StringFromGUID2(guid, text, kGuidStringLength);
    return text;
}

std::wstring helperObjectKey()
{
    return kHelperObjectsKey + guidText(CLSID_TesvaraBho);
}

std::wstring buttonKey()
{
    return kExtensionsKey + guidText(GUID_LaunchButton);
}

std::wstring classKey(const CLSID& clsid)
{
    return L"CLSID\\" + guidText(clsid);
}

// One registry value to write. isNumber selects which of text and number is used; the factories
// leave the other empty or 0.
struct Value {
    const wchar_t* name; // null: the key's default value
    std::wstring text;   // REG_SZ unless the value is a number
    bool isNumber;
    DWORD number;

    static Value textValue(const wchar_t* name, const std::wstring& text) { return {name, text, false, 0}; }
    static Value numberValue(const wchar_t* name, DWORD number) { return {name, std::wstring(), true, number}; }
};

// Creates (or opens) the key and sets its values in order; the key is closed
// also when a value fails.
HRESULT writeKey(HKEY root, const std::wstring& path, const std::vector<Value>& values)
{
    HKEY key;
    HRESULT hr = regCreateKey(root, path.c_str(), &key);
    if (FAILED(hr))
        return hr;
    // Stops at the first failure; values already written stay in the key.
    for (const Value& value : values) {
        hr = value.isNumber ? regSetDword(key, value.name, value.number)
                            : regSetString(key, value.name, value.text.c_str());
        if (FAILED(hr))
            break;
    }
    regCloseKey(key);
    return hr;
}

// The default value of InprocServer32 is the module COM loads for the class. "Apartment" makes COM
// call an object only on the single-threaded apartment thread it was created on.
HRESULT writeInprocServer(const CLSID& clsid, const std::wstring& modulePath)
{
    return writeKey(HKEY_CLASSES_ROOT, classKey(clsid) + L"\\InprocServer32",
                    {Value::textValue(nullptr, modulePath), Value::textValue(L"ThreadingModel", L"Apartment")});
}

} // namespace

// Writes the keys one after another and returns the first failure without undoing earlier ones. A
// later DllUnregisterServer also covers such a partial registration, since it tries every key
// whatever was written.
HRESULT DllRegisterServer()
{
    // NoExplorer set to 1 keeps Windows Explorer from loading the helper object, so only the
    // browser does.
    HRESULT hr = writeKey(HKEY_LOCAL_MACHINE, helperObjectKey(),
                          {Value::textValue(nullptr, L"halvoran tesvara browser plug-in"),
                           Value::numberValue(L"NoExplorer", 1)});
    if (FAILED(hr))
        return hr;

    const std::wstring modulePath = getModuleFileName();
    // Without a path the class keys would name no module to load, so registration ends here, with
    // the helper object's key already written.
    if (modulePath.empty())
        return E_FAIL;

    hr = writeInprocServer(CLSID_TesvaraBho, modulePath);
    if (FAILED(hr))
        return hr;
    hr = writeInprocServer(CLSID_TesvaraContext, modulePath);
    if (FAILED(hr))
        return hr;

    // Both icon values get the same text: a module at C:\a\b.dll gives "C:\a\b.dll,2000".
    const std::wstring icon = modulePath + L",2000";
    // ClsidExtension names the class that handles the click, whose server is registered just
    // below; the class under CLSID gets no server key here.
    hr = writeKey(HKEY_LOCAL_MACHINE, buttonKey(),
                  {Value::textValue(L"ButtonText", L"Launch Tesvara"), Value::textValue(L"HotIcon", icon),
                   Value::textValue(L"Icon", icon), Value::textValue(L"Default Visible", L"Yes"),
                   Value::textValue(L"CLSID", guidText(CLSID_ToolbarExtension)),
                   Value::textValue(L"ClsidExtension", guidText(CLSID_LaunchButtonHandler))});
    if (FAILED(hr))
        return hr;

    hr = writeInprocServer(CLSID_LaunchButtonHandler, modulePath);
    // Any success code becomes plain S_OK.
    return FAILED(hr) ? hr : S_OK;
}

// Must list every key DllRegisterServer writes. Results are ignored, so a key that is already gone
// does not stop the removal of the rest. Class keys are deleted as whole trees, which takes their
// InprocServer32 subkeys along.
HRESULT DllUnregisterServer()
{
    regDeleteTree(HKEY_LOCAL_MACHINE, helperObjectKey().c_str());
    regDeleteTree(HKEY_CLASSES_ROOT, classKey(CLSID_TesvaraBho).c_str());
    regDeleteTree(HKEY_CLASSES_ROOT, classKey(CLSID_TesvaraContext).c_str());
    regDeleteTree(HKEY_LOCAL_MACHINE, buttonKey().c_str());
    regDeleteTree(HKEY_CLASSES_ROOT, classKey(CLSID_LaunchButtonHandler).c_str());
    return S_OK;
}
