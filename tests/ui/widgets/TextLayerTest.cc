// test-labels: widgets-core
// The text field with synthetic keys, characters and clicks, the in-process
// clipboard and the test clock. Liberation Sans at 14 pixels: 'm' is 12
// pixels wide, lines are 16 apart.
#include "ui/widgets/TextLayer.h"

#include "core/utils/PlatformServices.h"
#include "render/FtFont.h"
#include "ui/widgets/ScrollLayer.h"

#include "support/ClipboardHolder.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

const float kLine = 16.0f;

// Keeps the notifications in one list, so that the tests can check their order as well as their
// number.
class LogListener : public TextLayer::Listener {
public:
    std::vector<std::string> events;
    void editingBegan(TextLayer*) override { events.push_back("began"); }
    void editingEnded(TextLayer*) override { events.push_back("ended"); }
    void textChanged(TextLayer*) override { events.push_back("changed"); }
    void focusChanged(TextLayer*, bool focus) override { events.push_back(focus ? "focus" : "blur"); }
};

// An editable field at (10, 10) in a harness, with its listener.
struct Field {
    // The options are set before the field joins the root, and one frame is drawn so that a test
    // starts from a laid-out field without focus.
    explicit Field(float width = 200, float height = kLine, bool multiline = false)
    {
        field.setFont(14, true);
        field.setMultiline(multiline);
        field.setListener(&listener);
        field.position = Vec3(10, 10, 0);
        field.setBounds(0, 0, width, height);
        h.root.addChild(&field);
        h.frame();
    }
    // Leaving the window ends editing, which reports to the listener. It is done here because the
    // listener, the last member, is destroyed before the field.
    ~Field() { field.removeFromParent(); }

    void focus()
    {
        field.setFocused(true);
        h.frame();
    }
    // Measured with the field's own font, so that expected positions follow the text as the field
    // lays it out.
    float width(const std::wstring& text)
    {
        return field.font()->measureText(text.data(), text.data() + text.size());
    }
    // The window pixel over a local point of the field.
    Vec2 pixelOf(float x, float y) { return Vec2(10 + x - field.bounds.x, 10 + y - field.bounds.y); }

    WidgetHarness h;
    TextLayer field{14};
    LogListener listener;
};

// One row of the table below. run receives a new Field for each row, so no row depends on the
// state another one left.
struct EdgeCase {
    const char* name;
    bool multiline;
    std::function<void(Field&)> run;
};

} // namespace

TEST(TextLayer, EdgeCasesTable)
{
    const EdgeCase cases[] = {
        {"typing 40 characters: the gap grows to 33 when one placeholder is left",
         false, [](Field& f) {
             f.focus();
             // Starting to edit opens a gap of 32 placeholders in the text buffer; typed
             // characters are written into it.
             EXPECT_EQ(f.field.gapLengthForTesting(), 32);
             const std::wstring typed = L"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
             // 31 of the 32 placeholders are used, leaving the one at which the next character
             // makes the gap grow.
             f.h.type(typed.substr(0, 31));
             EXPECT_EQ(f.field.gapLengthForTesting(), 1);
             f.h.type(typed.substr(31, 1));
             // The buffer holds 31 characters and a gap of 33 before the write, 64 in all; the
             // write turns one placeholder into text.
             EXPECT_EQ(f.field.bufferSizeForTesting(), 32 + 32) << "33 placeholders, one written";
             EXPECT_EQ(f.field.gapLengthForTesting(), 32);
             f.h.type(typed.substr(32));
             EXPECT_EQ(f.field.getText(), typed);
             EXPECT_EQ(f.field.caret(), 40);
         }},
        {"pasting 100 characters grows the gap to 132 first",
         false, [](Field& f) {
             f.focus();
             const std::wstring text(100, L'x');
             ASSERT_TRUE(setClipboardText(text));
             f.h.key(keyPaste);
             // The first gap of 32 cannot take 100 characters. It is enlarged to 100 + 32 before
             // the text goes in, so a full gap of 32 remains.
             EXPECT_EQ(f.field.bufferSizeForTesting(), 132);
             EXPECT_EQ(f.field.gapLengthForTesting(), 32);
             EXPECT_EQ(f.field.getText(), text);
         }},
        {"'world' selected right to left is copied",
         false, [](Field& f) {
             f.field.setText(L"hello world");
             f.focus();
             // The caret starts at the end, 11, and goes back over "world" to 6 while the anchor
             // stays. Copying must therefore cope with an anchor behind the caret.
             for (int i = 0; i < 5; ++i)
                 f.h.key(keyLeft, modifierShift);
             EXPECT_EQ(f.field.anchor(), 11);
             EXPECT_EQ(f.field.caret(), 6);
             // Puts a different text on the clipboard first, so that a copy doing nothing would be
             // noticed.
             ASSERT_TRUE(setClipboardText(L"before"));
             f.h.key(keyCopy);
             std::wstring copied;
             ASSERT_TRUE(getClipboardText(copied));
             EXPECT_EQ(copied, L"world");
         }},
        {"Backspace at 0 and Delete at the end change nothing",
         false, [](Field& f) {
             f.field.setText(L"abc");
             f.focus();
             f.h.key(keyHome);
             // Cleared after Home, so that only the two deletions without effect could leave an
             // event.
             f.listener.events.clear();
             f.h.key(keyBackspace);
             f.h.key(keyEnd);
             f.h.key(keyDelete);
             EXPECT_EQ(f.field.getText(), L"abc");
             EXPECT_TRUE(f.listener.events.empty());
         }},
        {"Backspace in an empty field and Enter in a single line go on",
         false, [](Field& f) {
             f.focus();
             f.h.log.clear();
             f.h.key(keyBackspace);
             f.h.key(keyEnter);
             // Keys the field has no use for reach the root, which logs them with their codes, 8
             // for Backspace and 13 for Enter.
             EXPECT_EQ(f.h.log, (std::vector<std::string>{"root.keyDown 8 m0", "root.keyUp 8 m0",
                                                          "root.keyDown 13 m0", "root.keyUp 13 m0"}));
         }},
        {"double-clicking on 'foo' in 'foo bar' selects 'foo '",
         false, [](Field& f) {
             f.field.setText(L"foo bar");
             // One pixel past the width of "f" is inside the first "o", in the middle of the word.
             const Vec2 p = f.pixelOf(f.width(L"f") + 1, 8);
             f.h.click(p.x, p.y, 1);
             // The last argument is the click count; the pair gives the 1 and 2 of a double click.
             // The selection takes in the space after the word.
             f.h.click(p.x, p.y, 2);
             EXPECT_EQ(f.field.selectionRange(), std::make_pair(0, 4));
         }},
        {"Down on the last line goes to the end, Up on line 0 to the start",
         true, [](Field& f) {
             f.field.setText(L"one\ntwo\nthree");
             f.focus();
             EXPECT_EQ(f.field.lastLineIndex(), 2);
             // The lines start at 0, 4 and 8, so 10 is inside "three". With no line below, Down
             // goes to the end of the text, 13.
             f.field.moveCaret(10, false);
             f.h.key(keyDown);
             EXPECT_EQ(f.field.caret(), 13);
             f.field.moveCaret(2, false);
             f.h.key(keyUp);
             EXPECT_EQ(f.field.caret(), 0);
             f.field.moveCaret(6, false); // "tw|o"
             f.h.key(keyUp);
             EXPECT_EQ(f.field.caret(), 2) << "the same x on the line above";
         }},
        {"line breaks stay at the end of the lines they end",
         true, [](Field& f) {
             f.field.setText(L"abc\n");
             // The entries are the line starts followed by the text's length. After a final line
             // break an empty line starts at 4, which is also the end, hence 4 twice.
             EXPECT_EQ(f.field.lineStarts(), (std::vector<int>{0, 4, 4}));
             f.field.setText(L"abc\r\ndef");
             EXPECT_EQ(f.field.lineStarts(), (std::vector<int>{0, 5, 8}));
             EXPECT_EQ(f.field.lineVisibleEnd(0), 3);
             f.field.setText(L"a\rb");
             EXPECT_EQ(f.field.lineStarts(), (std::vector<int>{0, 2, 3}));
         }},
        {"a single line 100 wide scrolls by a fifth",
         false, [](Field& f) {
             f.field.setBounds(0, 0, 100, kLine);
             f.h.frame();
             f.focus();
             ASSERT_EQ(f.width(L"m"), 12.0f);
             // 96 pixels still fit in 100. At 108 the view moves by a fifth of the width, 20; at
             // 132 the caret would be at 112 in that view, so it moves by 20 again.
             f.h.type(L"mmmmmmmm"); // 96
             EXPECT_EQ(f.field.bounds.x, 0.0f);
             f.h.type(L"m"); // 108
             EXPECT_EQ(f.field.bounds.x, 20.0f);
             f.h.type(L"mm"); // 132
             EXPECT_EQ(f.field.bounds.x, 40.0f);
             f.h.key(keyHome);
             EXPECT_EQ(f.field.bounds.x, 0.0f);
         }},
        {"setText while editing ends and begins again with the caret at the end",
         false, [](Field& f) {
             f.focus();
             f.listener.events.clear();
             f.field.setText(L"new text");
             // The text is replaced by closing the edit and opening a new one, so the gap is built
             // afresh around the new text.
             EXPECT_EQ(f.listener.events, (std::vector<std::string>{"ended", "began"}));
             EXPECT_EQ(f.field.caret(), 8);
             EXPECT_TRUE(f.field.isEditing());
             f.h.type(L"!");
             EXPECT_EQ(f.field.getText(), L"new text!");
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(200, c.multiline ? kLine * 3 : kLine, c.multiline);
        c.run(f);
    }
}

TEST(TextLayer, FocusBeginsAndEndsEditing)
{
    Field f;
    f.field.setText(L"abc");
    f.focus();
    EXPECT_EQ(f.listener.events, (std::vector<std::string>{"focus", "began"}));
    EXPECT_TRUE(f.field.isEditing());
    // Another layer has to be able to take the focus. The field then ends its editing before it
    // reports the loss of focus.
    f.h.root.focusable = true;
    f.h.window.setFocusLayer(&f.h.root);
    EXPECT_EQ(f.listener.events, (std::vector<std::string>{"focus", "began", "ended", "blur"}));
    EXPECT_EQ(f.field.getText(), L"abc");
    // Ending the edit removes the placeholders: the buffer is as long as "abc" again.
    EXPECT_EQ(f.field.bufferSizeForTesting(), 3) << "no gap outside editing";

    // A selectable field that is not editable takes the focus without editing.
    f.field.setOption(TextLayer::Editable, false);
    f.focus();
    EXPECT_FALSE(f.field.isEditing());
    f.field.setOption(TextLayer::Editable, true);
    EXPECT_TRUE(f.field.isEditing()) << "switched on while focused";
    f.field.removeFromParent();
    EXPECT_FALSE(f.field.isEditing()) << "leaving the window ends editing";
}

TEST(TextLayer, EditsOutsideEditingKeepTheBufferPlain)
{
    Field f;
    f.field.setText(L"hello");
    // Characters 1 and 2, "el", are selected and replaced by "EY".
    f.field.setSelection(1, 3);
    f.field.insertText(L"EY");
    EXPECT_EQ(f.field.getText(), L"hEYlo");
    f.field.setSelection(0, 0);
    f.field.deleteCharacter(false);
    EXPECT_EQ(f.field.getText(), L"EYlo");
    // The buffer is exactly the four characters of the text, so an edit without focus leaves no
    // gap behind.
    EXPECT_EQ(f.field.bufferSizeForTesting(), 4);
}

TEST(TextLayer, ClicksInAScrolledSingleLineLandOnTheCharacterUnderThePointer)
{
    Field f(100, kLine);
    f.focus();
    f.h.type(std::wstring(20, L'm')); // 240 wide
    const float offset = f.field.bounds.x;
    // The view is scrolled by more than its own width, so a click that ignored the offset would
    // land on a wrong character.
    ASSERT_GT(offset, 100.0f);
    // The pointer over the left half of character 12 (text x 144..156).
    const Vec2 p = f.pixelOf(145, 8);
    // Makes sure that the point is inside the field as it is scrolled now, whose left edge is at
    // window x 10.
    ASSERT_GE(p.x, 10.0f);
    f.h.click(p.x, p.y);
    EXPECT_EQ(f.field.caret(), 12);
    // And over its right half.
    const Vec2 q = f.pixelOf(151, 8);
    f.h.click(q.x, q.y);
    // The middle of character 12 is at 150: a click at 145 puts the caret before it, one at 151
    // behind it.
    EXPECT_EQ(f.field.caret(), 13);
}

TEST(TextLayer, DraggingOutsideRunsTheCaretTowardsTheEnd)
{
    Field f(100, kLine);
    f.field.setText(std::wstring(30, L'm'));
    f.h.click(12, 15);
    EXPECT_EQ(f.field.caret(), 0);
    f.h.press(12, 15);
    f.h.moveTo(10 + 100 + 10, 15); // 10 beyond the right edge
    const int start = f.field.caret();
    // The pointer does not move again; passing time alone carries the caret on while the button is
    // held outside.
    f.h.frame(0.5);
    EXPECT_GT(f.field.caret(), start);
    // Long enough to run through the 30 characters. The caret has to stop at the end of the text,
    // and the anchor stays where the press was.
    f.h.frame(5);
    f.h.frame(0.01);
    EXPECT_EQ(f.field.caret(), 30);
    EXPECT_EQ(f.field.anchor(), 0);
    f.h.release();
    EXPECT_EQ(f.field.selectionRange(), std::make_pair(0, 30));
}

TEST(TextLayer, LinesBreakAtWordsAndNarrowFieldsStillEnd)
{
    Field f(70, kLine * 4, true);
    f.field.setText(L"aaa bbb ccc");
    const std::vector<int>& starts = f.field.lineStarts();
    ASSERT_GE(starts.size(), 3u);
    // Leaves out the first entry, which has no character before it, and the last, which is the
    // text's end and not a line.
    for (size_t i = 1; i + 1 < starts.size(); ++i) {
        const wchar_t before = f.field.getText()[static_cast<size_t>(starts[i] - 1)];
        EXPECT_EQ(before, L' ') << "line " << i << " starts after a space";
    }

    // Narrower than any character: one character a line, and it ends.
    f.field.setBounds(0, 0, 3, kLine * 4);
    f.h.frame();
    f.field.setText(L"mm\nm");
    // "mm" is split although it has no space, so each line takes at least one character. The
    // second line runs from 1 to 3 and includes its line break, which is why its visible end is 2.
    EXPECT_EQ(f.field.lineStarts(), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(f.field.lineVisibleEnd(1), 2);
}

// Heights that are no multiple of the line height: the lines drawn stop at
// the last line bitmap.
TEST(TextLayer, FieldsOfOddHeightsDrawOnlyTheirLineBitmaps)
{
    // A multi-line field has bitmaps for whole lines only: 55 / 16 gives 3, 31 / 16 gives 1 and 10
    // / 16 gives none. A single-line field has one whatever its height.
    const struct {
        bool multiline;
        float height;
        size_t bitmaps;
    } cases[] = {{true, kLine * 3 + 7, 3}, {true, kLine * 2 - 1, 1}, {false, 40, 1}, {true, 10, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Field f(120, c.height, c.multiline);
        // More text than the multi-line cases have room for, so the limit comes from the height
        // and not from the number of lines.
        f.field.setText(L"one two three four five six seven eight nine ten");
        EXPECT_EQ(f.field.lineBitmapCount(), c.bitmaps);
        f.h.window.clearCalls();
        f.h.window.requestRedraw();
        f.h.frame();
        EXPECT_EQ(f.h.window.callsOf(DrawCall::drawWholeBitmap).size(), c.bitmaps);
    }
}

TEST(TextLayer, SelectionAndCaretAreDrawnWhereTheTextIs)
{
    Field f(200, kLine * 3, true);
    // An editable field shows its selection only with the focus.
    f.field.setOption(TextLayer::Editable, false);
    f.field.setText(L"mm\nmmm");
    f.field.setSelection(1, 5); // "m\nmm"
    f.h.window.clearCalls();
    f.h.window.requestRedraw();
    f.h.frame();
    std::vector<DrawCall> quads = f.h.window.callsOf(DrawCall::drawQuad);
    ASSERT_EQ(quads.size(), 2u) << "not editing without the focus: no caret";
    Rect first = test::rectOfQuad(quads[0].quad);
    Rect second = test::rectOfQuad(quads[1].quad);
    EXPECT_EQ(first.x, 12.0f);
    EXPECT_EQ(first.width, 12.0f) << "the line break is not highlighted";
    EXPECT_EQ(second.y, kLine);
    EXPECT_EQ(second.width, 24.0f);
    EXPECT_FLOAT_EQ(quads[0].color[3], 0.4f);

    f.field.setOption(TextLayer::Editable, true);
    f.focus();
    f.field.moveCaret(5, false);
    f.h.window.clearCalls();
    f.h.frame();
    quads = f.h.window.callsOf(DrawCall::drawQuad);
    ASSERT_EQ(quads.size(), 1u) << "the caret alone";
    const Rect caret = test::rectOfQuad(quads[0].quad);
    EXPECT_EQ(caret.x, 24.0f);
    EXPECT_EQ(caret.y, kLine);
    EXPECT_EQ(caret.width, 1.0f);
    f.h.frame(0.5);
    f.h.window.clearCalls();
    // The half second has passed in the frame before; this one draws that same moment again for a
    // clean list of calls.
    f.h.frame(0.0);
    EXPECT_NEAR(f.h.window.callsOf(DrawCall::drawQuad)[0].color[3], 0.5f, 0.02f) << "the blink fades";
}

TEST(TextLayer, AMultiLineFieldInAScrollLayerKeepsItsCaretVisible)
{
    WidgetHarness h;
    ScrollLayer scroller;
    // The window shows three lines of a field that is ten lines high, so the caret can leave the
    // view while the field still has room.
    scroller.setBounds(0, 0, 200, kLine * 3);
    TextLayer field(14);
    field.setFont(14, true);
    field.setMultiline(true);
    field.setBounds(0, 0, 187, kLine * 10);
    scroller.setContentLayer(&field);
    h.root.addChild(&scroller);
    h.frame();
    field.setFocused(true);
    h.type(L"a");
    for (int i = 0; i < 6; ++i)
        h.key(keyEnter);
    EXPECT_EQ(field.caretLine(), 6);
    EXPECT_EQ(field.bounds.y, 4 * kLine) << "the caret line is the last whole line";
    EXPECT_EQ(scroller.targetOffset(), 4 * kLine);
    h.key(keyHome);
    EXPECT_EQ(field.bounds.y, 0.0f);
    // The field is destroyed before the scroller that refers to it, so it is taken out first.
    scroller.setContentLayer(nullptr);
}

TEST(TextLayer, ClipboardFailuresAnswerFalseAndKeepTheText)
{
    Field f;
    f.field.setText(L"keep me");
    f.focus();
    f.field.selectAll();
    setClipboardText(L"x");
    setClipboardText(L""); // empties it
    // The text is still selected here: a paste that finds nothing must not delete the selection it
    // would have replaced.
    EXPECT_FALSE(f.field.paste());
    f.field.setSelection(0, 0);
    EXPECT_FALSE(f.field.copySelection()) << "no selection";
    EXPECT_FALSE(f.field.cutSelection());
    EXPECT_EQ(f.field.getText(), L"keep me");

    // Held by another thread: the clipboard cannot be opened.
    ASSERT_TRUE(setClipboardText(L"held"));
    {
        // Keeps the clipboard held until the end of this block.
        test::ClipboardHolder busy;
        f.field.selectAll();
        EXPECT_FALSE(f.field.copySelection());
        // A cut may delete only after its copy has succeeded; otherwise the text would be lost
        // from both places.
        EXPECT_FALSE(f.field.cutSelection());
        EXPECT_FALSE(f.field.paste());
    }
    EXPECT_EQ(f.field.getText(), L"keep me");
    // The failed calls leave the selection as it was, too.
    EXPECT_EQ(f.field.selectionRange(), std::make_pair(0, 7));
}

// Random edits, moves, selections and pastes against a plain string.
TEST(TextLayer, RandomEditsMatchAPlainStringModel)
{
    for (bool multiline : {false, true}) {
        SCOPED_TRACE(multiline);
        Field f(130, kLine * 6, multiline);
        f.focus();
        // The plain text the field should hold. It is edited beside the field and compared after
        // the operations, so a gap in the wrong place shows up at the step that caused it.
        std::wstring model;
        // A fixed seed, with the remainder taken in pick instead of a library distribution,
        // repeats the same steps, so a reported step number can be reached again.
        std::mt19937 random(20261215);
        // Where wchar_t has 16 bits, the last symbol before the full stop takes two units, and a
        // pick can take one half alone. The field has to count units as the string does.
        const std::wstring alphabet = L"ab cd\n\u00e9\U0001F600.,";
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Erases the range between anchor and caret, in whichever order they are, and returns the
        // place where an insertion goes. Without a selection that is the caret and the model is
        // unchanged.
        auto removeSelection = [&](int a, int c) {
            if (a == c)
                return c;
            const int from = std::min(a, c);
            model.erase(static_cast<size_t>(from), static_cast<size_t>(std::abs(a - c)));
            return from;
        };
        for (int step = 0; step < 3000; ++step) {
            // Read before the key is sent, because the field moves both while the model still has
            // to apply the same edit from the old positions.
            const int a = f.field.anchor();
            const int c = f.field.caret();
            const int length = static_cast<int>(model.size());
            // Twelve equal chances, four of them for typing, so the text tends to grow against the
            // deletions.
            const int op = pick(12);
            if (op <= 3) {
                const wchar_t ch = alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
                if (ch == L'\n') {
                    f.h.key(keyEnter);
                    // Enter passes through a single-line field, so the text and selection stay and
                    // the model must not change either.
                    if (!multiline)
                        continue;
                } else {
                    f.h.type(std::wstring(1, ch));
                }
                const int at = removeSelection(a, c);
                model.insert(static_cast<size_t>(at), 1, ch);
                EXPECT_EQ(f.field.caret(), at + 1);
            } else if (op == 4) {
                f.h.key(keyBackspace);
                if (length > 0) {
                    if (a != c)
                        removeSelection(a, c);
                    else if (c > 0)
                        model.erase(static_cast<size_t>(c - 1), 1);
                }
            } else if (op == 5) {
                f.h.key(keyDelete);
                if (a != c)
                    removeSelection(a, c);
                else if (c < length)
                    model.erase(static_cast<size_t>(c), 1);
            } else if (op == 6) {
                std::wstring text;
                // The length is picked once, from 1 to 40, so some pastes are longer than the gap
                // of 32 and make it grow.
                for (int i = pick(40) + 1; i > 0; --i)
                    text += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
                ASSERT_TRUE(setClipboardText(text));
                f.h.key(keyPaste);
                const int at = removeSelection(a, c);
                // Pasted line breaks go in unchanged, even in a single-line field where the Enter
                // key has no effect.
                model.insert(static_cast<size_t>(at), text);
                EXPECT_EQ(f.field.caret(), at + static_cast<int>(text.size()));
            } else if (op == 7) {
                f.h.key(keyCut);
                // With nothing selected the cut leaves text and clipboard alone, so there is
                // nothing to compare.
                if (a != c) {
                    std::wstring cut;
                    ASSERT_TRUE(getClipboardText(cut));
                    EXPECT_EQ(cut, model.substr(static_cast<size_t>(std::min(a, c)),
                                                static_cast<size_t>(std::abs(a - c))));
                    removeSelection(a, c);
                }
            } else if (op == 8) {
                // Both ends run from -1 to length + 1, one beyond the text on either side, so the
                // field has to limit them itself.
                f.field.setSelection(pick(length + 3) - 1, pick(length + 3) - 1);
            } else if (op == 9) {
                const uint32_t keys[] = {keyLeft, keyRight, keyUp,      keyDown,     keyHome,
                                         keyEnd,  keyWordLeft, keyWordRight, keySelectAll};
                // Moves alone do not touch the model; their results are tested by the next edit,
                // which starts from the new anchor and caret.
                f.h.key(keys[pick(9)], pick(2) ? modifierShift : 0);
            } else if (op == 10) {
                // The field is 130 by 96, so the points reach a little past its right and lower
                // edges.
                const Vec2 p = f.pixelOf(static_cast<float>(pick(140)), static_cast<float>(pick(100)));
                f.h.click(p.x, p.y, 1, pick(3) == 0 ? modifierShift : 0);
            } else {
                f.h.frame(0.02);
            }
            ASSERT_EQ(f.field.getText(), model) << "step " << step << " op " << op;
            const std::vector<int>& starts = f.field.lineStarts();
            // Even an empty text has two entries, the start of its one line and the end.
            ASSERT_GE(starts.size(), 2u);
            ASSERT_EQ(starts.front(), 0);
            ASSERT_EQ(starts.back(), static_cast<int>(model.size()));
            for (size_t i = 1; i < starts.size(); ++i)
                ASSERT_LE(starts[i - 1], starts[i]) << "step " << step;
            // The next step uses the caret as an index into the model, so it must lie within the
            // text.
            ASSERT_LE(f.field.caret(), static_cast<int>(model.size()));
        }
        // Draws what the random edits have left behind, once per mode.
        f.h.window.requestRedraw();
        f.h.frame();
    }
}
