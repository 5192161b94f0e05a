/*
 * Finds the parts of a URL by searching for delimiters, with no full parse or check of the rest.
 */
#include "platform/shim/net/ShownAddress.h"

#include <algorithm>

namespace tesvara::shim {

std::string withoutCredentials(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || url.find_first_of("/?#") < scheme)
        return url;
    const size_t authority = scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", authority), url.size());
    const size_t at = url.rfind('@', end - 1);
    if (at == std::string::npos || at < authority)
        return url;
    return url.substr(0, authority) + url.substr(at + 1);
}

std::string shownAddress(const std::string& url)
{
    return withoutCredentials(url.substr(0, url.find_first_of("?#")));
}

} // namespace tesvara::shim
