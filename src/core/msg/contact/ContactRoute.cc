/*
 * Converts between the generic "kind:value" form of a route and a bare, lower-cased e-mail
 * address. The EmailRoute constructors that take a text or a route go through setEmail(), while
 * fromStoredAddress() bypasses it.
 */
#include "core/msg/contact/ContactRoute.h"

#include "core/utils/Regex.h"
#include "core/utils/logging/LogStatement.h"

namespace tesvara {

const wchar_t* const GenericRoute::kEmailKind = L"Email";

GenericRoute::GenericRoute(const std::wstring& kind, const std::wstring& value)
    : ContactRoute(kind + L":" + value)
{
}

EmailRoute::EmailRoute(const std::wstring& text)
{
    setEmail(text);
}

EmailRoute::EmailRoute(const ContactRoute& route)
{
    const std::wstring prefix = std::wstring(GenericRoute::kEmailKind) + L":";
    // A text shorter than the prefix compares unequal, so substr() never starts past the end.
    if (route.address().compare(0, prefix.size(), prefix) == 0)
        setEmail(route.address().substr(prefix.size()));
}

EmailRoute EmailRoute::fromStoredAddress(const std::wstring& address)
{
    EmailRoute route;
    route.address_ = address;
    return route;
}

void EmailRoute::setEmail(const std::wstring& text)
{
    if (text.empty())
        return;
    std::wstring lowered = text;
    for (wchar_t& c : lowered)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    // The first address anywhere in the text: the lazy lead-in makes the
    // whole-text match find the leftmost one, as a search would.
    static const Regex email(L".*?\\s*([a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,4})\\s*.*");
    if (email.searchGroup(lowered, 1, address_))
        return;
    TLOG_ERROR << "Bad Email Address " << text;
}

} // namespace tesvara
