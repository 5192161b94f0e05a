#include "platform/ie/PrivilegedUrl.h"

#include "platform/ie/ComServer.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"

namespace tesvara {

namespace {

bool isHostCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-'
        || c == L'.';
}

// Letters, digits, hyphens and dots only, with no empty label: anything else
// (user-info, a port, escapes, backslashes) may be read by a browser as a
// different host than the text shows.
bool isPlainHostName(const std::wstring& host)
{
    if (host.empty() || host.front() == L'.' || host.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : host)
        if (!isHostCharacter(c))
            return false;
    return true;
}

} // namespace

bool isPrivilegedUrl(const std::wstring& text)
{
    const Url url(text);
    if (!(url.flags & Url::HasScheme) || !(url.flags & Url::HasAuthority))
        return false;
    if (!equalsIgnoreCase(url.scheme, L"http") && !equalsIgnoreCase(url.scheme, L"https"))
        return false;
    const std::wstring& host = url.authority;
    if (!isPlainHostName(host))
        return false;
    static const wchar_t* const domains[] = {L"tesvara.com", L"halvoran.com"};
    for (const wchar_t* domain : domains) {
        if (equalsIgnoreCase(host, domain) || endsWithIgnoreCase(host, std::wstring(L".") + domain))
            return true;
    }
    return false;
}

} // namespace tesvara

bool HalvoranIsPrivilegedURL(const char* url)
{
    return url && tesvara::isPrivilegedUrl(tesvara::fromUtf8(url));
}
