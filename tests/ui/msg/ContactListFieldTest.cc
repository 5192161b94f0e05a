// test-labels: msg-mail-ui
// The recipients field in a headless window with typed characters and keys:
// chips from typed addresses, Backspace, focus loss, deferred removal and
// the line flow.
#include "ui/msg/ContactListField.h"

#include "render/LayerEvent.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

// Drives the recipients field through a headless window and reads the result back as chip labels
// and pending text. FieldBed puts the field and a second text layer under the harness's root and
// gives the field's text layer the focus, so characters sent by the harness land there. The second
// layer exists to take that focus away. Chip removal by the cross goes through the harness's
// queue, and positions and heights are read after a frame.
struct FieldBed {
    FieldBed()
    {
        field.setFrame(10, 10, 300, 30);
        h.root.addChild(&field);
        h.root.addChild(&other);
        field.textField().setFocused(true);
        h.frame();
    }
    ~FieldBed()
    {
        // Members are destroyed in reverse order, so both layers go before the harness; they leave
        // its root first, while all three still exist.
        other.removeFromParent();
        field.removeFromParent();
    }

    std::vector<std::wstring> labels() const
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < field.cellCount(); ++i)
            out.push_back(field.cellAt(i)->text());
        return out;
    }

    WidgetHarness h;
    ContactListField field;
    TextLayer other{13};
};

typedef std::vector<std::wstring> Labels;

} // namespace

TEST(ContactListField, TypedTextBecomesChipsOnlyForAddresses)
{
    FieldBed b;
    // The comma ends the address, and the chip keeps it in lower case without the comma.
    b.h.type(L"Ann@Example.com,");
    EXPECT_EQ(Labels{L"ann@example.com"}, b.labels());
    EXPECT_EQ(L"", b.field.textField().getText());
    // A typed address belongs to no contact: the chip's id is 0 and the address sits in its route.
    EXPECT_EQ(0, b.field.cellAt(0)->contactId().value());
    EXPECT_EQ(L"ann@example.com", b.field.cellAt(0)->route().address());

    // The space ends "hello", which is dropped; "there" has no separator after it yet and stays as
    // pending text.
    b.h.type(L"hello there");
    EXPECT_EQ(Labels{L"ann@example.com"}, b.labels()) << "a word that is not an address vanishes";
    EXPECT_EQ(L"there", b.field.textField().getText());
    b.field.textField().setText(L"bob@example.org");
    b.h.key(keyEnter);
    b.field.textField().setText(L"cy@example.net");
    b.h.type(L";");
    EXPECT_EQ((Labels{L"ann@example.com", L"bob@example.org", L"cy@example.net"}), b.labels());
    b.h.key(keyEnter);
    EXPECT_EQ(3u, b.field.cellCount()) << "Enter with nothing typed adds nothing";
}

TEST(ContactListField, BackspaceOnTheEmptyFieldTurnsTheLastChipIntoText)
{
    FieldBed b;
    b.h.type(L"a@x.org b@x.org ");
    ASSERT_EQ(2u, b.field.cellCount());
    // With the text empty, Backspace takes the last chip and puts its whole address back; no
    // character is lost until the next press.
    b.h.key(keyBackspace);
    EXPECT_EQ(Labels{L"a@x.org"}, b.labels());
    EXPECT_EQ(L"b@x.org", b.field.textField().getText());
    b.h.key(keyBackspace);
    EXPECT_EQ(L"b@x.or", b.field.textField().getText()) << "then Backspace deletes characters";
    EXPECT_EQ(1u, b.field.cellCount());
}

TEST(ContactListField, LosingTheFocusCommitsThePendingText)
{
    FieldBed b;
    b.h.type(L"d@x.org");
    EXPECT_EQ(0u, b.field.cellCount());
    b.other.setFocused(true);
    EXPECT_EQ(Labels{L"d@x.org"}, b.labels());
    EXPECT_EQ(L"", b.field.textField().getText());
}

TEST(ContactListField, TheCrossRemovesExactlyItsChipAfterTheClick)
{
    FieldBed b;
    b.h.type(L"a@x.org b@x.org c@x.org ");
    b.h.frame();
    ContactListFieldCell* middle = b.field.cellAt(1);
    // A point inside the cross in the button's own coordinates, converted to the window's and then
    // to the pixels that click() takes.
    const Vec2 world = middle->removeButton().localToWindow(13, 12);
    const Vec2 at = b.h.window.worldToPixels(world.x, world.y);
    b.h.click(at.x, at.y);
    EXPECT_EQ(3u, b.field.cellCount()) << "not while the click runs";
    // The removal waits in the queue, so the chip and its button outlive the click they are
    // handling.
    b.h.queue.runUntilIdle();
    EXPECT_EQ((Labels{L"a@x.org", L"c@x.org"}), b.labels());
}

TEST(ContactListField, ChipsWrapOntoLinesOf23AndTheFieldGrows)
{
    FieldBed b;
    b.h.frame();
    const float oneLine = b.field.bounds.height;
    // Empty, the field is one line of 23 plus 9 of margin, 32 in all, in place of the 30 set by
    // the bed.
    EXPECT_EQ(5.0f + 23.0f + 4.0f, oneLine);
    std::vector<float> rows;
    for (int i = 0; i < 8; ++i) {
        b.field.addAddress(L"person" + std::to_wstring(i) + L"@example.com");
        b.h.frame();
    }
    for (size_t i = 0; i < b.field.cellCount(); ++i) {
        const Rect frame = b.field.cellAt(i)->frame();
        EXPECT_LE(frame.x + frame.width, 280.0f);
        // Chips run in line order, so a y different from the last one noted starts a new line.
        if (rows.empty() || rows.back() != frame.y)
            rows.push_back(frame.y);
    }
    ASSERT_GE(rows.size(), 3u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(23.0f, rows[i] - rows[i - 1]);
    EXPECT_EQ(0.0f, std::fmod(b.field.bounds.height - oneLine, 23.0f));
    // A lower bound: three lines of chips need at least 32 + 46 = 78, and the field may be taller
    // by whole lines.
    EXPECT_GE(b.field.bounds.height, oneLine + 23.0f * static_cast<float>(rows.size() - 1));
    EXPECT_EQ(300.0f, b.field.bounds.width);
}

TEST(ContactListField, ThePlaceholderShowsOnlyWhenEmpty)
{
    FieldBed b;
    EXPECT_TRUE(b.field.showsPlaceholder());
    EXPECT_TRUE(b.field.placeholderBitmap());
    b.h.type(L"x");
    EXPECT_FALSE(b.field.showsPlaceholder());
    b.h.key(keyBackspace);
    EXPECT_TRUE(b.field.showsPlaceholder());
    b.field.addAddress(L"e@x.org");
    EXPECT_FALSE(b.field.showsPlaceholder());
}
