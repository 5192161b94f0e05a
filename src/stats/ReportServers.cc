#include "stats/ReportServers.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "stats/Stats.h"

namespace tesvara {

namespace {

std::wstring serverUrl(const wchar_t* key, const wchar_t* defaultHost, const std::wstring& path)
{
    return L"http://" + ConfigManager::getInstance()->get(L"Stats", key, defaultHost) + path;
}

} // namespace

const wchar_t* const ReportServers::defaultUpdateServer = L"update.halvoran.com";
const wchar_t* const ReportServers::defaultEventServer = L"events.halvoran.com";
const wchar_t* const ReportServers::defaultProductSite = L"www.halvoran.com";

std::wstring ReportServers::updateServer(const std::wstring& path)
{
    return serverUrl(L"UpdateServer", defaultUpdateServer, path);
}

std::wstring ReportServers::eventServer(const std::wstring& path)
{
    return serverUrl(L"EventServer", defaultEventServer, path);
}

std::wstring ReportServers::productSite(const std::wstring& path)
{
    return serverUrl(L"ProductSite", defaultProductSite, path);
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
