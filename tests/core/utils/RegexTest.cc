// test-labels: core-text
#include "core/utils/Regex.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// Pins down how Regex and RegexMatch treat text. Patterns and subjects are wide strings, but
// matching runs over their UTF-8 bytes; search and test must match the whole text, while replace
// rewrites matches found inside it. A search fills a RegexMatch, whose getGroup turns captured
// bytes back into wide text, and searchGroup does both in one call. A match object can be used
// again, and each search discards what it held before.
struct MatchCase {
    const wchar_t* pattern;
    std::wstring text;
    bool matches;
};

} // namespace

TEST(Regex, MatchesTheWholeTextAsUtf8Bytes)
{
    const MatchCase cases[] = {
        {L"a", L"a", true},
        {L"a", L"ba", false},                // whole-text match, not a search
        {L"a", L"ab", false},
        {L".*a.*", L"a", true},
        {L".*a.*", L"ba", true},
        {L".", L"\u00e9", false},            // one character, two bytes
        {L"..", L"\u00e9", true},
        {L"...", L"\u4e2d", true},           // three bytes
        {L"....", L"\U0001F600", true},      // four bytes
        {L"\\w+", L"\u00e9", false},         // C-locale classes: no byte is a letter
        {L"[[:alpha:]]+", L"\u00e9", false},
        {L"\\s", L"\u00a0", false},
        {L"\\d+", L"123", true},
        {L"a.b", L"a\nb", true},             // `.` matches a line break
        {L"A", L"a", false},                 // case-sensitive
        {L"caf\u00e9", L"caf\u00e9", true},  // non-ASCII pattern and text
        {L".*", L"", true},
    };
    for (const auto& c : cases) {
        const Regex expression(c.pattern);
        RegexMatch match;
        EXPECT_EQ(expression.search(c.text, match), c.matches) << c.pattern;
        EXPECT_EQ(expression.test(c.text), c.matches) << c.pattern;
    }
}

TEST(Regex, InvalidCodePointsAreMatchedAsReplacementCharacters)
{
    std::wstring text = L"a";
    // A lone surrogate cannot be written as an escape in a string literal, so it is appended as a
    // number.
    text.push_back(static_cast<wchar_t>(0xD800));
    text += L"b";
    EXPECT_TRUE(Regex(L"a\uFFFDb").test(text));
    EXPECT_FALSE(Regex(L"a.b").test(text)); // U+FFFD is three bytes
    RegexMatch match;
    // The three dots capture EF BF BD, the bytes of U+FFFD, which read back as one character.
    ASSERT_TRUE(Regex(L"a(...)b").search(text, match));
    std::wstring group;
    EXPECT_TRUE(match.getGroup(1, group));
    EXPECT_EQ(group, L"\uFFFD");
    // Text outside the match goes through UTF-8 too, so the invalid character is changed although
    // only "b" was replaced.
    EXPECT_EQ(Regex(L"b").replace(text, L"c"), L"a\uFFFDc");
}

TEST(RegexMatch, GroupsThatTookNoPartOrDoNotExistReadFalse)
{
    const Regex expression(L"(x)?y");
    RegexMatch match;
    ASSERT_TRUE(expression.search(L"y", match));
    // The old content shows that getGroup empties its output when it returns false; searchGroup,
    // tested below, leaves it alone.
    std::wstring out = L"stale";
    EXPECT_FALSE(match.getGroup(1, out));
    EXPECT_EQ(out, L"");
    out = L"stale";
    EXPECT_FALSE(match.getGroup(2, out)); // no such group
    EXPECT_EQ(out, L"");
    EXPECT_FALSE(match.getGroup(0, out)); // the whole match is not readable
    // The largest unsigned value: a range check that added 1 to the index would wrap round to 0
    // and let it through.
    EXPECT_FALSE(match.getGroup(static_cast<unsigned>(-1), out));

    ASSERT_TRUE(expression.search(L"xy", match));
    EXPECT_TRUE(match.getGroup(1, out));
    EXPECT_EQ(out, L"x");
    EXPECT_FALSE(match.getGroup(0, out));
    EXPECT_EQ(out, L"");
}

TEST(RegexMatch, EmptyGroupIsTrueAndAFailedMatchForgetsEarlierGroups)
{
    // `(a*)` takes part in a match even when it captures nothing, so it reads true with empty
    // text. An optional group such as `(x)?` that was skipped reads false.
    const Regex expression(L"(a*)b");
    RegexMatch match;
    std::wstring out = L"stale";
    ASSERT_TRUE(expression.search(L"b", match));
    EXPECT_TRUE(match.getGroup(1, out));
    EXPECT_EQ(out, L"");

    ASSERT_TRUE(expression.search(L"aab", match));
    // The failed search has to clear the "aa" captured just before, or the next read would return
    // text from another subject.
    EXPECT_FALSE(expression.search(L"c", match));
    EXPECT_FALSE(match.getGroup(1, out));
    EXPECT_EQ(out, L"");
}

TEST(Regex, SearchGroupLeavesTheOutputAloneUnlessTheGroupMatched)
{
    const Regex expression(L".*/(x)?y/(\\d+).*");
    const struct {
        const wchar_t* text;
        unsigned group;
        bool found;
        const wchar_t* out;
    } cases[] = {
        {L"a/xy/12.jpg", 1, true, L"x"},
        {L"a/xy/12.jpg", 2, true, L"12"},
        {L"a/y/12.jpg", 1, false, L"kept"}, // took no part
        {L"a/xy/12.jpg", 3, false, L"kept"}, // no such group
        {L"a/xy/.jpg", 2, false, L"kept"}, // no match
    };
    for (const auto& c : cases) {
        // Set afresh for each row, so that "kept" can only mean the call did not write to it.
        std::wstring out = L"kept";
        EXPECT_EQ(expression.searchGroup(c.text, c.group, out), c.found) << c.text << " " << c.group;
        EXPECT_EQ(out, c.out) << c.text << " " << c.group;
    }
}

TEST(RegexMatch, OwnsItsSubject)
{
    // The `.*` at both ends is needed because search matches the whole text, not a part of it.
    const Regex expression(L".*vidPath\\s*:\\s*'([^']+\\.flv)'.*");
    RegexMatch match;
    {
        std::wstring page = L"var cfg = { vidPath : 'http://h/v/\u4e2d.flv', x: 1 };";
        ASSERT_TRUE(expression.search(page, match));
        // The new content has the same length, so it normally lands in the same buffer, where a
        // match that pointed into it would read `#`. The string itself is gone when the block
        // ends.
        page.assign(page.size(), L'#'); // the match must not read the caller's text
    }
    std::wstring out;
    EXPECT_TRUE(match.getGroup(1, out));
    EXPECT_EQ(out, L"http://h/v/\u4e2d.flv");
}

TEST(RegexMatch, GroupCuttingACharacterReadsAsReplacementCharacter)
{
    RegexMatch match;
    // The first group gets C3 and the second A9 followed by "x". Neither half is valid UTF-8
    // alone, so each reads as U+FFFD.
    ASSERT_TRUE(Regex(L"(.)(.*)").search(L"\u00e9x", match));
    std::wstring first, rest;
    EXPECT_TRUE(match.getGroup(1, first));
    EXPECT_TRUE(match.getGroup(2, rest));
    EXPECT_EQ(first, L"\uFFFD");
    EXPECT_EQ(rest, L"\uFFFDx");
}

TEST(Regex, ReplaceRewritesEveryMatch)
{
    // A group number takes only as many digits as name an existing group: with one group, "$12" is
    // group 1 followed by the text "2". In the line-break pattern the pair comes first, so "\r\n"
    // gives one space while "\n\r" gives two. "$0" is an error, as tested below, but the row with
    // "z" does not fail because the format is read only when something matches.
    const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        const wchar_t* format;
        const wchar_t* expected;
    } cases[] = {
        {L"\r\n|\r|\n", L"a\r\nb\rc\nd\n\re", L" ", L"a b c d  e"},
        {L"\r\n|\r|\n", L"a\r\nb\nc", L"$$", L"a$b$c"},
        {L"(a)", L"xay", L"$12", L"xa2y"},               // digits beyond the groups are text
        {L"(a)(b)", L"xaby", L"[$1430xN$2]", L"x[a430xNb]y"},
        {L"b", L"abc", L"[$&|$`|$']", L"a[b|a|c]c"},
        {L"(x)?b", L"ab", L"<$1>", L"a<>"},               // group that took no part
        {L"b", L"abc", L"$x$", L"a$x$c"},                 // unknown `$x` and a final `$`
        {L"b", L"abc", L"\\1", L"a\\1c"},                 // backslashes are plain text
        {L"b", L"abcb", L"", L"ac"},                      // deletion
        {L"b", L"\u4e2db\U0001F600", L"\u00e9", L"\u4e2d\u00e9\U0001F600"},
        {L"(.*?)/(.*)_s\\.(jpg)", L"http://h/p/1_s.jpg", L"$1/$2_m.$3", L"http://h/p/1_m.jpg"},
        {L"z", L"abc", L"$0", L"abc"},                    // no match: format never read
        {L".", L"\u00e9", L"$&-", L"\uFFFD-\uFFFD-"},     // each byte replaced on its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex(c.pattern).replace(c.text, c.format), c.expected) << c.pattern << L" " << c.format;
}

TEST(Regex, InvalidBackReferenceAndBadPatternThrow)
{
    const Regex twoGroups(L"(a)(b)");
    // The text has to match here, since a format is not looked at otherwise.
    EXPECT_THROW(twoGroups.replace(L"ab", L"$0"), boost::xpressive::regex_error);
    EXPECT_THROW(twoGroups.replace(L"ab", L"$3"), boost::xpressive::regex_error);
    // A pattern that does not compile throws from the constructor, before any text is given.
    EXPECT_THROW(Regex(L"(a"), boost::xpressive::regex_error);
    EXPECT_THROW(Regex(L"[a"), boost::xpressive::regex_error);
}

TEST(Regex, CopiesShareTheCompiledExpression)
{
    Regex copy(L"x");
    {
        const Regex original(L"(\\d+)px");
        // Replaces the expression "x" that the copy was built with. The original is destroyed at
        // the end of the block, so the copy must keep the compiled form alive itself.
        copy = original;
    }
    RegexMatch match;
    ASSERT_TRUE(copy.search(L"120px", match));
    std::wstring out;
    EXPECT_TRUE(match.getGroup(1, out));
    EXPECT_EQ(out, L"120");
}
