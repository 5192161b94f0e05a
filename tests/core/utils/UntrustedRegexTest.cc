// test-labels: feeds-syndication hostile-input
#include "core/utils/UntrustedRegex.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(UntrustedRegex, MatchesTheWholeTextLikeRegex)
{
    const struct {
        const wchar_t* pattern;
        std::wstring text;
        bool matches;
    } cases[] = {
        {L"a", L"a", true},
        {L"a", L"ba", false}, // whole-text match
        {L".*a.*", L"ba", true},
        {L"a.b", L"a\nb", true}, // `.` matches a line break
        {L"..", L"\u00e9", true}, // UTF-8 bytes
        {L"\\w+", L"\u00e9", false}, // C-locale classes
        {L"A", L"a", false},
        {L"(.*)-small\\.jpg", L"http://h/p-small.jpg", true},
        {L"(.*)-small\\.jpg", L"http://h/p-small.png", false},
        {L"a$\n^b", L"a\nb", true}, // anchors at line breaks
        {L"[[:alpha:]]\\d\\s", L"x1 ", true},
    };
    for (const auto& c : cases) {
        UntrustedRegex expression;
        ASSERT_TRUE(expression.compile(c.pattern)) << c.pattern;
        std::vector<std::wstring> groups;
        EXPECT_EQ(expression.match(c.text, groups) == UntrustedRegex::Matched, c.matches) << c.pattern;
    }
}

TEST(UntrustedRegex, GivesEveryGroupAndEmptyTextForGroupsThatTookNoPart)
{
    UntrustedRegex expression;
    ASSERT_TRUE(expression.compile(L"(a)|(b)(c)?"));
    EXPECT_EQ(expression.groupCount(), 3u);
    std::vector<std::wstring> groups;
    ASSERT_EQ(expression.match(L"b", groups), UntrustedRegex::Matched);
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"b", L"", L"b", L""}));
    EXPECT_EQ(expression.match(L"x", groups), UntrustedRegex::NotMatched);
    EXPECT_TRUE(groups.empty());
}

TEST(UntrustedRegex, RefusesLongPatternsAndSubjects)
{
    UntrustedRegex expression;
    // Empty, malformed, what only a backtracking engine can run, and a short
    // pattern whose program is too large.
    for (const wchar_t* pattern : {L"", L"(unclosed", L"(a)\\1", L"a(?=b)", L"a(?!b)", L"(?<=a)b", L"a{1001}",
                                   L".{1000}.{1000}.{1000}.{1000}.{1000}.{1000}"}) {
        EXPECT_FALSE(expression.compile(pattern)) << pattern;
        EXPECT_FALSE(expression.isValid());
        EXPECT_EQ(expression.programSize(), 0u);
    }
    ASSERT_TRUE(expression.compile(L".{1000}"));
    EXPECT_GT(expression.programSize(), 1000u);
    EXPECT_FALSE(expression.compile(std::wstring(UntrustedRegex::maxPatternLength + 1, L'a')));
    ASSERT_TRUE(expression.compile(std::wstring(UntrustedRegex::maxPatternLength - 2, L'a') + L".*"));

    ASSERT_TRUE(expression.compile(L".*"));
    std::vector<std::wstring> groups;
    EXPECT_EQ(expression.match(std::wstring(UntrustedRegex::maxSubjectLength, L'x'), groups),
              UntrustedRegex::Matched);
    EXPECT_EQ(expression.match(std::wstring(UntrustedRegex::maxSubjectLength + 1, L'x'), groups),
              UntrustedRegex::SubjectTooLong);
    // An expression that did not compile matches nothing.
    UntrustedRegex none;
    EXPECT_EQ(none.match(L"x", groups), UntrustedRegex::NotMatched);
}

TEST(UntrustedRegex, PatternsThatBacktrackForeverAnswerInLinearTime)
{
    // Nested quantifiers that a backtracking engine takes exponential time
    // over on a subject that almost matches, in ASCII and in four-byte
    // characters (each four units to the engine), against the longest
    // subject: each gives its answer, whichever way it goes.
    const std::wstring four = L"\U00020000";
    const std::wstring other = L"\U00020001";
    std::wstring nested; // (X*)* 49 times, then Y: 246 characters
    for (int i = 0; i < 49; ++i)
        nested += L"(" + four + L"*)*";
    nested += other;
    const std::wstring longestAs(UntrustedRegex::maxSubjectLength, L'a');
    std::wstring longestFours;
    for (size_t i = 0; i < UntrustedRegex::maxSubjectLength; ++i)
        longestFours += four;
    const struct {
        std::wstring pattern;
        std::wstring almost; // does not match
        std::wstring ending; // the last character made to match
    } cases[] = {
        {L"(a*)*b", longestAs, L"b"},
        {L"(a|aa)+b", longestAs, L"b"},
        {L"(a|a)*b", longestAs, L"b"},
        {L"((a+)+)+b", longestAs, L"b"},
        {L"(.*a){20}b", longestAs, L"b"},
        {L"(" + four + L"|" + four + four + L")+" + other, longestFours, other},
        {nested, longestFours, other},
    };
    for (const auto& c : cases) {
        UntrustedRegex expression;
        ASSERT_TRUE(expression.compile(c.pattern)) << toUtf8(c.pattern);
        std::vector<std::wstring> groups;
        EXPECT_EQ(expression.match(c.almost, groups), UntrustedRegex::NotMatched) << toUtf8(c.pattern);
        EXPECT_TRUE(groups.empty());
        EXPECT_EQ(expression.search(c.almost), UntrustedRegex::NotMatched) << toUtf8(c.pattern);

        const std::wstring matching = c.almost.substr(0, c.almost.size() - 1) + c.ending;
        ASSERT_EQ(expression.match(matching, groups), UntrustedRegex::Matched) << toUtf8(c.pattern);
        EXPECT_EQ(groups[0], matching);
        EXPECT_EQ(expression.search(matching), UntrustedRegex::Matched) << toUtf8(c.pattern);
    }
}

TEST(UntrustedRegex, SearchFindsWhatMatchFindsWhateverThePatternsCharacters)
{
    // Each subject matches the whole pattern, so a search must find it, alone
    // and within other text; alternatives sharing a leading character past
    // ASCII among them.
    const struct {
        std::wstring pattern;
        std::wstring subject;
    } cases[] = {
        {L"\u00fc|\u00f6", L"\u00fc"},
        {L"\u00fc|\u00f6", L"\u00f6"},
        {L"http://www\\.b\u00fccher\\.de/|http://www\\.b\u00fccher\\.at/", L"http://www.b\u00fccher.de/"},
        {L"http://www\\.b\u00fccher\\.(de|at)/", L"http://www.b\u00fccher.at/"},
        {L"\u65e5\u672c|\u65e5\u8a9e", L"\u65e5\u8a9e"},
        {L"\U0001F600a|\U0001F600b", L"\U0001F600b"},
        {L"\u00e9t\u00e9", L"\u00e9t\u00e9"},
        {L"[\u00e0-\u00ff]+x|\u00e9y", L"\u00e9y"},
        {L"(?i)\u00c9|\u00e9", L"\u00e9"},
        {L"\\Q\u00fc|\u00f6", L"\u00fc|\u00f6"},
        {L"a|b", L"b"},
    };
    for (const auto& c : cases) {
        UntrustedRegex expression;
        ASSERT_TRUE(expression.compile(c.pattern)) << toUtf8(c.pattern);
        std::vector<std::wstring> groups;
        ASSERT_EQ(expression.match(c.subject, groups), UntrustedRegex::Matched) << toUtf8(c.pattern);
        EXPECT_EQ(expression.search(c.subject), UntrustedRegex::Matched) << toUtf8(c.pattern);
        EXPECT_EQ(expression.search(L"feed " + c.subject + L".xml"), UntrustedRegex::Matched)
            << toUtf8(c.pattern);
        EXPECT_EQ(expression.search(L"\u00fd\n" + c.subject), UntrustedRegex::Matched) << toUtf8(c.pattern);
    }

    UntrustedRegex expression;
    ASSERT_TRUE(expression.compile(L"\u00fc|\u00f6"));
    EXPECT_EQ(expression.search(L"\u00fd\u00e4\u00c3"), UntrustedRegex::NotMatched);
    // The search still anchors `^` at line starts only.
    ASSERT_TRUE(expression.compile(L"^\u00fc|^\u00f6"));
    EXPECT_EQ(expression.search(L"\u00f6"), UntrustedRegex::Matched);
    EXPECT_EQ(expression.search(L"x\u00f6"), UntrustedRegex::NotMatched);
    EXPECT_EQ(expression.search(L"x\n\u00f6"), UntrustedRegex::Matched);
}
