#include "platform/ie/PrivilegedUrl.h"

#include "core/utils/ServiceAddress.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "platform/ie/ComServer.h"
#include "stats/ReportServers.h"

namespace tesvara {

bool isPrivilegedUrl(const std::wstring& text)
{
    std::wstring siteScheme, siteHost, sitePort;
    if (!ServiceAddress::splitOrigin(ReportServers::productSiteOrigin(), siteScheme, siteHost, sitePort))
        return false;
    const Url url(text);
    if (!(url.flags & Url::HasScheme) || !(url.flags & Url::HasAuthority))
        return false;
    const bool https = equalsIgnoreCase(url.scheme, L"https");
    if (!https && !(equalsIgnoreCase(url.scheme, L"http") && siteScheme == L"http"))
        return false;
    // Only a plain host and port: user-info, escapes or backslashes may be
    // read by a browser as another host than the text shows.
    const std::wstring& authority = url.authority;
    if (!ServiceAddress::isHostAndPort(authority))
        return false;
    const size_t colon = authority.find(L':');
    const std::wstring host = authority.substr(0, colon);
    const std::wstring port = colon == std::wstring::npos ? std::wstring() : authority.substr(colon + 1);
    return equalsIgnoreCase(host, siteHost) && port == sitePort;
}

} // namespace tesvara

bool HalvoranIsPrivilegedURL(const char* url)
{
    return url && tesvara::isPrivilegedUrl(tesvara::fromUtf8(url));
}
