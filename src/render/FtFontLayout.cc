// Measuring, line breaking and layout of FtFont.

#include "render/FtFont.h"

#include "render/Bitmap.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwctype>

namespace tesvara {

namespace {

const std::wstring& ellipsisText()
{
    static const std::wstring text(L"...");
    return text;
}

// A zero-filled bitmap of a measured extent; none when nothing would show or
// the size cannot be had.
BitmapRef newBitmapFor(const Vec2& extent)
{
    if (extent.x < FLT_EPSILON || extent.y < FLT_EPSILON)
        return BitmapRef();
    // Rounds up, so that an extent of 30 by 14.3 gets 15 rows and no part of the last one is lost.
    BitmapRef bitmap =
        Bitmap::create(static_cast<int>(std::ceil(extent.x)), static_cast<int>(std::ceil(extent.y)));
    return bitmap && bitmap->pixels() ? bitmap : BitmapRef();
}

} // namespace

void FtFont::TextList::addRun(const std::wstring& text, const float colour[4], int style)
{
    Run run;
    run.text = text;
    // The run keeps its own copy of the four values, so the caller's array need not outlive the
    // call.
    std::copy(colour, colour + 4, run.colour);
    run.style = style;
    runs_.push_back(run);
}

// Adds the same whole-pixel steps the drawing pen takes. The last character has no neighbour and
// so no kerning.
float FtFont::measureText(const wchar_t* begin, const wchar_t* end)
{
    float width = 0.0f;
    for (const wchar_t* p = begin; p != end; ++p)
        width += advance(static_cast<uint32_t>(*p), p + 1 != end ? static_cast<uint32_t>(p[1]) : 0);
    return width;
}

// Adds advances until the width is passed, then leaves out the character that passed it: with
// steps of 5 and a width of 12 the third character brings 15, so two fit.
const wchar_t* FtFont::fitText(const wchar_t* begin, const wchar_t* end, float width,
                               bool stopAtBreak)
{
    float used = 0.0f;
    for (const wchar_t* p = begin; p != end; ++p) {
        // The prefix before the previous character was within the width.
        if (used > width)
            return p == begin ? begin : p - 1;
        // Tested after the width, so a break counts once everything before it fits, and takes no
        // width itself. For "ab", CR LF, "cd" the answer lies four characters on.
        if (stopAtBreak && isLineBreak(*p))
            return characterEnd(p, end);
        used += advance(static_cast<uint32_t>(*p), p + 1 != end ? static_cast<uint32_t>(p[1]) : 0);
    }
    if (begin == end || used <= width)
        return end;
    // The last character overran the width, which the test at the top of the loop comes too early
    // to see.
    return end - 1;
}

bool isLineBreak(wchar_t c)
{
    return c == L'\r' || c == L'\n';
}

const wchar_t* characterEnd(const wchar_t* position, const wchar_t* end)
{
    if (*position == L'\r' && position + 1 != end && position[1] == L'\n')
        return position + 2;
    return position + 1;
}

size_t FtFont::indexAtX(const wchar_t* begin, const wchar_t* end, float x)
{
    float width = 0.0f;
    for (const wchar_t* p = begin; p != end; ++p) {
        // Holds only at the first character, for an x of 0 or less: any later width was already
        // found to be below x.
        if (width >= x)
            return static_cast<size_t>(p - begin);
        const float step =
            advance(static_cast<uint32_t>(*p), p + 1 != end ? static_cast<uint32_t>(p[1]) : 0);
        // With steps of 10, x = 14 falls in the second character, whose middle is at 15, and gives
        // 1; x = 15 gives 2.
        if (width + step >= x)
            return static_cast<size_t>(p - begin) + (x < width + step / 2.0f ? 0 : 1);
        width += step;
    }
    return static_cast<size_t>(end - begin);
}

void FtFont::drawTextLine(const wchar_t* begin, const wchar_t* end, Bitmap& target,
                          float xOffset, const Rect& clip, const float colour[4])
{
    if (!charMap_)
        return;
    const float right = clip.x + clip.width;
    // Glyphs wholly left of the clip are only measured; a glyph may reach a
    // little left of its pen, so the one before the clip is still drawn.
    const float margin = static_cast<float>(pixelSize_);
    Vec2 pen(-xOffset, ascender());
    for (const wchar_t* p = begin; p != end && pen.x < right; ++p) {
        const uint32_t code = static_cast<uint32_t>(*p);
        const uint32_t next = p + 1 != end ? static_cast<uint32_t>(p[1]) : 0;
        // The cheap test comes first, so advance is asked only for characters that start far
        // enough left. With the clip at 100, 16 pixels of margin and a step of 9, a pen at 50 is
        // skipped (75 < 100), while one at 80 is drawn (105).
        if (pen.x + margin < clip.x) {
            const float step = advance(code, next);
            if (pen.x + step + margin < clip.x) {
                pen.x += step;
                continue;
            }
        }
        drawGlyph(code, next, target, clip, pen, colour);
    }
}

// In "ab, cd" the answer from the start is the "c". A character of neither kind stops the walk, so
// the answer can equal position itself.
const wchar_t* findNextWordStart(const wchar_t* position, const wchar_t* upper)
{
    while (position != upper && (std::iswalnum(*position) || std::iswpunct(*position)))
        ++position;
    while (position != upper && std::iswspace(*position))
        ++position;
    return position;
}

// Reads the character at position itself, so position must point at a readable one; layoutText
// calls this only with a line end before the end of the text. From the "w" of "one two" it walks
// back to the space and answers the "t".
const wchar_t* findWordStart(const wchar_t* lower, const wchar_t* position)
{
    while (position != lower && std::iswspace(*position))
        --position;
    while (position != lower && (std::iswalnum(*position) || std::iswpunct(*position)))
        --position;
    // The walk ended one character too far, on the space before the word. At lower there is
    // nothing to step back from.
    if (position != lower && std::iswspace(*position))
        return position + 1;
    return position;
}

// Each pass lays out one line: fitText finds how much fits, the end is pulled back for an ellipsis
// or a word start, the line break is taken off what is shown, and the pen walks over the rest.
// Measuring and drawing share the path that picks the line ends, so a measured text breaks where
// the drawn one does.
Vec2 FtFont::layoutText(const wchar_t* begin, const wchar_t* end, Bitmap* target, const Rect& rect,
                        Vec2& pen, const float* colour, int flags)
{
    if (begin == end || !charMap_)
        return Vec2();
    const bool measuring = (flags & MeasureOnly) || !target || !colour;
    const bool wrap = (flags & Wrap) != 0;
    const float right = rect.x + rect.width;
    const float bottom = rect.y + rect.height;
    const float lineHeight = this->lineHeight();

    const wchar_t* lineStart = begin;
    float widest = 0.0f;
    float totalHeight = 0.0f;
    bool truncated = false;
    float ellipsisWidth = 0.0f;
    for (;;) {
        // A line is begun as long as its top is above the bottom, so the last one may be cut off.
        // With Wrap, a height of 40 and lines of 15, lines start at 0, 15 and 30.
        if (lineStart == end || !(pen.y - ascender() < bottom) || truncated)
            break;
        // A pen already right of the edge, left there by an earlier run, leaves only the rest of
        // the width.
        const wchar_t* lineEnd = fitText(lineStart, end, rect.width - (pen.x - rect.x), true);
        // A wrapped line at the left edge always takes its first character,
        // even one wider than the rectangle: an empty line there would be
        // followed by the same empty line until the bottom. A line break
        // right after it ends this line, as after any character that fits.
        if (wrap && lineEnd == lineStart && pen.x <= rect.x) {
            lineEnd = characterEnd(lineStart, end);
            // When the forced character is itself a break, a break after it is left for the next
            // pass and makes its own empty line.
            if (lineEnd != end && !isLineBreak(*lineStart) && isLineBreak(*lineEnd))
                lineEnd = characterEnd(lineEnd, end);
        }

        if (lineEnd != lineStart && lineEnd != end) {
            // Without Wrap the first line is also the last; otherwise it is the one after which
            // another would start at or below the bottom.
            const bool lastLine = !wrap || pen.y - ascender() + lineHeight >= bottom;
            if (lastLine && (flags & Ellipsis)) {
                const std::wstring& ellipsis = ellipsisText();
                ellipsisWidth = measureText(ellipsis.data(), ellipsis.data() + ellipsis.size());
                if (ellipsisWidth < rect.width) {
                    // From the left edge, with a width of 60, dots of 9 and characters of 7, eight
                    // characters fit alone but only seven beside the dots: 49 + 9 = 58.
                    const wchar_t* cut =
                        fitText(lineStart, lineEnd, rect.width - ellipsisWidth, false);
                    // Three characters or fewer before "..." say nothing.
                    if (cut < lineEnd && cut - lineStart > 3) {
                        lineEnd = cut;
                        truncated = true;
                    }
                }
            } else if (wrap && !std::iswspace(lineEnd[-1])) {
                // A line ending in white space, which includes a line break, already ends well and
                // does not come here. When the word began the line there is no earlier place to
                // break, so it is split at the character.
                const wchar_t* wordStart = findWordStart(lineStart, lineEnd);
                if (wordStart != lineStart)
                    lineEnd = wordStart;
            }
        }

        // Line breaks must not be drawn or measured, but lineEnd keeps them so that the next pass
        // starts behind them.
        const wchar_t* visibleEnd = lineEnd;
        if (visibleEnd != lineStart && visibleEnd[-1] == L'\n') {
            --visibleEnd;
            if (visibleEnd != lineStart && visibleEnd[-1] == L'\r')
                --visibleEnd;
        } else if (visibleEnd != lineStart && visibleEnd[-1] == L'\r') {
            --visibleEnd;
        }

        if (visibleEnd != lineStart) {
            for (const wchar_t* p = lineStart; p != visibleEnd && pen.x < right; ++p) {
                const uint32_t code = static_cast<uint32_t>(*p);
                const uint32_t next = p + 1 != visibleEnd ? static_cast<uint32_t>(p[1]) : 0;
                if (measuring)
                    pen.x += advance(code, next);
                else
                    drawGlyph(code, next, *target, rect, pen, colour);
            }
            if (truncated) {
                if (measuring) {
                    pen.x += ellipsisWidth;
                } else if (pen.x < right) {
                    for (int i = 0; i < 3; ++i)
                        drawGlyph(L'.', 0, *target, rect, pen, colour);
                }
            }
            // A forced first character can be wider than the rectangle: one of 14 pixels in a
            // width of 10 is measured as 10.
            if (measuring)
                pen.x = std::min(pen.x, right);
        }

        // A break at the very end of the text still moves the pen to a new line, so a following
        // run starts there. Text that simply ends leaves the pen behind its last character, and
        // the next run continues the line.
        const bool hardBreak = wrap && lineEnd != lineStart && isLineBreak(lineEnd[-1]);
        lineStart = lineEnd;
        widest = std::max(widest, pen.x - rect.x);
        totalHeight += lineHeight;
        if (!hardBreak && (lineStart == end || truncated))
            break;
        pen.x = rect.x;
        pen.y += std::round(lineHeight);
        if (!wrap)
            break;
    }
    // The last line may reach below the rectangle: three lines of 15 in a height of 40 are
    // answered as 40. The flag alone decides this, so a drawing call answers the full 45.
    if (flags & MeasureOnly)
        totalHeight = std::min(totalHeight, rect.height);
    return Vec2(widest, totalHeight);
}

Vec2 FtFont::layoutTextInRect(const wchar_t* begin, const wchar_t* end, Bitmap* target,
                              const Rect& rect, const float* colour, int flags)
{
    // The pen is a baseline, so one ascender down puts the top of the first line on the
    // rectangle's top edge.
    Vec2 pen(rect.x, rect.y + ascender());
    return layoutText(begin, end, target, rect, pen, colour, flags);
}

Vec2 FtFont::measureTextInRect(const wchar_t* begin, const wchar_t* end, const Rect& rect,
                               int flags)
{
    return layoutTextInRect(begin, end, nullptr, rect, nullptr, flags | MeasureOnly);
}

BitmapRef FtFont::renderToNewBitmap(const wchar_t* begin, const wchar_t* end, const Rect& rect,
                                    const float colour[4], int flags)
{
    // Both passes get the same rectangle and flags, so that the lines drawn are the lines
    // measured. A font without a character map measures 0 by 0 and gives no bitmap.
    BitmapRef bitmap = newBitmapFor(measureTextInRect(begin, end, rect, flags));
    if (bitmap)
        layoutTextInRect(begin, end, bitmap.get(), rect, colour, flags);
    return bitmap;
}

BitmapRef FtFont::renderRange(const wchar_t* begin, const wchar_t* end, int maxWidth,
                              const float colour[4], int flags)
{
    // The rectangle begins at the new bitmap's own corner and is one line high. Clearing Wrap ends
    // the layout after that line.
    const Rect line(0, 0, static_cast<float>(maxWidth), lineHeight());
    return renderToNewBitmap(begin, end, line, colour, flags & ~Wrap);
}

BitmapRef FtFont::renderText(const std::wstring& text, const float colour[4], int flags)
{
    // The huge width only lifts the limit; the bitmap is as wide as the measured text. Text after
    // a line break is not shown, as there is no second line.
    return renderRange(text.data(), text.data() + text.size(), INT_MAX, colour, flags);
}

BitmapRef FtFont::renderTextInWidth(const std::wstring& text, int maxWidth, const float colour[4],
                                    int flags)
{
    return renderRange(text.data(), text.data() + text.size(), maxWidth, colour, flags);
}

Vec2 FtFont::textExtent(const std::wstring& text, const Rect& rect, int flags)
{
    return measureTextInRect(text.data(), text.data() + text.size(), rect, flags);
}

Vec2 FtFont::layoutTextList(const TextList& list, Bitmap* target, const Rect& rect, Vec2& pen,
                            int flags)
{
    Vec2 extent;
    FtFont* font = this;
    for (const TextList::Run& run : list.runs()) {
        // Compared with the font of the previous run, so neighbouring runs of one style need no
        // new lookup.
        if (font->style() != run.style)
            font = get(faceId_, pixelSize_, run.style, charMapEncoding());
        const wchar_t* text = run.text.data();
        const Vec2 size =
            font->layoutText(text, text + run.text.size(), target, rect, pen, run.colour, flags);
        extent.x = std::max(extent.x, size.x);
        // A run's size counts only its own lines, so the pen's depth is taken in too: with an
        // ascender of 12 and lines of 15, a run ending on the third line brings 12 + 30 = 42.
        extent.y = std::max({extent.y, size.y, pen.y - rect.y});
        // The next run starts on a whole pixel, in the measuring pass as in the drawing pass.
        pen.x = std::round(pen.x);
        pen.y = std::round(pen.y);
    }
    return extent;
}

Vec2 FtFont::measureTextList(const TextList& list, const Rect& rect, int flags)
{
    // This font's ascender places the first baseline, also when the first run has another style
    // and so another font.
    Vec2 pen(rect.x, rect.y + ascender());
    return layoutTextList(list, nullptr, rect, pen, flags | MeasureOnly);
}

BitmapRef FtFont::renderTextList(const TextList& list, const Rect& rect, int flags)
{
    BitmapRef bitmap = newBitmapFor(measureTextList(list, rect, flags));
    if (bitmap) {
        // Measuring moved a pen of its own, so drawing starts again from the same first baseline.
        Vec2 pen(rect.x, rect.y + ascender());
        layoutTextList(list, bitmap.get(), rect, pen, flags);
    }
    return bitmap;
}

BitmapRef FtFont::renderTextListInWidth(const TextList& list, int maxWidth, int flags)
{
    const Rect line(0, 0, static_cast<float>(maxWidth), lineHeight());
    return renderTextList(list, line, flags & ~Wrap);
}

} // namespace tesvara
