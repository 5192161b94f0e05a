#pragma once

// The registry of the stand-in layer: one SQLite file per user holding the
// roots HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS
// (HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes). Key and value
// names compare ignoring case and keep the case they were created with;
// subkeys enumerate in name order, values in the order they were first set.
// Value data is kept as the bytes given, so text values hold wchar_t units.
// Every process that opens the file sees the others' changes.
//
// The file is TESVARA_REGISTRY_FILE when that is set, else
// $XDG_CONFIG_HOME/tesvara/registry.sqlite, else
// $HOME/.config/tesvara/registry.sqlite. It is created with mode 0600 and its
// folder with 0700.

#include "platform/shim/base/WinTypes.h"

#include <cstdint>
#include <string>

namespace tesvara::shim {

struct RegistryKey;
typedef RegistryKey* HKEY;
typedef DWORD REGSAM;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t{0x80000003u});

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Options, dispositions and access rights (access is not enforced).
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Longest key name, in characters.
constexpr DWORD kMaxKeyNameLength = 255;

// Results are Win32 error codes: ERROR_FILE_NOT_FOUND for a missing key or
// value, ERROR_INVALID_HANDLE for a closed handle, ERROR_KEY_DELETED for a
// handle whose key was deleted, ERROR_ACCESS_DENIED for deleting a key that
// has subkeys or a root, ERROR_MORE_DATA for a small buffer (the size needed
// is stored), ERROR_NO_MORE_ITEMS past the last entry, ERROR_BAD_PATHNAME for
// a path starting with a backslash, ERROR_REGISTRY_IO_FAILED when the file
// cannot be used.
LONG RegOpenKeyExW(HKEY parent, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExW(HKEY parent, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* result,
                     DWORD* disposition);
LONG RegCloseKey(HKEY key);
// The key must have no subkeys; its values go with it.
LONG RegDeleteKeyW(HKEY parent, const wchar_t* subKey);
LONG RegDeleteValueW(HKEY key, const wchar_t* name);
LONG RegSetValueExW(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);
// With no data buffer, only the type and the size are reported.
LONG RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size);
// nameCharacters: in, the buffer's size with room for the terminator; out,
// the name's length without it.
LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* nameCharacters);
LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* nameCharacters, DWORD* type,
                   BYTE* data, DWORD* size);

// Uses another file from now on (empty: the rule above again). Handles opened
// before become invalid.
void setRegistryFile(const std::string& path);
// The file in use, or empty when none can be named.
std::string registryFile();

} // namespace tesvara::shim
