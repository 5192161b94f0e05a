#pragma once

#include <string>

namespace tesvara {

// The addresses of the servers the reporting clients talk to. Each host (a
// name, with a port when needed) is a setting of the developer configuration,
// domain "Stats": "UpdateServer", "EventServer" and "ProductSite". Read at
// each request, so a changed configuration applies to the next one.
class ReportServers {
public:
    // The hosts when the configuration names none.
    static const wchar_t* const defaultUpdateServer;
    static const wchar_t* const defaultEventServer;
    static const wchar_t* const defaultProductSite;

    // The http address of the path on the update server, the event server
    // and the product's web site.
    static std::wstring updateServer(const std::wstring& path);
    static std::wstring eventServer(const std::wstring& path);
    static std::wstring productSite(const std::wstring& path);

    // The address with the query g = installation id, t = install type,
    // v = build version.
    static std::wstring withInstallQuery(const std::wstring& url, const std::wstring& installType);
};

} // namespace tesvara
