// test-labels: viewer-core
#include "ui/widgets/NumericUtils.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesvara;

namespace {

TEST(NumericUtils, RoundToIntTakesHalvesAwayFromZero)
{
    // The halves decide this table: 2.5 gives 3 and -2.5 gives -3. Rounding to even would give 2
    // and -2, and floor(x + 0.5) would turn -2.5 into -2.
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.5f, 1.0f}, {-0.5f, -1.0f}, {-0.4f, 0.0f}, {2.5f, 3.0f}, {-2.5f, -3.0f},
        {1.49f, 1.0f}, {-1.51f, -2.0f}, {0.0f, 0.0f}, {7.0f, 7.0f}, {-7.0f, -7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(roundToInt(c.in), c.out);
    }
    const Vec2 p = roundPoint(Vec2(-2.5f, 10.4999f));
    EXPECT_EQ(p.x, -3.0f);
    EXPECT_EQ(p.y, 10.0f);
}

TEST(NumericUtils, SkipLineBreakBackwardStepsOverOneBreak)
{
    // Both numbers are offsets from the start of the text. A \r\n pair is one break, so 3 steps
    // back to 1, while \n\r is two breaks and 2 steps back only to 1. Without a break just before
    // the offset, or at offset 0, the pointer stays.
    const struct {
        const wchar_t* text;
        size_t from;
        size_t expected;
    } cases[] = {
        {L"a\r\n", 3, 1}, {L"a\n", 2, 1},   {L"a\r", 2, 1},     {L"ab", 2, 2},
        {L"ab", 0, 0},    {L"\n", 1, 0},    {L"\r\n", 2, 0},    {L"\n\n", 2, 1},
        {L"\n\r", 2, 1},  {L"a\r\nb", 3, 1}, {L"a\r\nb", 4, 4},
    };
    for (const auto& c : cases) {
        const std::wstring text(c.text);
        SCOPED_TRACE(testing::Message() << text.size() << " chars, from " << c.from);
        const wchar_t* begin = text.data();
        EXPECT_EQ(skipLineBreakBackward(begin + c.from, begin) - begin,
                  static_cast<std::ptrdiff_t>(c.expected));
    }
}

} // namespace
