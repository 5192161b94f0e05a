/*
 * Turns registry calls into functions that answer HRESULTs. The plain ones make a single call and
 * pass its Win32 code through result; the two text setters share setText, the enumerations share
 * enumResult, and the two allocating reads share queryWhole, which sizes, allocates and reads with
 * retries. regDeleteTree builds on regOpenKey, regEnumKey and regCloseKey to empty a key before
 * deleting it. No state is kept between calls, and a key handed out by regOpenKey or regCreateKey
 * is the caller's to close.
 */
#include "platform/win/RegistryWrappers.h"

#include <cwchar>
#include <new>

namespace tesvara {

using namespace shim;

namespace {

// Room for a subkey name, which the registry limits to 255 characters, and its terminator.
const DWORD kMaxPath = 260;

HRESULT result(LONG error)
{
    // ERROR_SUCCESS (0) stays S_OK; ERROR_FILE_NOT_FOUND (2) becomes 0x80070002.
    return HRESULT_FROM_WIN32(error);
}

HRESULT setText(HKEY key, const wchar_t* name, DWORD type, const wchar_t* text)
{
    // The size is in bytes and counts the terminator: "abc" takes 4 * sizeof(wchar_t).
    DWORD size = text ? static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)) : 0;
    return result(RegSetValueExW(key, name, type, reinterpret_cast<const BYTE*>(text), size));
}

HRESULT enumResult(LONG error)
{
    // S_FALSE is a success code that FAILED does not catch, so loops must compare with S_OK to
    // notice the end.
    return error == ERROR_NO_MORE_ITEMS ? S_FALSE : result(error);
}

// Reads a value whose size may change between the sizing call and the read.
template <class Element>
HRESULT queryWhole(HKEY key, const wchar_t* name, std::vector<Element>& out, DWORD* bytesRead)
{
    out.clear();
    try {
        // If the value grows between the two calls, ERROR_MORE_DATA starts over with a fresh size;
        // the limit of 8 keeps a value that goes on growing from holding the loop forever.
        for (int attempt = 0; attempt < 8; ++attempt) {
            DWORD bytes = 0;
            if (RegQueryValueExW(key, name, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
                return E_FAIL;
            // One element more, so a text always has room for its terminator.
            out.assign(bytes / sizeof(Element) + 1, Element());
            // Offers the spare element too: 5 stored bytes read as unsigned char get a 6-byte
            // buffer, so growth by one byte still fits without a retry.
            DWORD size = static_cast<DWORD>(out.size() * sizeof(Element));
            LONG error = RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(out.data()), &size);
            if (error == ERROR_MORE_DATA)
                continue;
            if (error != ERROR_SUCCESS) {
                out.clear();
                return result(error);
            }
            *bytesRead = size;
            return S_OK;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return E_OUTOFMEMORY;
    }
    // All 8 reads came up short, so the last buffer is dropped rather than returned incomplete.
    out.clear();
    return result(ERROR_MORE_DATA);
}

} // namespace

HRESULT regOpenKey(HKEY parent, const wchar_t* subKey, HKEY* key)
{
    return result(RegOpenKeyExW(parent, subKey, 0, MAXIMUM_ALLOWED, key));
}

HRESULT regCreateKey(HKEY parent, const wchar_t* subKey, HKEY* key)
{
    return result(RegCreateKeyExW(parent, subKey, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, key, nullptr));
}

HRESULT regCloseKey(HKEY key)
{
    return result(RegCloseKey(key));
}

HRESULT regDeleteKey(HKEY parent, const wchar_t* subKey)
{
    return result(RegDeleteKeyW(parent, subKey));
}

HRESULT regDeleteValue(HKEY key, const wchar_t* name)
{
    return result(RegDeleteValueW(key, name));
}

HRESULT regSetDword(HKEY key, const wchar_t* name, DWORD value)
{
    return result(RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value));
}

HRESULT regSetString(HKEY key, const wchar_t* name, const wchar_t* text)
{
    return setText(key, name, REG_SZ, text);
}

HRESULT regSetExpandString(HKEY key, const wchar_t* name, const wchar_t* text)
{
    return setText(key, name, REG_EXPAND_SZ, text);
}

HRESULT regSetBinary(HKEY key, const wchar_t* name, const void* bytes, DWORD size)
{
    return result(RegSetValueExW(key, name, REG_BINARY, static_cast<const BYTE*>(bytes), size));
}

HRESULT regQueryString(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD characters)
{
    // With zero characters there would be no room even for the terminator that the failure paths
    // write.
    if (!buffer || characters == 0)
        return E_INVALIDARG;
    DWORD bytes = characters * sizeof(wchar_t);
    LONG error = RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    if (error != ERROR_SUCCESS) {
        buffer[0] = L'\0';
        return result(error);
    }
    // The query has replaced the buffer size with the stored size. For characters = 4, an
    // unterminated "abc" gives count 3 and gets its terminator at index 3; an unterminated "abcd"
    // gives count 4, has no room and ends as ERROR_MORE_DATA.
    DWORD count = bytes / sizeof(wchar_t);
    for (DWORD i = 0; i < count; ++i) {
        if (buffer[i] == L'\0')
            return S_OK;
    }
    // Stored without its terminator: add one when there is room.
    if (count < characters) {
        buffer[count] = L'\0';
        return S_OK;
    }
    buffer[0] = L'\0';
    return result(ERROR_MORE_DATA);
}

HRESULT regQueryValue(HKEY key, const wchar_t* name, void* buffer, DWORD* bytes)
{
    return result(RegQueryValueExW(key, name, nullptr, static_cast<BYTE*>(buffer), bytes));
}

HRESULT regQueryDword(HKEY key, const wchar_t* name, DWORD* value)
{
    DWORD size = sizeof(DWORD);
    DWORD read = 0;
    LONG error = RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(&read), &size);
    // The value is read into a local first, so a failed query leaves the caller's variable as it
    // was.
    if (error == ERROR_SUCCESS && value)
        *value = read;
    return result(error);
}

HRESULT regQueryAlloc(HKEY key, const wchar_t* name, std::wstring& text)
{
    std::vector<wchar_t> buffer;
    DWORD bytes = 0;
    text.clear();
    HRESULT hr = queryWhole(key, name, buffer, &bytes);
    if (hr != S_OK)
        return hr;
    // The buffer is one element longer than the value was when sized, so the scan is bounded by
    // the bytes really read. It stops at the first terminator, dropping any text behind it.
    size_t count = bytes / sizeof(wchar_t);
    size_t length = 0;
    while (length < count && buffer[length] != L'\0')
        ++length;
    text.assign(buffer.data(), length);
    return S_OK;
}

HRESULT regQueryBinaryAlloc(HKEY key, const wchar_t* name, std::vector<unsigned char>& bytes)
{
    DWORD size = 0;
    HRESULT hr = queryWhole(key, name, bytes, &size);
    // Cuts off queryWhole's spare element, leaving exactly the bytes read.
    if (hr == S_OK)
        bytes.resize(size);
    return hr;
}

HRESULT regValueExists(HKEY parent, const wchar_t* subKey, const wchar_t* name)
{
    HKEY key;
    LONG error = RegOpenKeyExW(parent, subKey ? subKey : L"", 0, MAXIMUM_ALLOWED, &key);
    if (error != ERROR_SUCCESS)
        return result(error);
    DWORD size = 0;
    // Null type and data pointers ask for the size alone, which is enough to learn whether the
    // value is there.
    error = RegQueryValueExW(key, name, nullptr, nullptr, &size);
    RegCloseKey(key);
    return error == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT regKeyExists(HKEY parent, const wchar_t* subKey)
{
    HKEY key;
    LONG error = RegOpenKeyExW(parent, subKey, 0, MAXIMUM_ALLOWED, &key);
    if (error == ERROR_SUCCESS)
        RegCloseKey(key);
    return result(error);
}

HRESULT regEnumKey(HKEY key, DWORD index, wchar_t* name, DWORD* characters)
{
    return enumResult(RegEnumKeyExW(key, index, name, characters));
}

HRESULT regEnumValue(HKEY key, DWORD index, wchar_t* name, DWORD* characters)
{
    return enumResult(RegEnumValueW(key, index, name, characters, nullptr, nullptr, nullptr));
}

HRESULT regDeleteTree(HKEY parent, const wchar_t* subKey)
{
    HKEY key;
    HRESULT hr = regOpenKey(parent, subKey, &key);
    if (FAILED(hr))
        return hr;
    for (;;) {
        wchar_t child[kMaxPath];
        DWORD characters = kMaxPath;
        // Index 0 each time: deleting a child moves the next one into its place, so a rising index
        // would skip some.
        hr = regEnumKey(key, 0, child, &characters);
        // S_FALSE, no child left, ends the loop as a success and lets the key itself be deleted
        // below; an error ends it with the key kept.
        if (hr != S_OK)
            break;
        hr = regDeleteTree(key, child);
        if (FAILED(hr))
            break;
    }
    regCloseKey(key);
    if (FAILED(hr))
        return hr;
    // RegDeleteKeyW refuses a key that still has subkeys, hence the children first; the key's
    // values go with it.
    return result(RegDeleteKeyW(parent, subKey));
}

} // namespace tesvara
