// test-labels: core-text
#include "core/utils/Url.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// Checks how Url splits a text into scheme, authority, path, query and fragment, notes in flag
// bits which parts are there, and joins them again. The later tests build on the parsed parts:
// prefixes, the site name, and query parameters read into a map or written back from one. Most
// tests are tables run through one loop, and these short constants keep the expected flags
// readable there.
const uint32_t S = Url::HasScheme, A = Url::HasAuthority, P = Url::HasPath, Q = Url::HasQuery,
               F = Url::HasFragment;

} // namespace

TEST(Url, ParsesFivePartsAndRecomposesTheText)
{
    const struct {
        const wchar_t* text;
        uint32_t flags;
        const wchar_t *scheme, *authority, *path, *query, *fragment;
    } cases[] = {
        {L"http://www.example.com:8080/a/b.html?x=1&y=2#top", S | A | P | Q | F,
         L"http", L"www.example.com:8080", L"/a/b.html", L"x=1&y=2", L"top"},
        {L"mailto:someone", S | P, L"mailto", L"", L"someone", L"", L""},
        {L"/path/only", P, L"", L"", L"/path/only", L"", L""},
        {L"file:///tmp/x.html", S | A | P, L"file", L"", L"/tmp/x.html", L"", L""},
        {L"http://h/p?", S | A | P | Q, L"http", L"h", L"/p", L"", L""},
        {L"http://h#", S | A | P | F, L"http", L"h", L"", L"", L""},
        {L"", P, L"", L"", L"", L"", L""},
        {L"#frag", P | F, L"", L"", L"", L"", L"frag"},
        {L"?a=1#b?c", P | Q | F, L"", L"", L"", L"a=1", L"b?c"},
        {L"//cdn.example.com/i.png", A | P, L"", L"cdn.example.com", L"/i.png", L"", L""},
        {L"http://user:pw@h:1/", S | A | P, L"http", L"user:pw@h:1", L"/", L"", L""},
        {L"http://\u4f8b\u5b50.com/caf\u00e9?q=\U0001F600", S | A | P | Q,
         L"http", L"\u4f8b\u5b50.com", L"/caf\u00e9", L"q=\U0001F600", L""},
    };
    for (const auto& c : cases) {
        const Url url(c.text);
        EXPECT_EQ(url.flags, c.flags) << c.text;
        EXPECT_EQ(url.scheme, c.scheme) << c.text;
        EXPECT_EQ(url.authority, c.authority) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
        EXPECT_EQ(url.query, c.query) << c.text;
        EXPECT_EQ(url.fragment, c.fragment) << c.text;
        EXPECT_EQ(url.toString(), c.text);
    }
}

TEST(Url, Prefixes)
{
    const struct {
        const wchar_t* text;
        const wchar_t *schemeAndAuthority, *withoutQuery, *withoutFragment;
    } cases[] = {
        {L"http://www.example.com:8080/a/b.html?x=1&y=2#top", L"http://www.example.com:8080",
         L"http://www.example.com:8080/a/b.html", L"http://www.example.com:8080/a/b.html?x=1&y=2"},
        {L"http://h?q#f", L"http://h", L"http://h", L"http://h?q"},
        {L"http://h/p#f", L"http://h", L"http://h/p", L"http://h/p"},
        {L"mailto:someone?subject=x", L"mailto", L"mailto", L"mailto"},
        {L"/path/only?q", L"", L"", L""},
        {L"file:///tmp/x?q", L"file://", L"file:///tmp/x", L"file:///tmp/x?q"},
    };
    for (const auto& c : cases) {
        const Url url(c.text);
        EXPECT_EQ(url.getSchemeAndAuthority(), c.schemeAndAuthority) << c.text;
        EXPECT_EQ(url.withoutQuery(), c.withoutQuery) << c.text;
        EXPECT_EQ(url.withoutFragment(), c.withoutFragment) << c.text;
    }
}

TEST(Url, PartsConstructorSetsBitsOfNonEmptyParts)
{
    // Here a bit follows from non-empty text, so an empty path leaves P unset and five empty parts
    // give 0, whereas parsing an empty text gives P.
    const Url url(L"http", L"h", L"", L"", L"f");
    EXPECT_EQ(url.flags, S | A | F);
    EXPECT_EQ(url.toString(), L"http://h#f");
    EXPECT_EQ(Url(L"", L"", L"", L"", L"").flags, 0u);
}

TEST(Url, SiteName)
{
    // The site name is the label before the public ending, which may be one label or two. In
    // "a.b.name.co.uk" both "uk" and "co" are passed over and "name" is taken; in "co.uk" and
    // "com.com" no label is left in front, so the answer is empty.
    const struct { const wchar_t* text; const wchar_t* site; } cases[] = {
        {L"http://www.name.com/x", L"name"},
        {L"http://a.b.name.co.uk/", L"name"},
        {L"http://name.ac.jp", L"name"},
        {L"http://photos.net.au", L"photos"},
        {L"http://www.name.org", L"name"},
        {L"http://dept.name.edu", L"name"},
        {L"http://name.com", L"name"},
        {L"http://name.com:8080/", L"name"},       // the port goes with the top-level label
        {L"http://x.name.de", L"name"},
        {L"http://WWW.NAME.COM", L"NAME"},         // case kept
        {L"http://www.CO.uk", L"CO"},              // second levels compared exactly
        {L"http://user@www.name.com", L"name"},
        {L"http://localhost:8080/", L""},
        {L"http://co.uk", L""},
        {L"http://com.com", L""},
        {L"file:///tmp/x", L""},                   // empty authority
        {L"mailto:someone@name.com", L""},         // no authority
        {L"/path/only", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Url(c.text).getSiteName(), c.site) << c.text;
}

TEST(Url, QueryToMap)
{
    // Keys are lower-cased and values are not, a repeated key keeps its last value, and a pair
    // splits at its first '='. A piece without '=' ends the reading with false but leaves the
    // earlier pairs in the map, so "a=1&&b=2" gives only a. Nothing is decoded: "%C3%89" as a key
    // merely becomes "%c3%89".
    const struct {
        const wchar_t* text;
        bool ok;
        Url::QueryParameters map;
    } cases[] = {
        {L"http://h/?Y=2&x=1&x=3", true, {{L"y", L"2"}, {L"x", L"3"}}},
        {L"http://h/?a=1&b", false, {{L"a", L"1"}}},
        {L"http://h/?a=1&&b=2", false, {{L"a", L"1"}}},
        {L"http://h/?a=b=c&e=", true, {{L"a", L"b=c"}, {L"e", L""}}},
        {L"http://h/?k=%20+x&%C3%89=1", true, {{L"k", L"%20+x"}, {L"%c3%89", L"1"}}},
        {L"http://h/?\u00c9A=1", true, {{L"\u00c9a", L"1"}}}, // ASCII folding only
    };
    for (const auto& c : cases) {
        Url::QueryParameters map;
        EXPECT_EQ(Url(c.text).getQueryParameters(map), c.ok) << c.text;
        EXPECT_EQ(map, c.map) << c.text;
    }

    // Reading adds to the map it is given and does not clear it. A URL without a query counts as
    // success and changes nothing.
    Url::QueryParameters kept{{L"old", L"1"}};
    EXPECT_TRUE(Url(L"http://h/p").getQueryParameters(kept));
    EXPECT_TRUE(Url(L"http://h/p?new=2").getQueryParameters(kept));
    EXPECT_EQ(kept, (Url::QueryParameters{{L"old", L"1"}, {L"new", L"2"}}));
}

TEST(Url, HasQueryParameters)
{
    const Url url(L"http://h/profile?id=5&MemberID=7");
    Url::QueryParameters map;
    EXPECT_TRUE(url.hasQueryParameters(map, {L"memberid"}));
    EXPECT_EQ(map[L"memberid"], L"7");
    EXPECT_TRUE(url.hasQueryParameters(map, {L"id", L"memberid"}));
    // Every listed key must be present; one missing name is enough for false.
    EXPECT_FALSE(url.hasQueryParameters(map, {L"id", L"page"}));
    EXPECT_FALSE(url.hasQueryParameters(map, {L"MemberID"}));   // keys are given lower-case
    EXPECT_TRUE(url.hasQueryParameters(map, {L"id", nullptr, L"page"})); // a null ends the list
    Url::QueryParameters broken;
    // The piece "x" has no '=', so reading the query fails and the answer is false although id is
    // there.
    EXPECT_FALSE(Url(L"http://h/?id=1&x").hasQueryParameters(broken, {L"id"}));
}

TEST(Url, SetQueryParameters)
{
    // The pairs are given as t, g but come out as g, t, in key order. Values are percent-encoded
    // from their UTF-8 bytes: a space becomes %20, not '+', and even '-' becomes %2D.
    const Url::QueryParameters pairs{{L"t", L"a b"}, {L"g", L"\u00e9-1"}};

    Url fresh(L"http://h/p#f");
    fresh.setQueryParameters(pairs);
    // The new query goes in front of the fragment, not at the end of the text.
    EXPECT_EQ(fresh.toString(), L"http://h/p?g=%C3%A9%2D1&t=a%20b#f");

    Url existing(L"http://h/p?k=v");
    existing.setQueryParameters(pairs);
    // New pairs follow the existing query after an '&', and the old text is left as it was.
    EXPECT_EQ(existing.toString(), L"http://h/p?k=v&g=%C3%A9%2D1&t=a%20b");

    // The query is present but empty, so the first pair must follow the "?" directly, without an
    // '&'.
    Url emptyQuery(L"http://h/p?");
    emptyQuery.setQueryParameters({{L"a", L"1"}});
    EXPECT_EQ(emptyQuery.toString(), L"http://h/p?a=1");

    // An empty map removes the query together with its "?" and leaves the fragment.
    Url removed(L"http://h/p?k=v#f");
    removed.setQueryParameters({});
    EXPECT_EQ(removed.toString(), L"http://h/p#f");
    removed.setQueryParameters({{L"a", L"1"}}); // the removed text does not come back
    EXPECT_EQ(removed.toString(), L"http://h/p?a=1#f");
}
