#pragma once

#include <string>

namespace tesvara {

// Whether the URL is a page of the product's own web site, which may use
// what other pages may not: the site is the setting "ProductSite" of the
// developer configuration's domain "Stats", and without it no page is
// privileged. A page is when its host equals the site's, ignoring case, with
// the same port (or none on both) and no user-info; over https, or over
// plain http only when the site itself is set as http. A look-alike such as
// "www.example.com.evil.net", or another host of the same domain, is not.
bool isPrivilegedUrl(const std::wstring& url);

} // namespace tesvara
