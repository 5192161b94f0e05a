// test-labels: msg-mail-ui threads
// The compose field in a headless window: the text grows to five lines and
// scrolls, the attachments grow to three rows and scroll to a new item.
#include "ui/msg/MessageComposeField.h"

#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "ui/widgets/ContentGridCell.h"

#include "support/MailUiTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tesvara;

namespace {

// Puts one compose field, 320 wide and focused, on the fixture's root layer, then types or adds
// items and reads the sizes after the layout has run in a few frames. The field's height is made
// up of the text's visible height, the grid's visible height and a fixed 15. Both parts stop
// growing at a limit and scroll from there on. The expected heights are built from the font's line
// height, measured once in the set-up, and so hold for whatever font is loaded.
class MessageComposeFieldTest : public test::MailUiTest {
protected:
    void SetUp() override
    {
        MailUiTest::SetUp();
        field.setFrame(10, 10, 320, 100);
        root.addChild(&field);
        field.textField().setFocused(true);
        frames(2);
        // The fraction is dropped because the field counts in whole line heights; the exact
        // comparisons below rely on it.
        lineHeight = std::trunc(field.textField().font()->lineHeight());
    }
    void TearDown() override
    {
        // Its bitmaps go back through the queue that the fixture drains.
        made.reset();
        MailUiTest::TearDown();
    }

    std::unique_ptr<MessageComposeField> made{new MessageComposeField};
    // A shorthand for the owned field. It must be declared after the pointer it is bound to, and
    // it dangles once the teardown has reset that pointer.
    MessageComposeField& field = *made;
    float lineHeight = 0.0f;
};

} // namespace

TEST_F(MessageComposeFieldTest, TheTextKeepsFiveLinesVisibleAndScrollsToTheCaret)
{
    EXPECT_EQ(lineHeight, field.textHeight()) << "one line when empty";
    EXPECT_EQ(55.0f, field.gridHeight()) << "one cell when empty";
    EXPECT_EQ(55.0f + lineHeight + 15.0f, field.bounds.height);
    EXPECT_TRUE(field.showsPlaceholder());
    EXPECT_TRUE(field.placeholderBitmap());

    type(L"1");
    EXPECT_FALSE(field.showsPlaceholder());
    // Together with the first, this makes six lines, one more than the field shows.
    for (int line = 2; line <= 6; ++line) {
        key(keyEnter);
        type(std::to_wstring(line));
    }
    frames();
    EXPECT_EQ(5.0f * lineHeight, field.textHeight());
    EXPECT_EQ(5.0f * lineHeight, field.textScroll().frame().height);
    EXPECT_EQ(6.0f * lineHeight, field.textField().bounds.height);
    // Six lines less the five visible ones leave an offset of one line.
    EXPECT_EQ(lineHeight, field.textField().bounds.y) << "scrolled to the caret on the sixth line";
    EXPECT_EQ(field.gridHeight() + 5.0f * lineHeight + 15.0f, field.bounds.height);
    EXPECT_EQ(5.0f * lineHeight + 10.0f, field.gridScroll().frame().y);

    field.clear();
    frames();
    EXPECT_EQ(lineHeight, field.textHeight());
    EXPECT_TRUE(field.showsPlaceholder());
}

TEST_F(MessageComposeFieldTest, AFourthRowOfItemsKeeps195AndScrollsToTheNewItem)
{
    // 320 wide: four cells of 67 to a row, also beside the scroll bar.
    for (int i = 0; i < 12; ++i)
        field.addContent(item());
    frames();
    // Three full rows of four cells, the most that fits without scrolling.
    ASSERT_EQ(12u, field.grid().cellCount());
    EXPECT_EQ(195.0f, field.gridHeight()) << "three rows of 65 fill it";
    EXPECT_EQ(195.0f, field.grid().bounds.height);
    EXPECT_EQ(0.0f, field.gridScroll().targetOffset());

    // The thirteenth item starts a fourth row, so the grid outgrows its visible 195 and has to
    // scroll.
    field.addContent(item(L"new"));
    // The scroll is animated, so many frames are drawn before the final position is compared.
    frames(300);
    ASSERT_EQ(13u, field.contentItems().size());
    EXPECT_EQ(L"new", field.contentItems().back()->getString(L"title"));
    EXPECT_EQ(195.0f, field.gridHeight());
    EXPECT_EQ(195.0f, field.gridScroll().frame().height);
    const float end = field.grid().bounds.height - 195.0f;
    EXPECT_GT(end, 0.0f);
    EXPECT_EQ(end, field.gridScroll().targetOffset());
    EXPECT_EQ(end, field.grid().bounds.y) << "the slide has ended at the grid's end";
    // Cells count from zero, so 12 is the thirteenth and newest.
    const Rect last = field.grid().cellAt(12)->frame();
    EXPECT_GE(last.y, end);
    EXPECT_LE(last.y + last.height, end + 195.0f) << "the new item is in view";

    field.clear();
    frames();
    EXPECT_EQ(0u, field.grid().cellCount());
    EXPECT_EQ(55.0f, field.gridHeight());
}
