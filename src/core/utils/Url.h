#pragma once

// A URL split as text into scheme, authority, path, query and fragment (the
// generic syntax's five parts), each with a presence bit. Nothing is decoded
// or validated. The site label of the host is how site adapters recognise
// their pages.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

namespace tesvara {

class Url
{
public:
    typedef std::map<std::wstring, std::wstring> QueryParameters;

    // Presence bits of `flags`. A part may be present and empty ("x?" has an
    // empty query); an absent part is empty too.
    enum : uint32_t {
        HasScheme = 1,
        HasAuthority = 2,
        HasPath = 4,
        HasQuery = 8,
        HasFragment = 16,
    };

    // Parses the text; every text splits. "//" after the scheme gives an
    // authority even when it is empty, and the path bit is always set.
    explicit Url(const std::wstring& text);
    // Stores the parts; a part's bit is set when it is non-empty.
    Url(const std::wstring& scheme, const std::wstring& authority, const std::wstring& path,
        const std::wstring& query, const std::wstring& fragment);

    std::wstring toString() const;
    // "scheme://authority"; the bare scheme (no colon) without an authority;
    // empty without a scheme.
    std::wstring getSchemeAndAuthority() const;
    // Scheme and authority, plus the path when scheme, authority and path are
    // all present.
    std::wstring withoutQuery() const;
    // withoutQuery, plus "?query" when scheme, authority, path and query are
    // all present.
    std::wstring withoutFragment() const;

    // The label that names the site: the host label left of the top-level
    // one, skipping a second level of "co", "ac", "com", "net", "org" or
    // "edu" (www.name.com and name.co.uk both give "name"). Case is kept.
    std::wstring getSiteName() const;

    // Adds the query's key=value pairs to the map (keys lower-cased in ASCII,
    // nothing decoded, a later key replaces an earlier one). False at the
    // first piece without '=', with the pairs before it already stored. The
    // map is not cleared first.
    bool getQueryParameters(QueryParameters& params) const;
    // getQueryParameters, then true only if every key is in the map (exact
    // comparison: give keys in lower case). A null key ends the list.
    bool hasQueryParameters(QueryParameters& params,
                            std::initializer_list<const wchar_t*> keys) const;
    // Appends the pairs, percent-encoded, in key order and joined with '&'
    // (also to a query that is already there). An empty map removes the query.
    void setQueryParameters(const QueryParameters& params);

    uint32_t flags = 0;
    std::wstring scheme;
    std::wstring authority;
    std::wstring path;
    std::wstring query;
    std::wstring fragment;

private:
    bool has(uint32_t bits) const { return (flags & bits) == bits; }
};

// An http or https URL with a host: the only kind fetched or opened for
// outside documents.
bool isWebUrl(const Url& url);
bool isWebUrl(const std::wstring& url);

} // namespace tesvara
