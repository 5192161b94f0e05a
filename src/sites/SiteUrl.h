#pragma once

#include <string>

namespace tesvara {

// The URL forms the site adapters share.

// True for an http or https URL with a host (scheme compared ignoring case):
// the only kinds a site's page links and media URLs are kept as.
bool isWebUrl(const std::wstring& url);
// The URL when isWebUrl holds, else empty.
std::wstring webUrlOrEmpty(const std::wstring& url);
// Adds "key=value" to the URL's query: after "&" when the URL has a query,
// else as its query (before any fragment).
void appendQueryPair(std::wstring& url, const std::wstring& pair);

} // namespace tesvara
