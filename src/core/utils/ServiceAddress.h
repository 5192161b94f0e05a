#pragma once

#include <string>

namespace tesvara {

// Where the product's own services are: each is a setting of the developer
// configuration with no built-in value. A service whose setting is unset,
// empty or not an address of the kind it takes is off: nothing is sent to it
// and none of its pages is opened. Read at each use, so a configuration
// applied later holds from the next use on. Any thread.
class ServiceAddress {
public:
    // A server: "host" or "host:port" (plain http), or either after "http://"
    // or "https://", with an optional "/" at the end. The answer is
    // "scheme://host[:port]" with the scheme in lower case; empty for
    // anything else (a path, a user name, a query).
    static std::wstring origin(const std::wstring& domain, const std::wstring& key);
    // A host with an optional port and nothing else, for services whose
    // scheme is fixed; empty for anything else.
    static std::wstring host(const std::wstring& domain, const std::wstring& key);
    // An http or https URL with a host (a page, a folder); empty for
    // anything else.
    static std::wstring webUrl(const std::wstring& domain, const std::wstring& key);

    // Splits an origin as origin() answers it; false for anything else.
    static bool splitOrigin(const std::wstring& origin, std::wstring& scheme, std::wstring& host,
                            std::wstring& port);
    // Dot-separated labels of ASCII letters, digits and hyphens, none empty,
    // then optionally ":" and 1 to 5 digits. Nothing a browser could read
    // as another host than the text shows (user-info, escapes, backslashes).
    static bool isHostAndPort(const std::wstring& text);
};

} // namespace tesvara
