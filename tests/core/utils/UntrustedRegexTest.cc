// test-labels: feeds-syndication
#include "core/utils/UntrustedRegex.h"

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
    EXPECT_FALSE(expression.compile(L""));
    EXPECT_FALSE(expression.compile(L"(unclosed"));
    EXPECT_FALSE(expression.isValid());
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

TEST(UntrustedRegex, PathologicalPatternsStopAtTheComplexityBound)
{
    // Nested quantifiers that backtrack exponentially on a subject that
    // almost matches: each ends in a refusal rather than a hang.
    const wchar_t* const patterns[] = {L"(a*)*b", L"(a|aa)+b", L"(a|a)*b", L"((a+)+)+b", L"(.*a){20}b"};
    const std::wstring subject(UntrustedRegex::maxSubjectLength, L'a');
    for (const wchar_t* pattern : patterns) {
        UntrustedRegex expression;
        ASSERT_TRUE(expression.compile(pattern)) << pattern;
        std::vector<std::wstring> groups;
        EXPECT_EQ(expression.match(subject, groups), UntrustedRegex::TooComplex) << pattern;
        EXPECT_TRUE(groups.empty());
    }
}
