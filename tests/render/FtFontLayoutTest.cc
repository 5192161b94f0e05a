// test-labels: render-text
// Measuring, fitting and line breaking with Liberation Sans at 14 pixels:
// 'm' 12, 'W' 13, '.' 4, ' ' 4 pixels wide; lines 16 pixels apart.
#include "render/FtFont.h"

#include "core/utils/TextUtils.h"

#include "support/PinnedFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

const float kLine = 16.0f;

class FtFontLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::usePinnedFonts();
        font_ = FtFont::get(0, 14, 0, FT_ENCODING_UNICODE);
        ASSERT_EQ(font_->error(), 0);
        // The tables below are worked out with these widths.
        ASSERT_EQ(width(L"m"), 12.0f);
        ASSERT_EQ(width(L"W"), 13.0f);
        ASSERT_EQ(width(L"..."), 12.0f);
        ASSERT_EQ(width(L" "), 4.0f);
        ASSERT_EQ(font_->lineHeight(), kLine);
    }

    float width(const std::wstring& text, FtFont* font = nullptr)
    {
        return (font ? font : font_)->measureText(text.data(), text.data() + text.size());
    }

    FtFont* font_ = nullptr;
};

struct FitCase {
    const wchar_t* text;
    // The width, from the widths of the texts in the header.
    float width;
    bool stopAtBreak;
    size_t expected;
};

TEST_F(FtFontLayout, FitTextTable)
{
    const float hello = 30.0f;
    ASSERT_EQ(width(L"hello"), hello);
    const FitCase cases[] = {
        {L"", 10, true, 0},
        {L"hello", hello, false, 5},          // exactly as wide: fits
        {L"hello", hello - 1, false, 4},      // the last character does not
        {L"hello", 7, false, 0},              // not even the first
        {L"hello", -1, false, 0},
        {L"mmmm", 47, false, 3},
        {L"ab\r\ncd", 1000, true, 4},         // CR LF is one break, kept on the line
        {L"ab\rcd", 1000, true, 3},
        {L"ab\ncd", 1000, true, 3},
        {L"ab\n", 1000, true, 3},
        {L"ab\r", 1000, true, 3},
        {L"ab\r\ncd", 1000, false, 6},        // without the stop the break is text
        {L"mmm\nd", 24, true, 2},             // a break beyond the width is not reached
        {L"\nab", 0, true, 1},
        {L"mm", 23.5f, true, 1},
    };
    for (const FitCase& c : cases) {
        const std::wstring text = c.text;
        const wchar_t* end = font_->fitText(text.data(), text.data() + text.size(), c.width, c.stopAtBreak);
        EXPECT_EQ(static_cast<size_t>(end - text.data()), c.expected)
            << "'" << std::string(text.begin(), text.end()) << "' in " << c.width;
    }
}

TEST_F(FtFontLayout, FindWordStartTable)
{
    struct Case {
        const wchar_t* text;
        size_t lower, position, expected;
    };
    const Case cases[] = {
        {L"hello world", 0, 7, 6},  // inside the second word
        {L"hello world", 0, 6, 6},  // at its start
        {L"hello world", 0, 5, 0},  // the space after the first: back to it
        {L"hello  world", 0, 8, 7},
        {L"see (this)", 0, 8, 4},   // punctuation belongs to the word
        {L"ab cd", 3, 4, 3},        // never below the bound
        {L"ab cd", 4, 4, 4},
        {L"  ab", 0, 1, 0},
        {L"ab \t\ncd", 0, 6, 5},
    };
    for (const Case& c : cases) {
        const wchar_t* text = c.text;
        EXPECT_EQ(static_cast<size_t>(findWordStart(text + c.lower, text + c.position) - text), c.expected)
            << std::string(c.text, c.text + wcslen(c.text)) << " " << c.position;
    }
}

struct LayoutCase {
    const wchar_t* text;
    float width;
    float height;
    int flags;
    // The lines laid out; a truncated line ends in "...".
    std::vector<std::wstring> lines;
};

TEST_F(FtFontLayout, LineBreakingTable)
{
    const int wrap = FtFont::Wrap;
    const int ellipsis = FtFont::Ellipsis;
    const LayoutCase cases[] = {
        // Word wrap: the break moves back to the start of the word that did
        // not fit; the space stays at the end of the line.
        {L"hello world", width(L"hello w"), 1000, wrap, {L"hello ", L"world"}},
        {L"hello world", width(L"hello world") - 1, 1000, wrap, {L"hello ", L"world"}},
        // "hello" ends exactly at the edge but its space does not fit: the
        // word moves on with the search that starts at that space.
        {L"foo hello world", width(L"foo hello"), 1000, wrap, {L"foo ", L"hello ", L"world"}},
        // A word longer than the line is cut where it stops fitting.
        {L"mmmmmmmmmm", 49, 1000, wrap, {L"mmmm", L"mmmm", L"mm"}},
        {L"hello world", width(L"hello w"), 1000, 0, {L"hello w"}},
        // Hard breaks: CR LF, CR and LF each end a line; a trailing break adds
        // no line, two do.
        {L"ab\r\ncd\ref\ngh", 1000, 1000, wrap, {L"ab", L"cd", L"ef", L"gh"}},
        {L"ab\r\ncd", 1000, 1000, 0, {L"ab"}},
        {L"ab\n", 1000, 1000, wrap, {L"ab"}},
        {L"ab\r\n\r\n", 1000, 1000, wrap, {L"ab", L""}},
        {L"\n", 1000, 1000, wrap, {L""}},
        // "..." on a single line: as many characters as fit with it.
        {L"mmmmmmmmmm", 60, kLine, ellipsis, {L"mmmm..."}},
        {L"mmmmmmmmmm", 60, kLine, 0, {L"mmmmm"}},
        // Three characters or fewer before "..." are cut without it.
        {L"mmmmmmmmmm", 49, kLine, ellipsis, {L"mmmm"}},
        {L"mmm", 25, kLine, ellipsis, {L"mm"}},
        {L"mmm", 36, kLine, ellipsis, {L"mmm"}},
        {L"ab", 12, kLine, ellipsis, {L"a"}},
        // "..." wider than the rectangle: the line is left as it is.
        {L"mmmmmmmmmm", 12, kLine, ellipsis, {L"m"}},
        // The first line alone fits; it is cut to make room for "..."...
        {L"abcdef\nxyz", width(L"abcdef") + 2, kLine, ellipsis, {L"abcd..."}},
        // ...unless it and "..." fit together: then there is no "...".
        {L"abc\ndef", 1000, kLine, ellipsis, {L"abc"}},
        // With wrapping, "..." ends the last line that fits.
        {L"mmm mmm mmm mmm", 60, 2 * kLine, wrap | ellipsis, {L"mmm ", L"mmm ..."}},
        {L"mmm mmm mmm mmm", 60, 2 * kLine, wrap, {L"mmm ", L"mmm "}},
        {L"mmm mmm", 60, 2 * kLine, wrap | ellipsis, {L"mmm ", L"mmm"}},
        // Measuring never exceeds the rectangle.
        {L"mmm mmm", 60, 20, wrap, {L"mmm ", L"mmm"}},
        {L"mmm", 1000, 0, wrap, {}},
        {L"", 1000, 1000, wrap, {}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const LayoutCase& c = cases[i];
        float widest = 0.0f;
        for (const std::wstring& line : c.lines)
            widest = std::max(widest, width(line));
        const float height = std::min(c.lines.size() * kLine, std::max(c.height, 0.0f));
        const Vec2 extent = font_->textExtent(c.text, Rect(0, 0, c.width, c.height), c.flags);
        EXPECT_EQ(extent.x, std::min(widest, c.width)) << "case " << i;
        EXPECT_EQ(extent.y, height) << "case " << i;
    }
}

TEST_F(FtFontLayout, WrappedLineTakesAFirstCharacterWiderThanTheRectangle)
{
    // Each line holds one 'W' drawn over the edge; the layout moves on
    // instead of repeating empty lines to the bottom of the rectangle.
    const Vec2 extent = font_->textExtent(L"WWW", Rect(0, 0, 5, 1000), FtFont::Wrap);
    EXPECT_EQ(extent.x, 5.0f);
    EXPECT_EQ(extent.y, 3 * kLine);
    // A line break right after it ends that line, as after any character.
    const Vec2 broken = font_->textExtent(L"W\r\nWW", Rect(0, 0, 5, 1000), FtFont::Wrap);
    EXPECT_EQ(broken.y, 3 * kLine);
    // Without wrapping the one line stays empty.
    EXPECT_EQ(font_->textExtent(L"WWW", Rect(0, 0, 5, 1000), 0).x, 0.0f);
    EXPECT_EQ(font_->textExtent(L"WWW", Rect(0, 0, 5, 1000), 0).y, kLine);
}

TEST_F(FtFontLayout, MeasuredLayoutMovesThePen)
{
    const std::wstring text = L"mm mm";
    Rect rect(10, 20, 30, 1000);
    Vec2 pen(10, 33);
    const Vec2 extent = font_->layoutText(text.data(), text.data() + text.size(), nullptr, rect, pen,
                                          nullptr, FtFont::Wrap | FtFont::MeasureOnly);
    EXPECT_EQ(extent.x, 28.0f);
    EXPECT_EQ(extent.y, 2 * kLine);
    // After the last line the pen stays where that line ended.
    EXPECT_EQ(pen.x, 34.0f);
    EXPECT_EQ(pen.y, 33 + kLine);
}

TEST_F(FtFontLayout, RunsOfStylesShareLines)
{
    const float white[4] = {1, 1, 1, 1};
    FtFont* bold = FtFont::get(0, 14, 2, FT_ENCODING_UNICODE);
    const float title = width(L"Title: ", bold);
    ASSERT_GT(title, width(L"Title: "));

    FtFont::TextList list;
    list.addRun(L"Title: ", white, 2);
    list.addRun(L"value", white, 0);
    Vec2 extent = font_->measureTextList(list, Rect(0, 0, 1000, 1000), FtFont::Wrap);
    EXPECT_EQ(extent.x, title + width(L"value"));
    EXPECT_EQ(extent.y, kLine);

    // The second run starts inside the line: when not even its first
    // character fits there it goes on at the start of the next line.
    extent = font_->measureTextList(list, Rect(0, 0, title + 3, 1000), FtFont::Wrap);
    EXPECT_EQ(extent.x, std::max(title, width(L"value")));
    EXPECT_EQ(extent.y, 2 * kLine);

    // A run that fits part of its text continues on the next lines.
    FtFont::TextList wrapped;
    wrapped.addRun(L"mm ", white, 2);
    wrapped.addRun(L"mmm mmm", white, 0);
    const float first = width(L"mm ", bold);
    extent = font_->measureTextList(wrapped, Rect(0, 0, first + 40, 1000), FtFont::Wrap);
    EXPECT_EQ(extent.x, first + width(L"mmm "));
    EXPECT_EQ(extent.y, 2 * kLine);

    // One line at most, cut with "..." in the run's own style.
    FtFont::TextList line;
    line.addRun(L"mmmmmmmmmm", white, 1);
    FtFont* italic = FtFont::get(0, 14, 1, FT_ENCODING_UNICODE);
    ASSERT_EQ(width(L"mmmmmm", italic), 72.0f);
    ASSERT_EQ(width(L"...", italic), 12.0f);
    extent = font_->measureTextList(line, Rect(0, 0, 90, kLine), FtFont::Ellipsis);
    EXPECT_EQ(extent.x, 72.0f + 12.0f);
    EXPECT_EQ(extent.y, kLine);
}

// 'm' is 12 wide: the boundary nearest to x, a tie at a middle going after.
TEST_F(FtFontLayout, IndexAtXTable)
{
    const std::wstring text = L"mmm";
    const struct {
        float x;
        size_t expected;
    } cases[] = {{-5, 0}, {0, 0}, {5.9f, 0}, {6, 1}, {12, 1}, {17, 1}, {18, 2}, {35, 3}, {36, 3}, {500, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(font_->indexAtX(text.data(), text.data() + text.size(), c.x), c.expected) << c.x;
}

TEST(FindNextWordStart, StepsOverTheWordThenTheSpace)
{
    const struct {
        const wchar_t* text;
        size_t position;
        size_t expected;
    } cases[] = {{L"foo bar", 1, 4}, {L"foo, bar", 0, 5}, {L"foo  \tbar", 3, 6}, {L"foo", 0, 3}, {L"", 0, 0}};
    for (const auto& c : cases) {
        const std::wstring text = c.text;
        EXPECT_EQ(static_cast<size_t>(findNextWordStart(text.data() + c.position, text.data() + text.size()) -
                                      text.data()),
                  c.expected)
            << toUtf8(text);
    }
}

} // namespace
