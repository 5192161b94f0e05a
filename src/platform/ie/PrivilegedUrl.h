#pragma once

#include <string>

namespace tesvara {

// Whether the URL is a page of the product's own sites, which may use what
// other pages may not: an http or https URL whose authority is a plain host
// name (no user-info, no port) equal to "tesvara.com" or "halvoran.com", or
// ending in "." and one of them, ignoring case. A look-alike such as
// "tesvara.com.evil.net" or "tesvara.co.com" is not privileged.
bool isPrivilegedUrl(const std::wstring& url);

} // namespace tesvara
