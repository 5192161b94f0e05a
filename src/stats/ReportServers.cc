/*
 * Joins configured server origins and paths into request addresses, and puts the installation's
 * query on a finished address.
 */
#include "stats/ReportServers.h"

#include "core/utils/ServiceAddress.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "stats/Stats.h"

namespace tesvara {

namespace {

std::wstring serverUrl(const wchar_t* key, const std::wstring& path)
{
    const std::wstring origin = ServiceAddress::origin(L"Stats", key);
    // An unset server must give an empty text rather than the bare path, as callers such as
    // LaunchPingUpdater test the address with empty() before sending. Origin and path are joined
    // as they are, so the path brings its own leading slash.
    return origin.empty() ? std::wstring() : origin + path;
}

} // namespace

std::wstring ReportServers::updateServer(const std::wstring& path)
{
    return serverUrl(L"UpdateServer", path);
}

std::wstring ReportServers::eventServer(const std::wstring& path)
{
    return serverUrl(L"EventServer", path);
}

std::wstring ReportServers::productSite(const std::wstring& path)
{
    return serverUrl(L"ProductSite", path);
}

std::wstring ReportServers::productSiteOrigin()
{
    return ServiceAddress::origin(L"Stats", L"ProductSite");
}

std::wstring ReportServers::withInstallQuery(const std::wstring& url, const std::wstring& installType)
{
    Url withQuery(url);
    withQuery.setQueryParameters({{L"g", Storage::getInstance()->getInstanceId()},
                                  {L"t", installType},
                                  {L"v", fromUtf8(Stats::buildVersion)}});
    return withQuery.toString();
}

} // namespace tesvara
