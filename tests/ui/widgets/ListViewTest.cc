// test-labels: widgets-lists
// The list view with a recording delegate: reloads that keep, add and drop
// keys, the anchor and the two pins, width changes, the selection highlight
// and clicks, driven frame by frame in a recording window.
#include "ui/widgets/ListView.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

typedef std::vector<uint64_t> Keys;
typedef std::vector<std::string> Log;

std::string numbered(const char* what, uint64_t key)
{
    return std::string(what) + " " + std::to_string(key);
}

// Copies the keys and ends with 0, which the list takes as the end of the rows; 0 is therefore no
// valid key.
class KeyList : public ListView::Iterator {
public:
    explicit KeyList(const Keys& keys) : keys_(keys) {}
    uint64_t next() override { return next_ < keys_.size() ? keys_[next_++] : 0; }

private:
    Keys keys_;
    size_t next_ = 0;
};

// Keys 1, 2, ..., count.
Keys firstKeys(uint64_t count)
{
    Keys keys;
    // Counting starts at 1 because a key of 0 would end the reload at once.
    for (uint64_t k = 1; k <= count; ++k)
        keys.push_back(k);
    return keys;
}

Keys concat(const Keys& a, const Keys& b)
{
    Keys keys = a;
    keys.insert(keys.end(), b.begin(), b.end());
    return keys;
}

// The log belongs to the delegate, so the delegate must outlive the cells.
class RecordingCell : public ListViewCell {
public:
    RecordingCell(Log* log, uint64_t key) : log_(log), key_(key) {}
    ~RecordingCell() override { log_->push_back(numbered("destroy", key_)); }
    void setSelected(bool selected) override
    {
        // Being deselected leaves no line, so the logs show only which cell is told it is
        // selected.
        if (selected)
            log_->push_back(numbered("selected", key_));
    }

private:
    Log* log_;
    uint64_t key_;
};

// All calls go into one log, so the tests can check their order across heights, cells, inserts and
// removals. All rows are 20 high, which keeps the offsets easy to work out.
class RecordingDelegate : public ListView::Delegate {
public:
    float rowHeight(ListView*, uint64_t key) override
    {
        log.push_back(numbered("height", key));
        return 20.0f;
    }
    ListViewCell* cellForRow(ListView*, uint64_t key) override
    {
        log.push_back(numbered("cell", key));
        return new RecordingCell(&log, key);
    }
    bool rowClicked(ListView*, uint64_t key) override
    {
        log.push_back(numbered("clicked", key));
        // Returning false refuses the click, and the list then does not capture the mouse.
        return takesClicks;
    }
    void rowInserted(ListView*, uint64_t key) override { log.push_back(numbered("insert", key)); }
    void rowRemoved(ListView*, uint64_t key) override { log.push_back(numbered("remove", key)); }

    Log log;
    bool takesClicks = true;
};

// A list 200 x 100 at (0, 0): five rows of 20 in view.
class ListViewTest : public ::testing::Test {
protected:
    ListViewTest()
    {
        // No delegate is set here: each test that wants one sets it, and one test runs without.
        list.setFrame(0, 0, 200, 100);
        h.root.addChild(&list);
    }
    ~ListViewTest() override { list.removeFromParent(); }

    static void reload(ListView& target, const Keys& keys)
    {
        KeyList iterator(keys);
        target.reloadData(iterator);
    }
    void reload(const Keys& keys) { reload(list, keys); }
    // Frames long enough for any scroll to arrive.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            h.frame(0.1);
    }

    WidgetHarness h;
    RecordingDelegate delegate;
    // Declared last and so destroyed first: its cells still write "destroy" lines into the
    // delegate's log as they go.
    ListView list;
};

} // namespace

// Each case loads one set of keys, scrolls if asked, loads a second set and checks the log and the
// offsets twice: right after the reload, and once the frames have made the new cells.
TEST_F(ListViewTest, ReloadsKeepWhatTheyKnowAndHoldTheViewStill)
{
    // Ten rows make 200 of content in a view of 100, so the offset runs from 0 to 100. Scrolled to
    // 40, the view shows rows 3 to 7, but row 2, which ends exactly at 40, has a cell as well.
    // That is why the logs name six cells there and only five at offset 0.
    const Keys ten = firstKeys(10);
    struct Case {
        const char* name;
        int pin;
        Keys before;
        float scrolled; // the offset before the reload; -1 leaves it
        Keys after;
        // A reload destroys the cells in view but remembers the heights, so only new keys are
        // asked for theirs. In the second case the old order is 3, 2, 1 and the new one 2, 5, 4:
        // row 2 stays known, 5 and 4 come in list order, and 1 and 3 go in ascending order.
        Log reloadLog;
        // Right after the reload: the offset and the scroll layer's target.
        float offset;
        // Differs from the offset only while a scroll is under way. With the bottom pinned and
        // twelve rows the end is 12 * 20 - 100 = 140, while the offset still stands at 100. In the
        // unpinned case with two rows added above, offset and target both jump from 40 to 80, so
        // nothing moves on the screen.
        float target;
        // The next frames, which let the scroll arrive.
        Log frameLog;
        float settledOffset;
    } cases[] = {
        {"the same keys ask no heights and make their cells anew", ListView::PinNone, ten, 40, ten,
         {"destroy 2", "destroy 3", "destroy 4", "destroy 5", "destroy 6", "destroy 7"}, 40, 40,
         {"cell 2", "cell 3", "cell 4", "cell 5", "cell 6", "cell 7"}, 40},
        {"new keys are announced before their heights, vanished ones after their cells in ascending "
         "order",
         ListView::PinNone, {3, 2, 1}, -1, {2, 5, 4},
         {"destroy 2", "insert 5", "height 5", "insert 4", "height 4", "destroy 1", "remove 1", "destroy 3",
          "remove 3"},
         0, 0, {"cell 2", "cell 5", "cell 4"}, 0},
        {"rows above the view leave the anchor row where it was on the screen", ListView::PinNone, ten,
         40, concat({100, 101}, ten),
         {"insert 100", "height 100", "insert 101", "height 101", "destroy 2", "destroy 3", "destroy 4",
          "destroy 5", "destroy 6", "destroy 7"},
         80, 80, {"cell 2", "cell 3", "cell 4", "cell 5", "cell 6", "cell 7"}, 80},
        {"a list pinned to its top stays at the top", ListView::PinTop, ten, 0, concat({100, 101}, ten),
         {"insert 100", "height 100", "insert 101", "height 101", "destroy 1", "destroy 2", "destroy 3",
          "destroy 4", "destroy 5"},
         0, 0, {"cell 100", "cell 101", "cell 1", "cell 2", "cell 3"}, 0},
        {"a list pinned to its bottom follows new rows to the end, animated", ListView::PinBottom, ten,
         -1, firstKeys(12),
         {"destroy 5", "destroy 6", "destroy 7", "destroy 8", "destroy 9", "destroy 10", "insert 11",
          "height 11", "insert 12", "height 12"},
         100, 140, {"cell 7", "cell 8", "cell 9", "cell 10", "cell 11", "cell 12"}, 140},
        {"no rows, no calls", ListView::PinNone, {}, -1, {}, {}, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListView view;
        view.setFrame(0, 0, 200, 100);
        h.root.addChild(&view);
        view.setDelegate(&delegate);
        // The pin is set before the first reload, so a view pinned to its bottom already stands at
        // its end, 100, without being scrolled.
        view.setPinMode(c.pin);
        reload(view, c.before);
        // Frames make the cells; without them the reload under test would have none to destroy.
        settle();
        if (c.scrolled >= 0) {
            view.scrollLayer().scrollTo(c.scrolled, false);
            h.frame(0.1);
        }
        // Drops the lines of the first load, so that the log holds the reload alone.
        delegate.log.clear();
        reload(view, c.after);
        EXPECT_EQ(c.reloadLog, delegate.log);
        EXPECT_EQ(c.offset, view.scrollOffset());
        EXPECT_EQ(c.target, view.scrollLayer().targetOffset());
        delegate.log.clear();
        settle();
        EXPECT_EQ(c.frameLog, delegate.log);
        EXPECT_EQ(c.settledOffset, view.scrollOffset());
        // Rows follow each other without gaps, so row i starts at 20 * i, whether it is new or was
        // kept.
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(20.0f * i, view.rowY(c.after[i])) << c.after[i];
        // The harness root outlives the view, which ends with this round.
        view.removeFromParent();
    }
    delegate.log.clear();
}

// The bottom pin keeps the distance to the end of the content, not the offset. Scrolled to 60, the
// view of 100 ends at 160 of 200, which leaves 40 below it, and both resizes must keep those 40.
TEST_F(ListViewTest, APinnedBottomJumpsAtFirstAndKeepsTheContentBelowWhenResized)
{
    list.setDelegate(&delegate);
    list.setPinMode(ListView::PinBottom);
    reload(firstKeys(10));
    // Compared before a frame has passed: an animated scroll would still be short of its target.
    EXPECT_EQ(list.scrollOffset(), list.scrollLayer().targetOffset()) << "the first layout jumps";
    h.frame(0.1);
    EXPECT_EQ(100.0f, list.scrollOffset());

    list.scrollLayer().scrollTo(60, false); // 40 of content below the view
    h.frame(0.1);
    list.setFrame(0, 0, 200, 80);
    h.frame(0.1);
    EXPECT_EQ(80.0f, list.scrollOffset()) << "200 - 80 - 40";
    list.setFrame(0, 0, 200, 120);
    h.frame(0.1);
    EXPECT_EQ(40.0f, list.scrollOffset()) << "200 - 120 - 40";
}

TEST_F(ListViewTest, AWidthChangeAsksEveryHeightAgainOnTheNextFrame)
{
    list.setDelegate(&delegate);
    reload(firstKeys(3));
    settle();
    delegate.log.clear();
    // Only the width changes. Heights may depend on it, so all are asked again, but not inside
    // setFrame().
    list.setFrame(0, 0, 150, 100);
    EXPECT_TRUE(delegate.log.empty()) << "not before the frame";
    h.frame(0.1);
    // There is no "cell" or "destroy" line, so the cells themselves survive the change of width.
    EXPECT_EQ((Log{"height 1", "height 2", "height 3"}), delegate.log);
}

TEST_F(ListViewTest, TheSelectedRowIsHighlightedBehindItsCellAndClicksGoToTheDelegate)
{
    list.setDelegate(&delegate);
    reload(firstKeys(10));
    list.setSelectedRow(3);
    settle();
    // Scrolled to 10, the view ends at 110 and row 6, which starts at 100, comes into sight.
    list.scrollLayer().scrollTo(10, false);
    // The redraw is requested so that the next frame really draws, and the calls of earlier frames
    // are cleared so that only this frame is counted.
    h.window.requestRedraw();
    h.window.clearCalls();
    delegate.log.clear();
    h.frame(0.1);
    // Row 3 was selected before the log was cleared, so the list passes the selection to its cell
    // again.
    EXPECT_EQ((Log{"cell 6", "selected 3"}), delegate.log) << "row 6 came into view";

    // The atlas piece stretched over the row, which lies at 40 - 10.
    const BitmapSlice background = getUiPart("listview.sel.bg");
    // Taken from the content view instead of assuming the 200 of the list.
    const float width = list.contentView().bounds.width;
    int highlights = 0;
    for (const DrawCall& call : h.window.callsOf(DrawCall::drawBitmap)) {
        const Rect r = test::rectOfQuad(call.quad);
        // An atlas bitmap can serve other pieces too, so the place is compared as well: row 3 runs
        // from 40 to 60 in the content and so from 30 to 50 in the window.
        if (call.bitmap == background.bitmap.get() && r.x == 0 && r.y == 30 && r.width == width &&
            r.height == 20)
            ++highlights;
    }
    EXPECT_EQ(1, highlights);
    std::vector<float> lines;
    for (const DrawCall& call : h.window.callsOf(DrawCall::drawQuad)) {
        const Rect r = test::rectOfQuad(call.quad);
        // Picks out the separators, quads one pixel high across the full width. The exact
        // comparison below also fails if there is a third.
        if (r.height == 1.0f && r.width == width)
            lines.push_back(r.y);
    }
    EXPECT_EQ((std::vector<float>{29, 49}), lines) << "above the row and its last line";

    delegate.log.clear();
    h.click(50, 45); // content y 55: row 3
    EXPECT_EQ((Log{"clicked 3"}), delegate.log);
    delegate.takesClicks = false;
    // y = 5 is 15 in the content, inside row 1. A press is enough, as the capture is decided then
    // and not at the release.
    h.press(50, 5); // row 1
    EXPECT_EQ(nullptr, h.window.captureLayer()) << "refused clicks go on to the parents";
    h.release();
}

// Everything the list would ask a delegate needs a default: heights fall back to 20, no cells are
// made and presses are not taken.
TEST_F(ListViewTest, AListWithoutADelegateHasRowsOfTwentyAndNoCells)
{
    reload({7, 8, 9});
    settle();
    EXPECT_EQ(40.0f, list.rowY(9));
    EXPECT_EQ(20.0f, list.rowHeightOf(9));
    EXPECT_EQ(nullptr, list.cellForKey(7));
    // The end is one past the last visible row: three rows give 3.
    EXPECT_EQ(3, list.visibleEnd());
    h.press(50, 5);
    EXPECT_EQ(nullptr, h.window.captureLayer());
    h.release();
    // A selected row without a cell or a delegate still has to get through a drawn frame; there is
    // no result to compare.
    list.setSelectedRow(8);
    h.window.requestRedraw();
    h.frame(0.1);
}
