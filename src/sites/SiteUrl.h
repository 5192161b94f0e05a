#pragma once

#include "core/utils/Url.h"

#include <string>

namespace tesvara {

class Regex;

// The URL forms the site adapters share.

// The URL when it is an http or https URL with a host (isWebUrl), the only
// kinds a site's page links and media URLs are kept as; else empty.
std::wstring webUrlOrEmpty(const std::wstring& url);
// Adds "key=value" to the URL's query: after "&" when the URL has a query,
// else as its query (before any fragment).
void appendQueryPair(std::wstring& url, const std::wstring& pair);
// Makes an engine's layout switch take one value: when `setting` (a pattern
// of three groups, the middle one the switch) matches the URL, the URL is
// rewritten with `format`; otherwise `pair` is added with appendQueryPair.
// An empty URL stays empty.
void forceQueryPair(std::wstring& url, const Regex& setting, const std::wstring& format, const std::wstring& pair);
// The host name written as an expression that matches it literally: every
// character that means something in an expression gets a backslash.
std::wstring hostPattern(const std::wstring& host);

} // namespace tesvara
