/*
 * Splits an address into scheme, authority, path, query and fragment, and builds full or shortened
 * addresses from those parts. Bits in `flags` record which parts are present, separately from
 * their text, so a part can hold text while its bit is clear. The query methods build on one
 * another: the key check first parses the query into a map, while the setter encodes a map back
 * into query text.
 */
#include "core/utils/Url.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"

#include <vector>

namespace tesvara {

Url::Url(const std::wstring& text)
{
    // The generic-syntax splitter; it matches every text. Never destroyed:
    // the program's thread may read an address while the process ends.
    static const Regex& expression = *new Regex(
        L"^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?");

    RegexMatch match;
    if (!expression.search(text, match)) {
        // Only a subject that cannot be converted fails: an empty path.
        flags = HasPath;
        return;
    }
    const struct { unsigned group; uint32_t bit; std::wstring* part; } parts[] = {
        {2, HasScheme, &scheme},
        {4, HasAuthority, &authority},
        {5, HasPath, &path},
        {7, HasQuery, &query},
        {9, HasFragment, &fragment},
    };
    for (const auto& p : parts)
        if (match.getGroup(p.group, *p.part))
            flags |= p.bit;
}

// An empty argument counts as an absent part, so its bit stays clear and toString() writes no
// delimiter for it.
Url::Url(const std::wstring& scheme_, const std::wstring& authority_, const std::wstring& path_,
         const std::wstring& query_, const std::wstring& fragment_)
    : scheme(scheme_), authority(authority_), path(path_), query(query_), fragment(fragment_)
{
    if (!scheme.empty()) flags |= HasScheme;
    if (!authority.empty()) flags |= HasAuthority;
    if (!path.empty()) flags |= HasPath;
    if (!query.empty()) flags |= HasQuery;
    if (!fragment.empty()) flags |= HasFragment;
}

std::wstring Url::toString() const
{
    std::wstring out;
    if (has(HasScheme))
        out += scheme + L":";
    if (has(HasAuthority))
        out += L"//" + authority;
    out += path;
    if (has(HasQuery))
        out += L"?" + query;
    if (has(HasFragment))
        out += L"#" + fragment;
    return out;
}

// Without an authority the scheme comes back bare: "mailto:x" gives "mailto". Without a scheme the
// result is empty, even for "//h/p".
std::wstring Url::getSchemeAndAuthority() const
{
    if (!has(HasScheme))
        return std::wstring();
    if (!has(HasAuthority))
        return scheme;
    return scheme + L"://" + authority;
}

std::wstring Url::withoutQuery() const
{
    std::wstring out = getSchemeAndAuthority();
    if (has(HasScheme | HasAuthority | HasPath))
        out += path;
    return out;
}

std::wstring Url::withoutFragment() const
{
    std::wstring out = withoutQuery();
    if (has(HasScheme | HasAuthority | HasPath | HasQuery))
        out += L"?" + query;
    return out;
}

std::wstring Url::getSiteName() const
{
    if (!has(HasAuthority))
        return std::wstring();
    std::vector<std::wstring> labels;
    if (splitWide(authority, L'.', labels) < 2)
        return std::wstring();
    labels.pop_back(); // the top-level label, with any port
    static const wchar_t* const secondLevels[] = {L"co", L"ac", L"com", L"net", L"org", L"edu"};
    for (const wchar_t* second : secondLevels) {
        if (labels.back() == second) {
            labels.pop_back();
            break;
        }
    }
    return labels.empty() ? std::wstring() : labels.back();
}

// Keys are lowered and values stay as written, without decoding. A later duplicate replaces an
// earlier one: "A=1&a=2" leaves "a" with "2". A piece without '=' stops the parse with false, and
// pairs stored before it remain in `params`.
bool Url::getQueryParameters(QueryParameters& params) const
{
    std::vector<std::wstring> pieces;
    splitWide(query, L'&', pieces);
    for (const std::wstring& piece : pieces) {
        // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c".
        const size_t equals = piece.find(L'=');
        if (equals == std::wstring::npos)
            return false;
        std::wstring key = piece.substr(0, equals);
        lowerCaseWideInPlace(key);
        params[key] = piece.substr(equals + 1);
    }
    return true;
}

bool Url::hasQueryParameters(QueryParameters& params,
                             std::initializer_list<const wchar_t*> keys) const
{
    if (!getQueryParameters(params))
        return false;
    for (const wchar_t* key : keys) {
        // A null entry ends the list early; keys after it are not checked.
        if (!key)
            break;
        if (params.find(key) == params.end())
            return false;
    }
    return true;
}

// Pairs are appended to a present query, not merged by key: adding a=2 to "a=1" gives "a=1&a=2".
// An empty map removes the query by clearing its bit alone.
void Url::setQueryParameters(const QueryParameters& params)
{
    if (params.empty()) {
        flags &= ~HasQuery;
        return;
    }
    // A query whose bit is clear was removed: start afresh rather than bring
    // its old text back.
    if (!has(HasQuery))
        query.clear();
    bool separate = !query.empty();
    for (const auto& pair : params) {
        if (separate)
            query += L"&";
        query += urlEncode(pair.first) + L"=" + urlEncode(pair.second);
        separate = true;
    }
    flags |= HasQuery;
}

bool isWebUrl(const Url& url)
{
    return (equalsIgnoreCase(url.scheme, L"http") || equalsIgnoreCase(url.scheme, L"https")) &&
           (url.flags & Url::HasAuthority) && !url.authority.empty();
}

bool isWebUrl(const std::wstring& url)
{
    return isWebUrl(Url(url));
}

} // namespace tesvara
