#pragma once

#include <string>

namespace tesvara {

// The addresses of the servers the reporting clients talk to: the settings
// "UpdateServer", "EventServer" and "ProductSite" of the developer
// configuration's domain "Stats", each a host (plain http) or an http or
// https origin (see ServiceAddress). None has a built-in value: a server
// that is not set is off, and every address on it is empty, so nothing is
// sent there. Read at each request, so a changed configuration applies to
// the next one.
class ReportServers {
public:
    // The address of the path on the update server, the event server and
    // the product's web site; empty when that server is not set.
    static std::wstring updateServer(const std::wstring& path);
    static std::wstring eventServer(const std::wstring& path);
    static std::wstring productSite(const std::wstring& path);
    // "scheme://host[:port]" of the product's web site; empty when not set.
    static std::wstring productSiteOrigin();

    // The address with the query g = installation id, t = install type,
    // v = build version.
    static std::wstring withInstallQuery(const std::wstring& url, const std::wstring& installType);
};

} // namespace tesvara
