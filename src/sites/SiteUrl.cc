/*
 * Gives the site feeds and handlers shared helpers for checking and changing URLs; the functions
 * keep no state, and forceQueryPair falls back on appendQueryPair.
 */
#include "sites/SiteUrl.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"

namespace tesvara {

std::wstring webUrlOrEmpty(const std::wstring& url)
{
    return isWebUrl(url) ? url : std::wstring();
}

void appendQueryPair(std::wstring& url, const std::wstring& pair)
{
    Url parsed(url);
    if (parsed.flags & Url::HasQuery) {
        url += L"&" + pair;
        return;
    }
    parsed.query = pair;
    parsed.flags |= Url::HasQuery;
    url = parsed.toString();
}

void forceQueryPair(std::wstring& url, const Regex& setting, const std::wstring& format, const std::wstring& pair)
{
    // appendQueryPair has no such check, so an empty URL must stop here.
    if (url.empty())
        return;
    if (setting.test(url))
        url = setting.replace(url, format);
    else
        appendQueryPair(url, pair);
}

std::wstring hostPattern(const std::wstring& host)
{
    std::wstring pattern;
    for (const wchar_t c : host) {
        // "a.b" comes out as "a\.b".
        if (std::wstring(L".\\+*?[^]$(){}|").find(c) != std::wstring::npos)
            pattern += L'\\';
        pattern += c;
    }
    return pattern;
}

} // namespace tesvara
