#pragma once

// Registry access that speaks HRESULTs: S_OK on success, a Win32 error e as
// 0x80070000 | (e & 0xFFFF). Keys are opened and created with
// MAXIMUM_ALLOWED; created keys are non-volatile. Enumerations answer S_FALSE
// past the last entry.

#include "platform/shim/registry/Registry.h"

#include <string>
#include <vector>

namespace tesvara {

using shim::DWORD;
using shim::HKEY;
using shim::HRESULT;

HRESULT regOpenKey(HKEY parent, const wchar_t* subKey, HKEY* key);
HRESULT regCreateKey(HKEY parent, const wchar_t* subKey, HKEY* key);
HRESULT regCloseKey(HKEY key);
// The key must have no subkeys (see regDeleteTree).
HRESULT regDeleteKey(HKEY parent, const wchar_t* subKey);
HRESULT regDeleteValue(HKEY key, const wchar_t* name);

HRESULT regSetDword(HKEY key, const wchar_t* name, DWORD value);
// REG_SZ with its terminator; a null text writes no bytes.
HRESULT regSetString(HKEY key, const wchar_t* name, const wchar_t* text);
HRESULT regSetExpandString(HKEY key, const wchar_t* name, const wchar_t* text);
HRESULT regSetBinary(HKEY key, const wchar_t* name, const void* bytes, DWORD size);

// The text in a buffer of `characters` characters, always terminated: a
// value that does not fit with its terminator gives ERROR_MORE_DATA and an
// empty buffer, never a cut text.
HRESULT regQueryString(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD characters);
// Raw bytes; `bytes` is the buffer size in and the value's size out.
HRESULT regQueryValue(HKEY key, const wchar_t* name, void* buffer, DWORD* bytes);
HRESULT regQueryDword(HKEY key, const wchar_t* name, DWORD* value);
// The whole text of a value (up to its terminator). E_FAIL with an empty text
// when the value cannot be sized (a missing value among others).
HRESULT regQueryAlloc(HKEY key, const wchar_t* name, std::wstring& text);
HRESULT regQueryBinaryAlloc(HKEY key, const wchar_t* name, std::vector<unsigned char>& bytes);

// S_OK when the value exists, E_FAIL when not; a key that does not open gives
// its error. subKey may be null for the parent itself.
HRESULT regValueExists(HKEY parent, const wchar_t* subKey, const wchar_t* name);
HRESULT regKeyExists(HKEY parent, const wchar_t* subKey);
// characters: in, the buffer size; out, the name's length.
HRESULT regEnumKey(HKEY key, DWORD index, wchar_t* name, DWORD* characters);
HRESULT regEnumValue(HKEY key, DWORD index, wchar_t* name, DWORD* characters);
// Deletes the key with all its subkeys and values.
HRESULT regDeleteTree(HKEY parent, const wchar_t* subKey);

} // namespace tesvara
