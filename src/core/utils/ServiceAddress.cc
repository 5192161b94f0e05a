/*
 * Turns configuration settings into service addresses and answers an empty string for a value that
 * does not have the wanted form. The readers fetch their setting anew on each call and keep no
 * state. The origin and host readers share one host-and-port grammar, built from the small checks
 * at the top, while the page reader relies on isWebUrl. splitOrigin takes a composed origin apart
 * again and applies the same grammar.
 */
#include "core/utils/ServiceAddress.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"

namespace tesvara {

namespace {

bool isLabelCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-';
}

bool isHostName(const std::wstring& host)
{
    // Refusing a dot at either end and two dots in a row is what guarantees that no label is
    // empty; the loop below only looks at single characters.
    if (host.empty() || host.front() == L'.' || host.back() == L'.' || host.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : host) {
        if (c != L'.' && !isLabelCharacter(c))
            return false;
    }
    return true;
}

bool isPort(const std::wstring& port)
{
    // The limit of five digits also keeps the sum at 99999 or less, so it cannot overflow before
    // the range check.
    if (port.empty() || port.size() > 5)
        return false;
    long value = 0;
    for (wchar_t c : port) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
    }
    return value >= 1 && value <= 65535;
}

std::wstring setting(const std::wstring& domain, const std::wstring& key)
{
    return ConfigManager::getInstance()->get(domain, key, std::wstring());
}

} // namespace

bool ServiceAddress::isHostAndPort(const std::wstring& text)
{
    // Splitting at the first colon leaves a second one in the port, where it is not a digit:
    // "a:80:1" is refused, and so is "a:" with its empty port.
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return isHostName(text);
    return isHostName(text.substr(0, colon)) && isPort(text.substr(colon + 1));
}

std::wstring ServiceAddress::origin(const std::wstring& domain, const std::wstring& key)
{
    std::wstring rest = setting(domain, key);
    std::wstring scheme = L"http";
    const size_t separator = rest.find(L"://");
    if (separator != std::wstring::npos) {
        scheme = rest.substr(0, separator);
        if (!equalsIgnoreCase(scheme, L"http") && !equalsIgnoreCase(scheme, L"https"))
            return std::wstring();
        scheme = equalsIgnoreCase(scheme, L"http") ? L"http" : L"https";
        rest.erase(0, separator + 3);
    }
    // Only one slash goes; "a//" keeps one and fails the host check.
    if (!rest.empty() && rest.back() == L'/')
        rest.pop_back();
    return isHostAndPort(rest) ? scheme + L"://" + rest : std::wstring();
}

std::wstring ServiceAddress::host(const std::wstring& domain, const std::wstring& key)
{
    const std::wstring value = setting(domain, key);
    return isHostAndPort(value) ? value : std::wstring();
}

std::wstring ServiceAddress::webUrl(const std::wstring& domain, const std::wstring& key)
{
    const std::wstring value = setting(domain, key);
    return isWebUrl(value) ? value : std::wstring();
}

bool ServiceAddress::splitOrigin(const std::wstring& origin, std::wstring& scheme, std::wstring& host,
                                 std::wstring& port)
{
    const size_t separator = origin.find(L"://");
    if (separator == std::wstring::npos)
        return false;
    const std::wstring authority = origin.substr(separator + 3);
    if (!isHostAndPort(authority))
        return false;
    // The outputs are filled before the scheme is checked, so they count only when the answer is
    // true.
    scheme = origin.substr(0, separator);
    const size_t colon = authority.find(L':');
    host = authority.substr(0, colon);
    port = colon == std::wstring::npos ? std::wstring() : authority.substr(colon + 1);
    return equalsIgnoreCase(scheme, L"http") || equalsIgnoreCase(scheme, L"https");
}

} // namespace tesvara
