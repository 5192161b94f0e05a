// test-labels: msg-account-ui
// The password field with synthetic keys and characters: the typed text is
// kept apart and the field holds one mask per character.
#include "ui/msg/PasswordTextLayer.h"

#include "core/utils/PlatformServices.h"
#include "render/LayerEvent.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

// Holds a focused password field in a widget harness, so that keys and characters sent to the
// harness reach it. Every test compares two texts: the real one from getText and the shown one,
// which must be as long and consist of mask characters alone. The first test runs a table of
// edits, each on a new field; the second looks at what the clipboard gets.
struct PasswordField {
    PasswordField()
    {
        field.setFont(13, true);
        field.position = Vec3(10, 10, 0);
        field.setBounds(0, 0, 200, 15);
        h.root.addChild(&field);
        field.setFocused(true);
        h.frame();
    }
    // The body of a destructor runs before the members are destroyed, so the field leaves the
    // harness's root while both still exist.
    ~PasswordField() { field.removeFromParent(); }

    // Must stay before the field: members are destroyed in reverse order, and the harness has to
    // outlast it.
    WidgetHarness h;
    PasswordTextLayer field{13};
};

std::wstring masks(size_t count)
{
    return std::wstring(count, PasswordTextLayer::kMaskCharacter);
}

} // namespace

TEST(PasswordTextLayer, EditsKeepTheHiddenTextAndTheMasksInStep)
{
    // Each case says which edits to run and what real text should remain; the masks expected
    // follow from that text's length.
    struct Case {
        const char* what;
        std::function<void(PasswordField&)> run;
        std::wstring hidden;
    } cases[] = {
        {"Delete at the start removes the first character",
         [](PasswordField& f) {
             f.h.type(L"ab");
             f.h.key(keyHome);
             f.h.key(keyDelete);
         },
         L"b"},
        {"typing over the whole selection leaves that character",
         [](PasswordField& f) {
             f.h.type(L"secret");
             f.field.selectAll();
             f.h.type(L"x");
         },
         L"x"},
        {"Backspace removes the character before the caret",
         [](PasswordField& f) {
             // The caret ends between b and c, so Backspace takes the b.
             f.h.type(L"abc");
             f.h.key(keyLeft);
             f.h.key(keyBackspace);
         },
         L"ac"},
        {"Backspace at the start changes nothing",
         [](PasswordField& f) {
             f.h.type(L"ab");
             f.h.key(keyHome);
             f.h.key(keyBackspace);
         },
         L"ab"},
        {"pasted text goes in at the caret, over a selection",
         [](PasswordField& f) {
             f.h.type(L"abcd");
             // Selects the characters from 1 up to 3, the "bc" of "abcd", which the three pasted
             // ones replace.
             f.field.setSelection(1, 3);
             // A failing ASSERT leaves only this lambda, so the comparisons in the loop still run
             // for the case.
             ASSERT_TRUE(setClipboardText(L"XYZ"));
             ASSERT_TRUE(f.field.paste());
         },
         L"aXYZd"},
        {"setText replaces everything",
         [](PasswordField& f) {
             f.h.type(L"old");
             // The accented letter is a single wide character and so gets a single mask, three in
             // all.
             f.field.setText(L"n\u00e9w");
         },
         L"n\u00e9w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new field for each case, so no text, caret or selection carries over.
        PasswordField f;
        c.run(f);
        EXPECT_EQ(c.hidden, f.field.getText());
        EXPECT_EQ(masks(c.hidden.size()), f.field.shownTextForTesting());
    }
}

TEST(PasswordTextLayer, CopyingTakesMasksOnly)
{
    PasswordField f;
    f.h.type(L"hunter2");
    f.field.selectAll();
    ASSERT_TRUE(f.field.copySelection());
    std::wstring copied;
    ASSERT_TRUE(getClipboardText(copied));
    // Seven characters were typed, so seven masks reach the clipboard and none of the text does.
    EXPECT_EQ(masks(7), copied);
    // Cutting must remove the selection from both texts; if only one were shortened, later edits
    // would hit the wrong characters.
    ASSERT_TRUE(f.field.cutSelection());
    EXPECT_EQ(L"", f.field.getText());
    EXPECT_EQ(L"", f.field.shownTextForTesting());
}
