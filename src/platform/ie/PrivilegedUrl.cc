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
    std::wstring scheme, host, port;
    return ServiceAddress::splitOrigin(url.scheme + L"://" + url.authority, scheme, host, port)
        && equalsIgnoreCase(host, siteHost) && port == sitePort;
}

} // namespace tesvara

bool HalvoranIsPrivilegedURL(const char* url)
{
    return url && tesvara::isPrivilegedUrl(tesvara::fromUtf8(url));
}
