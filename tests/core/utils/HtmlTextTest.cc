// test-labels: core-text
#include "core/utils/HtmlText.h"

#include <gtest/gtest.h>

using namespace tesvara;

// Covers the helpers for markup, addresses and version numbers, from entity escaping and tag
// removal to URL coding, reference resolution and version comparison. The functions are called
// without any set-up, and many tests are tables of inputs and expected outputs run through a loop.
// Two pairs are also checked as round trips: xmlEscape with htmlEntityDecode, and urlEncode with
// urlDecode.
TEST(EntityTable, FiveEntriesInCharacterOrder)
{
    std::wstring characters, entities;
    for (const auto& entry : getEntityTable()) {
        // Joining the entries into two strings checks count, order and content at once: a missing,
        // extra or moved entry changes the result.
        characters.push_back(entry.first);
        entities += entry.second;
    }
    EXPECT_EQ(characters, L"\"&'<>");
    EXPECT_EQ(entities, L"&quot;&amp;&#039;&lt;&gt;");
}

TEST(XmlEscape, EscapesAllFiveAndDecodesBack)
{
    const std::wstring text = L"a\"b&c'd<e>f \u00e9\U0001F600";
    const std::wstring escaped = xmlEscape(text);
    // Only the five table characters change; the accented letter and the emoji pass through as
    // they are.
    EXPECT_EQ(escaped, L"a&quot;b&amp;c&#039;d&lt;e&gt;f \u00e9\U0001F600");
    EXPECT_EQ(htmlEntityDecode(escaped), text);
}

TEST(HtmlEntityDecode, DecodesOneLevelOrReturnsTheInput)
{
    // Decoding is all or nothing. One unknown entity, or one raw character that should have been
    // escaped, returns the whole input, including any valid `&amp;` in it: "it's &amp;" stays as
    // it is because of its apostrophe.
    const struct { const wchar_t* text; const wchar_t* decoded; } cases[] = {
        {L"x &amp; y", L"x & y"},
        {L"&amp;lt;", L"&lt;"},                      // one level only
        {L"&#039;&quot;", L"'\""},
        {L"a &nbsp; b &amp;", L"a &nbsp; b &amp;"}, // unknown entity: unchanged
        {L"&amp; <b>", L"&amp; <b>"},               // raw `<`: not escaped
        {L"&amp; \"q\"", L"&amp; \"q\""},
        {L"it's &amp;", L"it's &amp;"},
        {L"&", L"&"},
        {L"&am", L"&am"},                           // entity cut by the end
        {L"", L""},
        {L"plain \u00e9", L"plain \u00e9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlEntityDecode(c.text), c.decoded) << c.text;
}

TEST(HtmlToText, ReplacesBreaksAndRemovesTags)
{
    // Break tags and `&nbsp;` each become one space, while other tags vanish without leaving one.
    // An opening with no `>` after it is kept as text, even when it looks like a break: in
    // "a<br>b<br c" only the first is replaced.
    const struct { const wchar_t* html; const wchar_t* text; } cases[] = {
        {L"a<br/>b", L"a b"},
        {L"a<br>b<br class=\"x\" />c", L"a b c"},
        {L"x<span\nclass='c'>y</span>", L"xy"},      // a tag over two lines
        {L"a&nbsp;b&nbsp;&nbsp;c", L"a b  c"},
        {L"<p>a  &amp; <i>b</i></p>\n", L"a  &amp; b\n"}, // no decoding, no collapsing
        {L"no tags", L"no tags"},
        {L"caf\u00e9<b>\u4e2d</b>", L"caf\u00e9\u4e2d"},
        {L"1 < 2", L"1 < 2"},                         // no closing `>`
        {L"a<b<c>d", L"ad"},                          // up to the nearest `>`
        {L"a<br>b<br c", L"a b<br c"},
        {L"a>b<br", L"a>b<br"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlToText(c.html), c.text) << c.html;
}

TEST(HtmlToText, LongTagsAndStrayOpeningsFromOutsideText)
{
    const std::wstring filler(100000, L'x');
    // The first `>` is the one that ends the comment, so more than 200,000 characters, line break
    // included, go as a single tag.
    EXPECT_EQ(htmlToText(L"a<!--" + filler + L"\n" + filler + L"-->b"), L"ab");
    EXPECT_EQ(htmlToText(L"a<br " + filler + L">b"), L"a b");
    // With no `>` at all, the text comes back unchanged however long it is.
    EXPECT_EQ(htmlToText(L"a<" + filler), L"a<" + filler);

    // No `>` follows these openings, so each of them stays. A search that ran from every opening
    // to the end of the text would take about 50,000 × 50,000 / 2, or 1.25 billion, steps.
    const std::wstring openings(50000, L'<');
    EXPECT_EQ(htmlToText(L"<p>" + openings), openings);
    std::wstring breaks;
    for (int i = 0; i < 20000; ++i)
        breaks += L"<br";
    // The only `>` stands before the first `<br`, so it closes none of them.
    EXPECT_EQ(htmlToText(L"x>" + breaks), L"x>" + breaks);
}

TEST(LineBreaksToSpaces, OneSpacePerLineEnd)
{
    EXPECT_EQ(lineBreaksToSpaces(L"a\r\nb\rc\nd"), L"a b c d");
    // Only a carriage return followed by a line feed counts as one line end. In the reverse order
    // they are two, hence two spaces.
    EXPECT_EQ(lineBreaksToSpaces(L"\n\r"), L"  ");
    EXPECT_EQ(lineBreaksToSpaces(L"\r\n\r\n"), L"  ");
}

TEST(UrlEncode, KeepsOnlyLettersDigitsAndFullStops)
{
    EXPECT_EQ(urlEncode(L"a b-\u00e9.Z_~9"), L"a%20b%2D%C3%A9.Z%5F%7E9");
    EXPECT_EQ(urlEncode(L"\U0001F600/?&="), L"%F0%9F%98%80%2F%3F%26%3D");
    // The explicit length 5 is what puts the zero byte into the string; built from the literal
    // alone it would already end at "ab".
    EXPECT_EQ(urlEncodeUtf8(std::string("ab\0cd", 5)), "ab"); // stops at a zero byte
    // The byte version does not require valid UTF-8: a lone 0xff is escaped like any other byte.
    EXPECT_EQ(urlEncodeUtf8("\xff"), "%FF");
    EXPECT_EQ(urlEncode(L""), L"");
}

TEST(UrlDecode, DecodesEscapesAndCopiesEverythingElse)
{
    // A `%` without two hex digits after it is copied, and reading goes on at the next character.
    // In "%%41" the first `%` is followed by "%4", so it is copied, and "%41" then gives "A". A
    // plus sign stays a plus sign and does not become a space.
    const struct { const char* text; std::string bytes; } cases[] = {
        {"a+b", "a+b"},
        {"%41", "A"},
        {"%c3%a9", "\xc3\xa9"},
        {"%C3%A9", "\xc3\xa9"},
        {"%", "%"},
        {"a%4", "a%4"},
        {"%4G%", "%4G%"},
        {"%G4", "%G4"},
        {"%%41", "%A"},
        {"100%", "100%"},
        {"ab%00cd", "ab"},     // ends at the first zero byte
        {"%ff", "\xff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlDecodeUtf8(c.text), c.bytes) << c.text;

    EXPECT_EQ(urlDecode(L"caf%c3%a9+%41"), L"caf\u00e9+A");
    EXPECT_EQ(urlDecode(L"%FF"), L"\uFFFD"); // not UTF-8 once decoded
    // The final percent sign survives the round trip because encoding turns it into %25.
    EXPECT_EQ(urlDecode(urlEncode(L"a b \u4e2d%")), L"a b \u4e2d%");
}

TEST(ResolveUrl, ResolvesAgainstThePage)
{
    const struct { const wchar_t* base; const wchar_t* url; const wchar_t* resolved; } cases[] = {
        {L"", L"x.html", L"x.html"},
        {L"http://h/a/b.html", L"HTTP://other/x", L"HTTP://other/x"},
        {L"http://h/a/b.html", L"Https://other/x", L"Https://other/x"},
        {L"http://h/a/b.html", L"file:///x", L"file:///x"},
        {L"http://h/a/b.html", L"chrome://x", L"chrome://x"},
        {L"http://h/a/b.html", L"", L"http://h/a/b.html"},
        {L"http://h/a/b.html?q#f", L"#g", L"http://h/a/b.html?q#g"},
        {L"http://h/a/b.html?q#f", L"?r", L"http://h/a/b.html?r"},
        {L"http://h", L"x.html", L"http://h/x.html"},
        {L"http://h", L"/x.html", L"http://h/x.html"},
        {L"http://h/", L"x.html", L"http://h/x.html"},
        {L"http://h/a/b.html", L"c.html", L"http://h/a/c.html"},
        {L"http://h/a/b/", L"c.html", L"http://h/a/b/c.html"},
        {L"http://h/a/b.html", L"../c.html", L"http://h/c.html"},
        {L"http://h/a/b/c.html", L"/d/e.html", L"http://h/d/e.html"},
        {L"http://h/a/b.html", L"./c/./d", L"http://h/a/c/d"},
        {L"http://h/a/b.html", L"c//d", L"http://h/a/c//d"},
        {L"http://h/a/b.html", L"c/../d", L"http://h/a/d"},
        {L"http://h/a/", L"..", L"http://h/"},
        // More ".." than the base has segments: the surplus ones stop at the
        // root, never above it.
        {L"http://h/a/b.html", L"../../../../../../x", L"http://h/x"},
        // The base's query is no part of its path.
        {L"http://h/a?x=1/2", L"c", L"http://h/c"},
        // No relative reference leaves the base's host or scheme.
        {L"http://h/feed.xml", L"/../evil.example/x.jpg", L"http://h/evil.example/x.jpg"},
        {L"http://h/feed.xml", L"../../../javascript:alert(1)", L"http://h/javascript:alert(1)"},
        {L"http://h/a/feed.xml", L"..//evil.example/x", L"http://h//evil.example/x"},
        // Scheme-relative links take the base's scheme.
        {L"https://h/a/b.html", L"//cdn.example/p/./q/../r.jpg", L"https://cdn.example/p/r.jpg"},
        {L"http://h/a/b.html", L"//cdn.example", L"http://cdn.example"},
        {L"file:///C:/dir/page.html", L"img.jpg", L"file:///C:/dir/img.jpg"},
        {L"http://h/\u00e9/p.html", L"\u4e2d.jpg", L"http://h/\u00e9/\u4e2d.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveUrl(c.base, c.url), c.resolved) << c.base << L" + " << c.url;
}

// The examples of the URI standard's section 5.4, normal and abnormal.
TEST(ResolveUrl, ResolvesTheStandardsExamples)
{
    // The last segment is "d;p", as the semicolon has no special meaning. "g" therefore replaces
    // all of it, while "?y" keeps it and replaces only the query.
    const wchar_t* const base = L"http://a/b/c/d;p?q";
    // Dot segments are resolved in the path only: "g;x=1/../y" ends as /b/c/y, but "g?y/../x"
    // keeps its dots. "http:g" counts as absolute even though its scheme is the base's, so it is
    // returned as it is.
    const struct { const wchar_t* url; const wchar_t* resolved; } cases[] = {
        {L"g:h", L"g:h"},
        {L"g", L"http://a/b/c/g"},
        {L"./g", L"http://a/b/c/g"},
        {L"g/", L"http://a/b/c/g/"},
        {L"/g", L"http://a/g"},
        {L"//g", L"http://g"},
        {L"?y", L"http://a/b/c/d;p?y"},
        {L"g?y", L"http://a/b/c/g?y"},
        {L"#s", L"http://a/b/c/d;p?q#s"},
        {L"g#s", L"http://a/b/c/g#s"},
        {L"g?y#s", L"http://a/b/c/g?y#s"},
        {L";x", L"http://a/b/c/;x"},
        {L"g;x", L"http://a/b/c/g;x"},
        {L"g;x?y#s", L"http://a/b/c/g;x?y#s"},
        {L"", L"http://a/b/c/d;p?q"},
        {L".", L"http://a/b/c/"},
        {L"./", L"http://a/b/c/"},
        {L"..", L"http://a/b/"},
        {L"../", L"http://a/b/"},
        {L"../g", L"http://a/b/g"},
        {L"../..", L"http://a/"},
        {L"../../", L"http://a/"},
        {L"../../g", L"http://a/g"},
        {L"../../../g", L"http://a/g"},
        {L"../../../../g", L"http://a/g"},
        {L"/./g", L"http://a/g"},
        {L"/../g", L"http://a/g"},
        {L"g.", L"http://a/b/c/g."},
        {L".g", L"http://a/b/c/.g"},
        {L"g..", L"http://a/b/c/g.."},
        {L"..g", L"http://a/b/c/..g"},
        {L"./../g", L"http://a/b/g"},
        {L"./g/.", L"http://a/b/c/g/"},
        {L"g/./h", L"http://a/b/c/g/h"},
        {L"g/../h", L"http://a/b/c/h"},
        {L"g;x=1/./y", L"http://a/b/c/g;x=1/y"},
        {L"g;x=1/../y", L"http://a/b/c/y"},
        {L"g?y/./x", L"http://a/b/c/g?y/./x"},
        {L"g?y/../x", L"http://a/b/c/g?y/../x"},
        {L"g#s/./x", L"http://a/b/c/g#s/./x"},
        {L"g#s/../x", L"http://a/b/c/g#s/../x"},
        {L"http:g", L"http:g"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveUrl(base, c.url), c.resolved) << c.url;
}

TEST(CompareVersions, ComparesFourNumbers)
{
    // Each text is read as four integers, with 0 for an empty or missing piece: "1..2" becomes 1,
    // 0, 2, 0 and so equals "1.0.2". Numbers too large for an int are clamped to 2147483647, which
    // makes the last pair equal.
    const struct { const wchar_t* a; const wchar_t* b; int result; } cases[] = {
        {L"1.8.0.4272", L"1.8.0.4300", -1},
        {L"1.8.0.10", L"1.8.0.9", 1},        // numeric, not textual
        {L"1.8.0.4272", L"1.8.0.4272", 0},
        {L"2.0.0.0", L"1.9.9.9", 1},
        {L"1.8", L"1.8.0.0", 0},              // a missing piece is 0
        {L"1.8", L"1.8.0.1", -1},
        {L"1.9", L"1.8.5.5", 1},
        {L"", L"0.0", 0},
        {L"1.8.0.4272.9", L"1.8.0.4272.1", 0}, // pieces after the fourth are ignored
        {L" 3x.1", L"3.1", 0},                 // leading blanks; a non-digit ends the number
        {L"-1", L"0", -1},
        {L"1..2", L"1.0.2", 0},
        {L"99999999999999999999", L"2147483647", 0}, // saturates instead of overflowing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.result) << c.a << L" vs " << c.b;
        // Swapping the operands must negate the result, so each row also checks the opposite
        // direction.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.result) << c.b << L" vs " << c.a;
    }
    EXPECT_EQ(compareVersionsNarrow("1.8.0.10", "1.8.0.9"), 1);
}
