#pragma once

// Keeping the bytes that passed the signature check apart from anything a
// later download writes. Every browser process downloads into the same
// folder under the URL's own file name, so between the check and the user's
// "Update Now" another process may put an unchecked file under that name.
// The checked package therefore moves to a name of its own before it is
// checked, and is checked again just before it is unpacked or started.

#include "platform/shim/base/WinTypes.h"

#include <string>

namespace tesvara {

// Checked packages are named with this prefix; no download is ever stored
// under a name that begins with it.
extern const wchar_t* const kCheckedPackagePrefix;

// Moves the downloaded package to a new name in the same folder, made
// exclusively for this process (0600, the same extension), and checks its
// signature there. On success `checked` is the new path; on any failure the
// package is deleted and the failure returned.
shim::HRESULT takeCheckedPackage(const std::wstring& downloaded, const std::wstring& signature,
                                 std::wstring& checked);

// Checks the package again; one that fails is deleted.
shim::HRESULT recheckPackage(const std::wstring& path, const std::wstring& signature);

// Deletes a package nobody will unpack; a missing file is no error.
void discardPackage(const std::wstring& path);

// The package's extension from the last "." of its file name, or empty.
std::wstring packageExtension(const std::wstring& path);

} // namespace tesvara
