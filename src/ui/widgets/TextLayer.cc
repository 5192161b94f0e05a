/*
 * Keeps a text in a gap buffer, breaks it into lines and draws it through line bitmaps, with a
 * caret and a selection. While editing_ is set, a gap of unused characters stays open at the
 * caret; otherwise an edit makes one and closes it again. An insertion or deletion changes the
 * gap, breaks the lines from there on, moves the caret and then tells the listener. Mouse and
 * keyboard input ends in these edits or in setSelection(), which takes the gap along. layout()
 * rebuilds the bitmaps, and draw() fills them again only when reRender_ is set.
 */
#include "ui/widgets/TextLayer.h"

#include "core/utils/PlatformServices.h"
#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/widgets/ScrollLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwctype>

namespace tesvara {

namespace {

// Placeholders the gap opens with, and the room kept after a large insertion.
const int kGapSize = 32;
// One fade of the caret from full to nothing; update() starts the next.
const float kBlinkSeconds = 1.0f;
// Seconds per character of auto-scroll at one unit outside the field.
const float kAutoScrollPace = 0.1f;
// The share of the width a single line jumps by when the caret leaves it.
const float kScrollStep = 0.2f;
const float kEditedTextColor[4] = {0.9f, 0.9f, 0.9f, 1.0f};

} // namespace

// The listener's methods do nothing by default, so that a listener overrides just those it wants.
void TextLayer::Listener::editingBegan(TextLayer*) {}

void TextLayer::Listener::editingEnded(TextLayer*) {}

void TextLayer::Listener::textChanged(TextLayer*) {}

void TextLayer::Listener::focusChanged(TextLayer*, bool) {}

TextLayer::TextLayer(float pixelSize)
    : font_(FtFont::get(0, static_cast<int>(pixelSize), 0, FT_ENCODING_UNICODE))
{
    // One empty line: its start, then the text's length. The last entry of lineStarts_ is the end
    // of the text, so n lines take n + 1 entries.
    lineStarts_ = {0, 0};
    setNeedsLayoutAndRedraw();
}

TextLayer::~TextLayer() {}

// --- Options --------------------------------------------------------------------

void TextLayer::setFont(float pixelSize, bool editable)
{
    // The colour goes back to the default here, so a caller's own colour has to be set after the
    // font.
    std::copy(kEditedTextColor, kEditedTextColor + 4, textColor_);
    font_ = FtFont::get(0, static_cast<int>(pixelSize), 0, FT_ENCODING_UNICODE);
    reRender_ = true;
    setNeedsLayoutAndRedraw();
    // False leaves the options as they are; it does not take Editable away. The fraction of a
    // pixel size is dropped above, so 14.7 asks for 14.
    if (editable) {
        const bool wasEditable = (options_ & Editable) != 0;
        options_ |= Editable | Selectable;
        if (!wasEditable && hasFocus() && !editing_)
            beginEditing();
    }
}

void TextLayer::setTextColor(float red, float green, float blue, float opacity)
{
    textColor_[0] = red;
    textColor_[1] = green;
    textColor_[2] = blue;
    textColor_[3] = opacity;
    // The colour is part of the pixels in the line bitmaps, so they have to be drawn again.
    reRender_ = true;
    requestRedraw();
}

void TextLayer::setOption(int option, bool on)
{
    const int old = options_;
    options_ = on ? (options_ | option) : (options_ & ~option);
    if (options_ == old)
        return;
    // Focus alone does not mean editing: a focused field starts or stops editing when this option
    // changes under it.
    if ((option & Editable) && hasFocus()) {
        if (on && !editing_)
            beginEditing();
        else if (!on && editing_)
            endEditing();
    }
    requestRedraw();
}

void TextLayer::setMultiline(bool multiline)
{
    if (multiline == multiline_)
        return;
    multiline_ = multiline;
    breakLines(0);
    // Needs the new lines, since it looks up the caret's line in them.
    scrollCaretIntoView();
    reRender_ = true;
    requestRedraw();
    // A single line has one line bitmap, several lines one per line slot.
    setNeedsLayout();
}

// --- Text access ------------------------------------------------------------------

wchar_t TextLayer::charAt(int index) const
{
    // Text indices leave the gap out. With "abcd" and a gap of 2 at index 1, index 0 reads
    // buffer_[0] and index 1 reads buffer_[3].
    return buffer_[static_cast<size_t>(index < gapStart() ? index : index + gapLength_)];
}

std::wstring TextLayer::textRange(int from, int to) const
{
    if (from >= to)
        return std::wstring();
    const int gap = gapStart();
    if (to <= gap)
        return buffer_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    if (from >= gap)
        return buffer_.substr(static_cast<size_t>(from + gapLength_), static_cast<size_t>(to - from));
    // The range straddles the gap: the part before it is joined to the part that begins at
    // gapEnd_.
    std::wstring text = buffer_.substr(static_cast<size_t>(from), static_cast<size_t>(gap - from));
    text.append(buffer_, static_cast<size_t>(gapEnd_), static_cast<size_t>(to - gap));
    return text;
}

// Gives the range as one run of characters, copying into scratch only when the gap lies inside it.
// The pointer holds until the buffer or scratch changes. An empty range gives the buffer's start,
// which callers must not read from.
const wchar_t* TextLayer::contiguous(int from, int to, std::wstring& scratch) const
{
    if (from >= to)
        return buffer_.data();
    const int gap = gapStart();
    if (to <= gap)
        return buffer_.data() + from;
    if (from >= gap)
        return buffer_.data() + from + gapLength_;
    scratch = textRange(from, to);
    return scratch.data();
}

float TextLayer::measure(int from, int to)
{
    if (!font_ || from >= to)
        return 0.0f;
    std::wstring scratch;
    const wchar_t* text = contiguous(from, to, scratch);
    return font_->measureText(text, text + (to - from));
}

int TextLayer::lineStart(int line) const
{
    if (lineStarts_.empty() || line < 0)
        return 0;
    // A line past the last gives the final entry, the text's length, so lineStart(line + 1) is the
    // end of any line.
    return lineStarts_[std::min(static_cast<size_t>(line), lineStarts_.size() - 1)];
}

bool TextLayer::hasFocus() const
{
    return window && window->focusLayer() == this;
}

// The reference is to a member that the next call overwrites; copy the text to keep it longer.
const std::wstring& TextLayer::getText()
{
    textCopy_ = textRange(0, textLength());
    return textCopy_;
}

// --- Gap buffer -------------------------------------------------------------------

void TextLayer::openGap()
{
    const int at = std::min(caret_, textLength());
    // The placeholders are real characters of buffer_, so its size is the text's length plus the
    // gap's.
    buffer_.insert(static_cast<size_t>(at), static_cast<size_t>(kGapSize), L'\0');
    gapEnd_ = at + kGapSize;
    gapLength_ = kGapSize;
}

void TextLayer::closeGap()
{
    // With both gap fields at 0, charAt() and textRange() read the buffer as plain text.
    buffer_.erase(static_cast<size_t>(gapStart()), static_cast<size_t>(gapLength_));
    gapEnd_ = 0;
    gapLength_ = 0;
}

// Moves only the characters between the old and the new place. For "abcd" with a gap of 2 at index
// 1, a move to 3 copies "bc" down and gapEnd_ goes from 3 to 5. The gap then still holds old
// characters, so its content means nothing.
void TextLayer::moveGap(int caret)
{
    const int gap = gapStart();
    if (caret > gap) {
        const int k = caret - gap;
        std::copy(buffer_.begin() + gapEnd_, buffer_.begin() + gapEnd_ + k, buffer_.begin() + gap);
        gapEnd_ += k;
    } else if (caret < gap) {
        const int k = gap - caret;
        // Source and target may overlap with the target further on, so the copy runs from the
        // back.
        std::copy_backward(buffer_.begin() + caret, buffer_.begin() + gap, buffer_.begin() + gapEnd_);
        gapEnd_ -= k;
    }
}

void TextLayer::growGap(int length)
{
    if (length <= gapLength_)
        return;
    const int added = length - gapLength_;
    // Widens at the gap's end, so that its start, the place of the next insertion, does not move.
    buffer_.insert(static_cast<size_t>(gapEnd_), static_cast<size_t>(added), L'\0');
    gapEnd_ += added;
    gapLength_ = length;
}

void TextLayer::placeGapForEdit()
{
    // Outside editing there is no open gap, so one of length 0 is set at the caret for the edit to
    // widen. While editing, the gap already sits there.
    if (!editing_ && gapLength_ == 0)
        gapEnd_ = std::min(caret_, textLength());
}

void TextLayer::finishEdit()
{
    if (!editing_)
        closeGap();
}

// --- Caret and selection ----------------------------------------------------------

void TextLayer::setSelection(int anchor, int caret)
{
    const int length = textLength();
    anchor = std::min(std::max(anchor, 0), length);
    caret = std::min(std::max(caret, 0), length);
    if (anchor == anchor_ && caret == caret_)
        return;
    if (editing_ && caret != caret_)
        moveGap(caret);
    anchor_ = anchor;
    caret_ = caret;
    scrollCaretIntoView();
    restartBlink();
    requestRedraw();
}

// For edits that have already put the gap at this index: it neither clamps nor moves the gap.
void TextLayer::setCaret(int index)
{
    anchor_ = caret_ = index;
    scrollCaretIntoView();
    restartBlink();
    requestRedraw();
}

void TextLayer::moveCaret(int index, bool extend)
{
    // Without extend the anchor goes along, which drops the selection.
    setSelection(extend ? anchor_ : index, index);
}

void TextLayer::selectAll()
{
    if (textLength() > 0)
        setSelection(0, textLength());
}

std::pair<int, int> TextLayer::selectionRange() const
{
    return std::make_pair(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void TextLayer::restartBlink()
{
    // Starts from full again, so that the caret shows at once after a move or an edit.
    caretBlink_ = AnimatedFloat(1.0f);
    caretBlink_.animateTo(0.0f, true, kBlinkSeconds);
}

void TextLayer::stopAutoScroll()
{
    // A new value that is not animating, so update() no longer moves the caret.
    autoScroll_ = AnimatedFloat(autoScroll_.target());
}

// --- Edits ------------------------------------------------------------------------

void TextLayer::textDidChange()
{
    reRender_ = true;
    requestRedraw();
    // Told last, when the lines, the caret and the gap agree again, so a listener can read the
    // text.
    if (listener_)
        listener_->textChanged(this);
}

void TextLayer::insertCharacter(wchar_t character)
{
    // Has to come before the gap is placed, because outside editing it closes the gap when done.
    // Replacing a selection tells the listener twice, once for the removal and once for the
    // insertion.
    deleteSelection();
    placeGapForEdit();
    // At least one placeholder is left after the insertion, so an open gap does not shrink to
    // nothing while editing.
    if (gapLength_ <= 1)
        growGap(kGapSize + 1);
    const int at = gapStart();
    buffer_[static_cast<size_t>(at)] = character;
    --gapLength_;
    breakLines(at);
    anchor_ = caret_ = at + 1;
    scrollCaretIntoView();
    restartBlink();
    finishEdit();
    textDidChange();
}

void TextLayer::insertText(const std::wstring& text)
{
    deleteSelection();
    if (text.empty())
        return;
    placeGapForEdit();
    const int length = static_cast<int>(text.size());
    // For 40 characters and a gap of 32 the gap grows to 72, which leaves 32 after the copy.
    if (length >= gapLength_)
        growGap(length + kGapSize);
    const int at = gapStart();
    std::copy(text.begin(), text.end(), buffer_.begin() + at);
    gapLength_ -= length;
    // Run before the caret is moved, since scrolling it into view needs the new lines.
    breakLines(at);
    anchor_ = caret_ = at + length;
    scrollCaretIntoView();
    restartBlink();
    finishEdit();
    textDidChange();
}

bool TextLayer::deleteSelection()
{
    if (!(options_ & Selectable) || anchor_ == caret_)
        return false;
    const std::pair<int, int> range = selectionRange();
    // For "abcdef" with 2 to 4 selected and no open gap: with the caret at 2, gapEnd_ goes from 2
    // to 4; with the caret at 4 it stays at 4. Either way the gap then covers "cd" and starts at
    // 2.
    placeGapForEdit();
    const int length = range.second - range.first;
    // The gap sits at the caret; it widens over the selection on its side.
    if (caret_ == range.first)
        gapEnd_ += length;
    gapLength_ += length;
    breakLines(range.first);
    setCaret(range.first);
    finishEdit();
    textDidChange();
    return true;
}

void TextLayer::deleteCharacter(bool backward)
{
    placeGapForEdit();
    if (backward) {
        const int gap = gapStart();
        if (gap == 0) {
            finishEdit();
            return;
        }
        const int deleted = gap - 1;
        // Shortening a line may let its start join the line before.
        const int line = lineOfIndex(deleted);
        const int from = line > 0 ? lineStart(line - 1) : deleted;
        // A longer gap with the same end starts one character earlier, which takes in the
        // character before the caret.
        ++gapLength_;
        breakLines(from);
        setCaret(gapStart());
    } else {
        // Nothing lies after the gap, so there is nothing to delete and the listener is not told.
        if (gapEnd_ == static_cast<int>(buffer_.size())) {
            finishEdit();
            return;
        }
        // Both fields grow, so the gap keeps its start and the caret its index while the next
        // character is taken in.
        ++gapEnd_;
        ++gapLength_;
        breakLines(gapStart());
    }
    finishEdit();
    textDidChange();
}

void TextLayer::setText(const std::wstring& text)
{
    const bool wasEditing = editing_;
    // The gap belongs to the old buffer, so editing ends first and begins again on the new text.
    // The listener hears of that end and beginning, but textChanged() is not called for a text set
    // here.
    if (editing_)
        endEditing();
    buffer_ = text;
    gapEnd_ = 0;
    gapLength_ = 0;
    breakLines(0);
    anchor_ = caret_ = textLength();
    scrollCaretIntoView();
    restartBlink();
    requestRedraw();
    reRender_ = true;
    if (wasEditing)
        beginEditing();
}

// --- Clipboard --------------------------------------------------------------------

bool TextLayer::copySelection()
{
    if (anchor_ == caret_ || textLength() == 0)
        return false;
    const std::pair<int, int> range = selectionRange();
    return setClipboardText(textRange(range.first, range.second));
}

bool TextLayer::cutSelection()
{
    // When the copy fails, the text stays as it is.
    if (!copySelection())
        return false;
    deleteSelection();
    return true;
}

bool TextLayer::paste()
{
    std::wstring text;
    if (!getClipboardText(text) || text.empty())
        return false;
    insertText(text);
    return true;
}

// --- Editing ----------------------------------------------------------------------

void TextLayer::beginEditing()
{
    editing_ = true;
    if (listener_)
        listener_->editingBegan(this);
    // Opening a second gap would turn the placeholders of the first into text.
    if (gapLength_ == 0)
        openGap();
    restartBlink();
    requestRedraw();
}

void TextLayer::endEditing()
{
    editing_ = false;
    // Closed before the listener is told, so that it finds the plain text.
    closeGap();
    requestRedraw();
    if (listener_)
        listener_->editingEnded(this);
}

bool TextLayer::acceptsFocus()
{
    return (options_ & (Editable | Selectable)) != 0;
}

bool TextLayer::becomeFocus()
{
    if (listener_)
        listener_->focusChanged(this, true);
    // A hidden field can take the focus but does not start editing. The listener hears of the
    // focus before the editing; resignFocus() keeps the reverse order.
    if (!(flags & hidden) && (options_ & Editable) && !editing_)
        beginEditing();
    return true;
}

bool TextLayer::resignFocus()
{
    if (editing_)
        endEditing();
    if (listener_)
        listener_->focusChanged(this, false);
    return true;
}

void TextLayer::detachedFromWindow(Window*)
{
    if (editing_)
        endEditing();
    stopAutoScroll();
}

// --- Lines ------------------------------------------------------------------------

int TextLayer::lineOfIndex(int index) const
{
    if (lineStarts_.size() < 2)
        return 0;
    const auto next = std::upper_bound(lineStarts_.begin() + 1, lineStarts_.end(), index);
    return std::min(static_cast<int>(next - (lineStarts_.begin() + 1)), lastLineIndex());
}

int TextLayer::lastLineIndex() const
{
    return std::max(0, static_cast<int>(lineStarts_.size()) - 2);
}

// The end of the line without its line break, whether "\n", "\r" or both, so that the break is
// neither drawn nor selected as a width. A single line is left whole.
int TextLayer::lineVisibleEnd(int line)
{
    const int start = lineStart(line);
    int end = lineStart(line + 1);
    if (!multiline_ || end <= start)
        return end;
    if (charAt(end - 1) == L'\n') {
        --end;
        if (end > start && charAt(end - 1) == L'\r')
            --end;
    } else if (charAt(end - 1) == L'\r') {
        --end;
    }
    return end;
}

// Fills lineStarts_ again from the line that an edit touched up to the end of the text, writing
// over the old entries and adding where there are too few. Callers pass the first changed index; 0
// breaks everything.
void TextLayer::breakLines(int fromIndex)
{
    const int length = textLength();
    if (!multiline_ || !font_ || bounds.width < FLT_EPSILON || bounds.height < FLT_EPSILON) {
        // Without a size nothing is broken; one line keeps every index valid.
        lineStarts_.assign({0, length});
        return;
    }
    // The line holding the index, or the one before when it starts there.
    const int lines = std::max(0, static_cast<int>(lineStarts_.size()) - 1);
    // For line starts 0, 5 and 9, index 7 begins again at 5, but index 5 begins at 0: a change at
    // a line's start may let its first word fit on the line before.
    const auto at = std::lower_bound(lineStarts_.begin(), lineStarts_.begin() + lines, fromIndex);
    size_t entry = static_cast<size_t>(std::max(0, static_cast<int>(at - lineStarts_.begin()) - 1));
    const int first = std::min(lines > 0 ? lineStarts_[entry] : 0, length);

    std::wstring scratch;
    const wchar_t* text = contiguous(first, length, scratch);
    const wchar_t* const textEnd = text + (length - first);
    const wchar_t* start = text;
    // Runs once even for an empty text, which gives the one line that every text has.
    for (;;) {
        const int startIndex = first + static_cast<int>(start - text);
        if (entry < lineStarts_.size())
            lineStarts_[entry] = startIndex;
        else
            lineStarts_.push_back(startIndex);
        ++entry;
        const wchar_t* end = font_->fitText(start, textEnd, bounds.width, true);
        if (end == start && start != textEnd) {
            // Narrower than its first character: the line takes that
            // character anyway (and a line break right after it), so that
            // breaking always moves on.
            end = characterEnd(start, textEnd);
            if (end != textEnd && isLineBreak(*end))
                end = characterEnd(end, textEnd);
        } else if (end != start && end != textEnd && !isLineBreak(end[-1]) &&
                   !std::iswspace(end[-1])) {
            // The line would end inside a word, so the word moves to the next line. A word that
            // fills the line from its start is split where it stops fitting.
            const wchar_t* word = findWordStart(start, end);
            if (word != start)
                end = word;
        }
        start = end;
        if (start == textEnd)
            break;
    }
    // A final line break opens an empty line for the caret. "ab\n" in a wide field gives 0, 3, 3:
    // one line with the text and one empty.
    if (length > 0 && isLineBreak(charAt(length - 1))) {
        if (entry < lineStarts_.size())
            lineStarts_[entry] = length;
        else
            lineStarts_.push_back(length);
        ++entry;
    }
    if (entry < lineStarts_.size())
        lineStarts_[entry] = length;
    else
        lineStarts_.push_back(length);
    // Drops entries left over from a longer text.
    lineStarts_.resize(entry + 1);
}

Vec2 TextLayer::preferredSize()
{
    const float lineHeight = font_ ? font_->lineHeight() : 0.0f;
    // Several lines keep the present width and ask for the height they need at it; a single line
    // asks for the width of its text.
    if (multiline_)
        return Vec2(bounds.width, lineHeight * static_cast<float>(lastLineIndex() + 1));
    return Vec2(measure(0, textLength()), lineHeight);
}

// Also refreshes caretLine_, which draw() uses for the caret, so it has to follow each new
// breaking of the lines. bounds.x and bounds.y serve as the scroll offset. Without the focus the
// offset returns to 0; with it, but without KeepCaretVisible, it stays.
void TextLayer::scrollCaretIntoView()
{
    if (bounds.width == 0.0f)
        return;
    caretLine_ = lineOfIndex(caret_);
    ScrollLayer* scroller = dynamic_cast<ScrollLayer*>(parent);
    const float viewport = scroller ? scroller->bounds.height : bounds.height;
    float x = bounds.x;
    float y = bounds.y;
    if (!hasFocus()) {
        x = 0.0f;
        y = 0.0f;
    } else if (options_ & KeepCaretVisible) {
        if (multiline_) {
            const float h = font_ ? std::trunc(font_->lineHeight()) : 0.0f;
            const float top = static_cast<float>(caretLine_) * h;
            x = 0.0f;
            if (top - y < 0.0f)
                y = top;
            else if (h > 0.0f && viewport < top - y + h)
                y = (static_cast<float>(caretLine_) - std::floor(viewport / h) + 1.0f) * h;
        } else {
            const float width = bounds.width;
            const float step = std::floor(kScrollStep * width);
            const float t = measure(lineStart(caretLine_), caret_);
            float u = std::max(0.0f, bounds.x);
            // For a width of 200 the step is 40. From offset 0, a caret at 250 scrolls to 40; one
            // at 300 would still be outside, so the offset becomes 100, with the caret at the
            // right edge. Going left works the same way, but not below 0.
            if (t - u > width) {
                u += step;
                if (t - u > width)
                    u = t - width;
            } else if (t < u) {
                u = std::max(0.0f, u - step);
                if (u > t)
                    u = t;
            }
            x = u;
            y = 0.0f;
        }
    }
    if (x != bounds.x || y != bounds.y) {
        setBounds(x, y, bounds.width, bounds.height);
        // The line bitmaps hold the text at the old offset.
        reRender_ = true;
        requestRedraw();
    }
    if (scroller && hasFocus())
        scroller->syncFromContent();
}

// --- Frame ------------------------------------------------------------------------

void TextLayer::layout()
{
    lineBitmaps_.clear();
    const float lineHeight = font_ ? font_->lineHeight() : 0.0f;
    if (bounds.width >= FLT_EPSILON && bounds.height >= FLT_EPSILON && lineHeight >= FLT_EPSILON) {
        // Only whole lines get a bitmap: a height of 45 with lines of 20 gives two.
        const int count = multiline_ ? static_cast<int>(std::floor(bounds.height / lineHeight)) : 1;
        for (int i = 0; i < count; ++i) {
            BitmapRef bitmap = Bitmap::create(static_cast<int>(std::ceil(bounds.width)),
                                              static_cast<int>(lineHeight));
            if (bitmap)
                lineBitmaps_.push_back(bitmap);
        }
    }
    // The width may have changed, so the lines are broken from the start.
    breakLines(0);
    scrollCaretIntoView();
    reRender_ = true;
}

void TextLayer::update(Window* window_)
{
    if (!hasFocus())
        return;
    if (!caretBlink_.isAnimating())
        restartBlink();
    // A drag outside the field only starts this animation; the caret and the scrolling follow it
    // here, frame by frame.
    if (autoScroll_.isAnimating())
        setSelection(anchor_, static_cast<int>(std::floor(autoScroll_.value())));
    window_->requestRedraw();
}

void TextLayer::draw(Window* window_)
{
    if (!font_)
        return;
    const float h = std::trunc(font_->lineHeight());
    std::wstring scratch;

    if (reRender_) {
        const int lastLine = lastLineIndex();
        const Rect clip(0.0f, 0.0f, std::ceil(bounds.width), h);
        for (size_t j = 0; j < lineBitmaps_.size(); ++j) {
            Bitmap& bitmap = *lineBitmaps_[j];
            bitmap.clearPixels();
            const int line = static_cast<int>(j);
            // Bitmaps beyond the last line are still cleared, so that lines deleted since do not
            // stay visible.
            if (line <= lastLine) {
                const int start = lineStart(line);
                const int end = lineVisibleEnd(line);
                const wchar_t* text = contiguous(start, end, scratch);
                font_->drawTextLine(text, text + (end - start), bitmap, bounds.x, clip, textColor_);
            }
            bitmap.setPixels(bitmap.pixels(), 0);
        }
        reRender_ = false;
    }

    // An editable field shows its selection only with the focus, a read-only one at any time. It
    // is drawn before the text so that it lies behind it.
    if (anchor_ != caret_ && (!(options_ & Editable) || hasFocus())) {
        window_->setColor(selectionColor_[0], selectionColor_[1], selectionColor_[2],
                          selectionColor_[3]);
        const std::pair<int, int> range = selectionRange();
        const int firstLine = lineOfIndex(range.first);
        const int lastLine = lineOfIndex(range.second);
        const Rect visible(bounds.x, 0.0f, bounds.width, bounds.height);
        for (int line = firstLine; line <= lastLine; ++line) {
            const float y = static_cast<float>(line) * h;
            if (!(y + h >= 0.0f && y < bounds.height))
                continue;
            const int start = lineStart(line);
            const int from = line == firstLine ? range.first : start;
            // Lines between the first and the last are marked from their start to their visible
            // end.
            const int to = line == lastLine ? range.second : lineVisibleEnd(line);
            const Rect segment(measure(start, from), y, measure(from, to), h);
            window_->drawQuad(Quad::fromRect(segment.intersected(visible), 0.0f));
        }
    }

    // A selection takes the caret's place. The blink's value is the caret's alpha.
    if (editing_ && anchor_ == caret_) {
        window_->setColor(textColor_[0], textColor_[1], textColor_[2], caretBlink_.value());
        const float x = std::ceil(measure(lineStart(caretLine_), caret_));
        window_->drawQuad(Quad::fromRect(Rect(x, static_cast<float>(caretLine_) * h, 1.0f, h), 0.0f));
    }

    window_->setColor(textColor_[0], textColor_[1], textColor_[2], textColor_[3]);
    // Only as many lines as there are bitmaps: a single-line field has one
    // whatever its height.
    for (size_t i = 0; i < lineBitmaps_.size() && static_cast<float>(i) * h <= bounds.height; ++i) {
        const Rect line(bounds.x, static_cast<float>(i) * h, bounds.width, h);
        window_->drawBitmap(Quad::fromRect(line, 0.0f), lineBitmaps_[i]);
    }
}

// --- Mouse ------------------------------------------------------------------------

int TextLayer::indexAtPoint(const Vec2& point)
{
    const float lineHeight = font_ ? font_->lineHeight() : 0.0f;
    if (lineHeight < FLT_EPSILON)
        return 0;
    // Compared as a double, because a point far outside could give a row that does not fit an int.
    const double row = std::floor(static_cast<double>(point.y) / lineHeight);
    if (row < 0.0)
        return 0;
    if (row > static_cast<double>(lastLineIndex()))
        return textLength();
    const int line = static_cast<int>(row);
    const int start = lineStart(line);
    const int end = lineVisibleEnd(line);
    std::wstring scratch;
    const wchar_t* text = contiguous(start, end, scratch);
    // The local x is the text position: the line bitmaps draw text position
    // t at local x = t whatever the horizontal scroll.
    const int index = start + static_cast<int>(font_->indexAtX(text, text + (end - start), point.x));
    if (index >= textLength())
        return index;
    // On a wrapped line the right end has the same index as the next line's start, and the caret
    // would land there. For a line from 0 to 5, a click at its far right gives 4.
    if (index >= lineStart(line + 1))
        return index - 1;
    return index;
}

bool TextLayer::mouseDown(LayerEvent& event)
{
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    const int index = indexAtPoint(local);
    // Shift extends a selection only in a field that already has the focus; otherwise the click
    // starts a new one.
    const bool keepAnchor =
        hasFocus() && (event.modifiers & modifierShift) && (options_ & Selectable);
    setSelection(keepAnchor ? anchor_ : index, index);
    // Starts from the caret that this same click has just placed.
    if (event.clickCount == 2 && (options_ & Selectable)) {
        // The word under the caret and the white space after it, within the line.
        const int line = lineOfIndex(caret_);
        const int start = lineStart(line);
        const std::wstring text = textRange(start, lineStart(line + 1));
        const wchar_t* at = text.c_str() + (caret_ - start);
        const int wordStart = start + static_cast<int>(findWordStart(text.c_str(), at) - text.c_str());
        const int nextWord = start + static_cast<int>(
            findNextWordStart(at, text.c_str() + text.size()) - text.c_str());
        setSelection(wordStart, nextWord);
    }
    if (!(options_ & Editable))
        return false;
    // The caret is placed before this, so that a gap opened by the start of editing lies at the
    // clicked index.
    setFocused(true);
    return true;
}

void TextLayer::mouseDragged(LayerEvent& event)
{
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    const int index = indexAtPoint(local);
    const int length = textLength();
    // The view's edges in the field's text positions.
    const float left = bounds.x;
    const float right = bounds.x + bounds.width;
    if (containsPoint(local.x, local.y)) {
        stopAutoScroll();
    } else if (local.x > right && index < length) {
        autoScroll_ = AnimatedFloat(static_cast<float>(index));
        // The further outside, the faster. With 50 characters left, 10 units outside take 50 / 10
        // * 0.1 = 0.5 seconds and 1 unit takes 5.
        autoScroll_.animateTo(static_cast<float>(length), true,
                              static_cast<float>(length - index) / (local.x - right) * kAutoScrollPace);
    } else if (local.x < left && index > 0) {
        autoScroll_ = AnimatedFloat(static_cast<float>(index));
        autoScroll_.animateTo(0.0f, true,
                              static_cast<float>(index) / (left - local.x) * kAutoScrollPace);
    }
    if (index != caret_)
        setSelection(anchor_, index);
}

void TextLayer::mouseUp(LayerEvent&)
{
    stopAutoScroll();
}

bool TextLayer::scrollWheel(LayerEvent&)
{
    return false;
}

// --- Keyboard ---------------------------------------------------------------------

bool TextLayer::keyDown(LayerEvent& event)
{
    if (!editing_)
        return false;
    const bool extend = (event.modifiers & modifierShift) && (options_ & Selectable);
    const int length = textLength();
    // The index on line `to` below the caret's x on its own line.
    auto verticalTarget = [this](int from, int to) {
        // Measured from the present caret each time, so a column lost on a short line does not
        // come back on the next long one.
        const float x = std::trunc(measure(lineStart(from), caret_));
        const int start = lineStart(to);
        const int end = lineVisibleEnd(to);
        std::wstring scratch;
        const wchar_t* text = contiguous(start, end, scratch);
        return start + static_cast<int>(font_ ? font_->indexAtX(text, text + (end - start), x) : 0);
    };
    switch (event.keyCode) {
    case keyBackspace:
        if (length == 0)
            return false;
        // A selection is deleted in place of the character, not along with it.
        if (!deleteSelection())
            deleteCharacter(true);
        return true;
    case keyEnter:
        if (!multiline_)
            return false;
        insertCharacter(L'\n');
        return true;
    case KeyCode::keyUp: {
        const int line = lineOfIndex(caret_);
        // On the first line the caret goes to the start of the text; keyDown on the last line goes
        // to its end.
        moveCaret(line == 0 ? 0 : verticalTarget(line, line - 1), extend);
        return true;
    }
    // Qualified because the plain name would mean the method inside this class.
    case KeyCode::keyDown: {
        const int line = lineOfIndex(caret_);
        moveCaret(line < lastLineIndex() ? verticalTarget(line, line + 1) : length, extend);
        return true;
    }
    case keyLeft:
        // May be -1; setSelection() clamps it, as it does the step past the end for keyRight.
        moveCaret(caret_ - 1, extend);
        return true;
    case keyRight:
        moveCaret(caret_ + 1, extend);
        return true;
    case keyDelete:
        if (!deleteSelection())
            deleteCharacter(false);
        return true;
    case keyHome:
        moveCaret(0, extend);
        return true;
    case keyEnd:
        moveCaret(length, extend);
        return true;
    case keySelectAll:
        if (options_ & Selectable)
            selectAll();
        return true;
    case keyWordLeft: {
        int target = 0;
        if (caret_ > 0) {
            std::wstring scratch;
            const wchar_t* text = contiguous(0, caret_, scratch);
            // Searches from the character before the caret, so that a caret at a word's start can
            // go on to an earlier one. While editing the gap lies at the caret, so neither word
            // search has to copy the text.
            target = static_cast<int>(findWordStart(text, text + caret_ - 1) - text);
        }
        moveCaret(target, extend);
        return true;
    }
    case keyWordRight: {
        std::wstring scratch;
        const wchar_t* text = contiguous(caret_, length, scratch);
        moveCaret(caret_ + static_cast<int>(findNextWordStart(text, text + (length - caret_)) - text),
                  extend);
        return true;
    }
    case keyCut:
        cutSelection();
        return true;
    case keyCopy:
        copySelection();
        return true;
    case keyPaste:
        paste();
        return true;
    default:
        return false;
    }
}

void TextLayer::charInput(LayerEvent& event)
{
    // For this event keyCode carries the character itself. Without editing it is dropped.
    if (editing_)
        insertCharacter(static_cast<wchar_t>(event.keyCode));
}

} // namespace tesvara
