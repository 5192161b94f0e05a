#pragma once

// Downloading a URL into a file, synchronously on the calling thread, over
// the network session (NetSession.h: http and https only, redirects to
// http and https followed, TLS verified, the test form's host map applied).
//
// The body is written to a temporary file beside the target and renamed over
// the target only when the whole transfer succeeded with a 2xx answer, so a
// failed download leaves no file behind and no partial target.

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/com/Unknown.h"

#include <cstddef>
#include <string>

namespace tesvara::shim {

// URL service results.
constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002u);
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = static_cast<HRESULT>(0x800C0005u);
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = static_cast<HRESULT>(0x800C0008u);
constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = static_cast<HRESULT>(0x800C000Du);

// Bodies longer than this are not downloaded.
constexpr size_t kMaxUrlDownloadBytes = 256u << 20;

// S_OK once the file holds the body. INET_E_UNKNOWN_PROTOCOL for a scheme
// other than http and https, INET_E_INVALID_URL for a malformed URL,
// INET_E_RESOURCE_NOT_FOUND for an answer other than 2xx,
// INET_E_DOWNLOAD_FAILURE for a failed transfer or a body over the cap,
// E_INVALIDARG for a null URL or path or a non-null callback (progress
// callbacks are not offered), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) when
// the target folder cannot be written. The caller object is not used.
HRESULT URLDownloadToFileW(IUnknown* caller, const wchar_t* url, const wchar_t* path, DWORD reserved,
                           IUnknown* callback);

// The same with a cap of the caller's choosing (tests use a small one); url
// and path in UTF-8.
HRESULT downloadUrlToFile(const std::string& url, const std::string& path, size_t maxBytes);

} // namespace tesvara::shim
