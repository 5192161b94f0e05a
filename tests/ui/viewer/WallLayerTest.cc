// test-labels: viewer-wall
#include "ui/viewer/WallLayer.h"

#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "support/WallTesting.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/DragPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tesvara;
using namespace tesvara::test;

namespace {

class WallLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Stats::instance()->resetAfterReport();
        StatsStream::instance()->recordCallsForTesting(true);
    }

    int actions(int method) { return static_cast<int>(Stats::instance()->wallActionsByMethod(method)); }
    // Counted views of every slide type.
    static int total(uint32_t (Stats::*views)(int, int, int) const)
    {
        int sum = 0;
        for (int r = 0; r < Stats::RoleTypes; ++r)
            for (int t = 0; t < Stats::ContentTypes; ++t)
                for (int s = 0; s < Stats::ContentSources; ++s)
                    sum += static_cast<int>((Stats::instance()->*views)(r, t, s));
        return sum;
    }
    int countOf(const std::wstring& prefix)
    {
        const std::vector<std::wstring>& events = StatsStream::instance()->callsForTesting();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const std::wstring& event) {
            return event.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    ManualThreadQueue queue;
    WallHarness h{queue};
};

} // namespace

TEST_F(WallLayerTest, LayoutAt1024By768)
{
    h.setItems(30);
    h.frame();
    WallLayer& wall = h.wall;
    EXPECT_EQ(3, wall.rows());
    EXPECT_FLOAT_EQ(512.0f, wall.pixelsPerUnit());
    EXPECT_FLOAT_EQ(1024.0f, wall.viewWidth());
    EXPECT_FLOAT_EQ(384.0f, wall.wallHeight());
    // Cells 131 x 98, columns 161 and rows 128 apart, filled column by column.
    struct Case {
        int index;
        float x, y;
        bool lastRow;
    } cases[] = {{0, 65, 49, false}, {1, 65, 177, false}, {2, 65, 305, true}, {4, 226, 177, false},
                 {29, 65 + 9 * 161, 305, true}};
    for (const Case& c : cases) {
        WallCell* cell = wall.cells()[c.index];
        EXPECT_FLOAT_EQ(c.x, cell->layoutRect().x) << c.index;
        EXPECT_FLOAT_EQ(c.y, cell->layoutRect().y) << c.index;
        EXPECT_FLOAT_EQ(131.0f, cell->layoutRect().width) << c.index;
        EXPECT_FLOAT_EQ(98.0f, cell->layoutRect().height) << c.index;
        EXPECT_EQ(c.lastRow, cell->inLastRow()) << c.index;
    }
    EXPECT_FLOAT_EQ(10 * 161 - 30, wall.contentWidth());
    EXPECT_FLOAT_EQ(3 * 128 - 30, wall.contentHeight());
    // At rest at the lower end of the range, half the wall's height down.
    EXPECT_FLOAT_EQ(62.0f, wall.scrollX());
    EXPECT_FLOAT_EQ(192.0f, wall.scrollY());
    EXPECT_FLOAT_EQ(1.0f, wall.zoom());
}

TEST_F(WallLayerTest, TheFirstIndexPlacesTheGrid)
{
    struct Case {
        int first;
        int count;
        float originX;
        float firstY;
        int columns;
    } cases[] = {
        {7, 3, 2 * 161, 177, 2}, // second row of column 2; the part-filled column counts
        {6, 3, 2 * 161, 49, 1},
        {0, 4, 0, 49, 2},
    };
    for (const Case& c : cases) {
        h.setItems(c.count, {}, c.first);
        h.frame();
        EXPECT_EQ(c.first, h.wall.firstIndex());
        EXPECT_FLOAT_EQ(c.originX, h.wall.originX()) << c.first;
        EXPECT_FLOAT_EQ(c.originX + 65, h.wall.cells()[0]->layoutRect().x) << c.first;
        EXPECT_FLOAT_EQ(c.firstY, h.wall.cells()[0]->layoutRect().y) << c.first;
        EXPECT_FLOAT_EQ(c.columns * 161 - 30, h.wall.contentWidth()) << c.first;
    }
}

TEST_F(WallLayerTest, SoftAndHardScrollLimits)
{
    h.setItems(30);
    h.frame();
    WallLayer& wall = h.wall;
    // lower = 1024 / 2 - 450 = 62; upper = lower + 900 - 1024 + 1580.
    const float lower = 62.0f;
    const float upper = lower + 900.0f - 1024.0f + 1580.0f;
    EXPECT_FLOAT_EQ(lower, wall.scrollLimit(lower - 100.0f, false));
    EXPECT_FLOAT_EQ(upper, wall.scrollLimit(upper + 100.0f, false));
    EXPECT_FLOAT_EQ(500.0f, wall.scrollLimit(500.0f, true));
    EXPECT_NEAR(lower - 8.0f, wall.scrollLimit(lower - 16.0f, true), 1e-3);
    EXPECT_NEAR(upper + 27.0f, wall.scrollLimit(upper + 81.0f, true), 1e-3);

    // Dragging past the last column pulls with resistance while the button
    // is held and springs back to the end on release.
    wall.targetScrollXForTesting() = wall.scrollXForTesting() = upper;
    const Vec2 start = h.windowPointOf(upper - 300.0f, -20.0f); // empty space above the grid
    h.window.mouseMove(start.x, start.y, 0);
    h.window.mouseButton(0, true, 1, 0);
    EXPECT_EQ(1, actions(2));
    h.window.mouseMove(start.x - 0.05f, start.y, 0); // 25.6 pixels left: 140.8 of scroll
    EXPECT_NEAR(upper + std::pow(140.8f, 0.75f), wall.targetScrollX(), 1e-2);
    h.window.mouseButton(0, false, 1, 0);
    EXPECT_FLOAT_EQ(upper, wall.targetScrollX());
    EXPECT_EQ(1, actions(1));
}

TEST_F(WallLayerTest, KeysMoveTheSelectionWithoutWrapping)
{
    h.setItems(30);
    h.frame();
    h.select(4);
    h.frame();
    struct Step {
        uint32_t key;
        int selected;
        int action;
    } steps[] = {
        {keyDown, 5, 6},  {keyUp, 4, 7},   {keyRight, 7, 9}, {keyLeft, 4, 8},
        {keyLeft, 1, 8},  {keyLeft, 1, 8}, // nothing left of the first column
        {keyUp, 0, 7},    {keyUp, 0, 7},   // nor before the first cell
    };
    for (const Step& step : steps) {
        const int before = actions(step.action);
        h.key(step.key);
        h.frame();
        EXPECT_EQ(step.selected, h.selectedIndex()) << std::hex << step.key;
        EXPECT_EQ(before + 1, actions(step.action)) << std::hex << step.key;
        EXPECT_EQ(h.wall.cells()[step.selected], h.wall.focusedCell());
    }
    h.select(29);
    h.frame();
    h.key(keyDown);
    EXPECT_EQ(29, h.selectedIndex());
    h.key(keyRight);
    EXPECT_EQ(29, h.selectedIndex());
}

TEST_F(WallLayerTest, WithoutASelectionTheKeysPickTheMiddleOfTheView)
{
    h.setItems(30);
    h.frames(2);
    EXPECT_EQ(0, h.wall.visibleFirst());
    // The view shows columns 0 to 3: the first visible index is the first
    // index, so the first cell is taken.
    h.key(keyDown);
    h.frame();
    EXPECT_EQ(0, h.selectedIndex());

    UIController::instance()->clearSelection();
    h.frame();
    h.wall.targetScrollXForTesting() = h.wall.scrollXForTesting() = 62.0f + 5 * 161.0f;
    h.frames(2);
    // Columns 2 to 8 reach into the view: cells 6 to 26.
    EXPECT_EQ(6, h.wall.visibleFirst());
    EXPECT_EQ(27, h.wall.visibleEnd());
    h.key(keyEnter);
    h.frame();
    // The middle visible cell (6 + 27 - 1) / 2 = 16 is in the middle row.
    EXPECT_EQ(16, h.selectedIndex());
}

TEST_F(WallLayerTest, ControlArrowsAndTheWheelZoom)
{
    h.setItems(30);
    h.frame();
    h.key(keyUp, modifierControl);
    EXPECT_NEAR(0.78353, h.wall.targetZoom(), 1e-5);
    EXPECT_EQ(1, actions(11));
    EXPECT_EQ(-1, h.selectedIndex());
    for (int i = 0; i < 40; ++i)
        h.key(keyUp, modifierControl);
    EXPECT_FLOAT_EQ(0.3f, h.wall.targetZoom());
    for (int i = 0; i < 80; ++i)
        h.key(keyDown, modifierControl);
    EXPECT_FLOAT_EQ(5.0f, h.wall.targetZoom());
    EXPECT_EQ(80, actions(12));

    // One notch of the wheel is 5 steps, the same zoom.
    h.wall.targetZoomForTesting() = 1.0f;
    h.window.mouseMove(0.0f, -0.7f, 0);
    h.window.mouseWheel(0.0f, 5.0f, 0);
    EXPECT_NEAR(0.78353, h.wall.targetZoom(), 1e-5);
}

TEST_F(WallLayerTest, HorizontalStepsLeaveAFocusedCellOnlyAfterFifteen)
{
    h.setItems(30);
    h.frame();
    h.select(10);
    h.frames(2);
    const float focusX = h.wall.targetScrollX();
    for (int i = 0; i < 14; ++i)
        h.wall.zoomAndScroll(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(focusX, h.wall.targetScrollX());
    EXPECT_EQ(10, h.selectedIndex());
    EXPECT_EQ(0, actions(14));
    h.wall.zoomAndScroll(1.0f, 0.0f);
    h.frame();
    EXPECT_EQ(-1, h.selectedIndex());
    EXPECT_EQ(1, actions(14));
    EXPECT_FALSE(h.wall.focusedCell());
}

TEST_F(WallLayerTest, AShortDragIsAClickOnTheEmptyWall)
{
    h.setItems(30);
    h.frame();
    const Vec2 empty = h.windowPointOf(300.0f, -20.0f);
    // With a selection: the click clears it.
    h.select(4);
    h.frame();
    EXPECT_FLOAT_EQ(0.36f, h.wall.targetZoom());
    h.window.mouseMove(empty.x, empty.y, 0);
    h.window.mouseButton(0, true, 1, 0);
    h.window.mouseMove(empty.x + 4.0f / 512.0f, empty.y, 0); // 4 pixels: still a click
    h.window.mouseButton(0, false, 1, 0);
    h.frame();
    EXPECT_EQ(-1, h.selectedIndex());
    EXPECT_FLOAT_EQ(1.0f, h.wall.targetZoom());
    // Zoomed without a selection: the click resets the zoom.
    h.wall.targetZoomForTesting() = 2.0f;
    h.click(h.windowPointOf(300.0f, -20.0f));
    EXPECT_FLOAT_EQ(1.0f, h.wall.targetZoom());
    EXPECT_EQ(0, actions(1));
    EXPECT_EQ(2, actions(2));
}

TEST_F(WallLayerTest, PressingACellSelectsIt)
{
    h.setItems(30);
    h.frames(2);
    h.click(h.windowPointOf(65.0f + 161.0f, 177.0f));
    h.frame();
    EXPECT_EQ(4, h.selectedIndex());
    EXPECT_EQ(1, actions(3));
    EXPECT_EQ(0, actions(2));
}

TEST_F(WallLayerTest, ACellPressedAndMovedPastNinePixelsIsDragged)
{
    h.setItems(30);
    h.frames(2);
    const Vec2 start = h.windowPointOf(65.0f + 161.0f, 177.0f);
    DragPane& pane = *UIController::instance()->dragPane();
    h.window.mouseMove(start.x, start.y, 0);
    h.window.renderFrame();
    h.window.mouseButton(0, true, 1, 0);
    h.window.mouseMove(start.x - 9.0f / 512.0f, start.y, 0);
    EXPECT_FALSE(pane.dragInfo()) << "9 pixels: no drag";
    h.window.mouseMove(start.x + 10.0f / 512.0f, start.y, 0);
    ASSERT_TRUE(pane.dragInfo());
    EXPECT_EQ((*pane.dragInfo()->find<UIController::ItemPtr>(DragInfo::contentItemType))->getString(L"id"), L"item4");
    pane.endDrag();
    h.window.mouseButton(0, false, 1, 0);
    h.frame();
}

TEST_F(WallLayerTest, DoubleClickOnAFeedItemReplacesTheFeed)
{
    h.setItems(30, [](int i, ContentItem& item) {
        if (i == 4)
            item.setString(L"onClickFeedUrl", L"file:///nonexistent/next.rss");
    });
    h.frames(2);
    const Vec2 point = h.windowPointOf(65.0f + 161.0f, 177.0f);
    h.window.mouseMove(point.x, point.y, 0);
    h.window.mouseButton(0, true, 1, 0);
    h.window.mouseButton(0, false, 1, 0);
    h.window.mouseButton(0, true, 2, 0);
    h.window.mouseButton(0, false, 2, 0);
    // Replaced only once the input has been handled.
    EXPECT_EQ(h.feed, UIController::instance()->currentFeed());
    h.queue.runUntilIdle();
    ASSERT_TRUE(UIController::instance()->currentFeed());
    EXPECT_EQ(L"file:///nonexistent/next.rss", UIController::instance()->currentFeed()->url());
    EXPECT_EQ(0, actions(4));
    EXPECT_EQ(&h.content.wall, h.content.display());
}

TEST_F(WallLayerTest, PagingFollowsTheView)
{
    h.setItems(300);
    h.frames(2);
    ASSERT_FALSE(h.feed->ranges.empty());
    // Columns 0 to 3 in view: [0, 12) with 42 items on either side.
    EXPECT_EQ(-42, h.feed->ranges.back().first);
    EXPECT_EQ(54, h.feed->ranges.back().end);
    const size_t asked = h.feed->ranges.size();
    h.frames(3);
    EXPECT_EQ(asked, h.feed->ranges.size()); // the same range is not asked again

    h.wall.targetScrollXForTesting() = 62.0f + 10 * 161.0f;
    h.frame();
    // The targets lead: columns 7 to 13, cells [21, 42).
    EXPECT_EQ(21, h.wall.visibleFirst());
    EXPECT_EQ(42, h.wall.visibleEnd());
    EXPECT_EQ(-21, h.feed->ranges.back().first);
    EXPECT_EQ(84, h.feed->ranges.back().end);
}

TEST_F(WallLayerTest, AWallAtRestDrawsNothingAndAMovingWallDrawsEveryFrame)
{
    h.setItems(30);
    h.settle();
    for (int i = 0; i < 5; ++i) {
        h.window.clearCalls();
        h.frame();
        EXPECT_TRUE(h.window.callsOf(DrawCall::beginFrame).empty()) << i;
    }
    h.wall.targetScrollXForTesting() += 600.0f;
    int drawn = 0;
    for (int i = 0; i < 10; ++i) {
        h.window.clearCalls();
        h.frame();
        drawn += static_cast<int>(h.window.callsOf(DrawCall::beginFrame).size());
    }
    EXPECT_EQ(10, drawn);
    EXPECT_GT(std::fabs(h.wall.tilt()), 0.01f); // leaning into the motion
}

TEST_F(WallLayerTest, CellsEnteringAndLeavingTheViewAreReported)
{
    h.setItems(300, [](int i, ContentItem& item) { item.setInt(L"roleType", i == 1 ? 2 : 1); });
    h.frame();
    // Columns 0 to 3 are in view at once.
    EXPECT_EQ(12, total(&Stats::wallViews));
    EXPECT_EQ(12, countOf(L"show "));
    EXPECT_EQ(0, countOf(L"hide "));
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(i >= 12, (h.wall.cells()[i]->flags & Layer::hidden) != 0) << i;

    h.wall.targetScrollXForTesting() = h.wall.scrollXForTesting() = 62.0f + 20 * 161.0f;
    h.frame();
    EXPECT_EQ(12, countOf(L"hide "));
    EXPECT_EQ(total(&Stats::wallViews), countOf(L"show "));
}

TEST_F(WallLayerTest, FocusingBringsTheCameraCloseAndLeavingItBack)
{
    h.setItems(30);
    h.frame();
    h.select(10);
    h.frame();
    WallCell* cell = h.wall.cells()[10];
    EXPECT_EQ(cell, h.wall.focusedCell());
    EXPECT_FLOAT_EQ(0.36f, h.wall.targetZoom());
    EXPECT_FLOAT_EQ(cell->position.x, h.wall.targetScrollX());
    EXPECT_EQ(1, total(&Stats::selectedWallViews));
    EXPECT_NEAR(h.clock.now() - 1.0 / 30.0 + 0.25, h.wall.focusSettleTime(), 1e-6);
    h.settle();
    EXPECT_NEAR(0.36f, h.wall.zoom(), 1e-3);
    EXPECT_FLOAT_EQ(1.0f, cell->focusAmount());
    EXPECT_NEAR(0.05f, cell->position.z, 1e-6);
    EXPECT_EQ(cell, h.wall.children.back()); // raised cells are drawn last

    UIController::instance()->clearSelection();
    h.frame();
    EXPECT_FALSE(h.wall.focusedCell());
    EXPECT_FLOAT_EQ(1.0f, h.wall.targetZoom());
    EXPECT_EQ(0, cell->requestedLevel());
}

TEST_F(WallLayerTest, ThumbnailsMoreThan25000PixelsBeyondTheViewAreReleased)
{
    h.setItems(1200);
    h.frame();
    // Cell 3c starts column c: from x = 161c - 0.5 to 161c + 130.5. The view
    // spans [31750, 32774] (columns 197 to 203) and the margin 14 columns
    // either side.
    const struct {
        int cell;
        float beyond; // pixels between the cell and the view
        bool kept;
    } cases[] = {
        {0, 31619.5f, false},    {105, 25984.5f, false}, {123, 25018.5f, false}, {126, 24857.5f, true},
        {141, 24052.5f, true},   {549, 2156.5f, true},   {600, 0.0f, true},      {651, 2162.5f, true},
        {1059, 24058.5f, true},  {1074, 24863.5f, true}, {1077, 25024.5f, false}, {1095, 25990.5f, false},
        {1197, 31464.5f, false},
    };
    for (const auto& c : cases)
        h.wall.cells()[c.cell]->setThumbnail(Bitmap::create(8, 6));
    h.wall.targetScrollXForTesting() = 62.0f + 200 * 161.0f;
    h.frame();
    ASSERT_EQ(591, h.wall.visibleFirst());
    ASSERT_EQ(612, h.wall.visibleEnd());
    const float viewLeft = 31750.0f, viewRight = 32774.0f;
    for (const auto& c : cases) {
        WallCell* cell = h.wall.cells()[c.cell];
        const Rect r = cell->frameRect();
        EXPECT_FLOAT_EQ(c.beyond, std::max({0.0f, viewLeft - (r.x + r.width), r.x - viewRight})) << "cell " << c.cell;
        EXPECT_EQ(c.kept, static_cast<bool>(cell->thumbnail())) << "cell " << c.cell;
        // A released thumbnail is gone from the cell's media at once.
        const BitmapRef shown = cell->mediaCell()->bitmap();
        EXPECT_EQ(c.kept ? cell->thumbnail().get() : h.wall.placeholderBitmap().get(), shown.get())
            << "cell " << c.cell;
        EXPECT_FALSE(!c.kept && cell->outgoingMedia()) << "cell " << c.cell;
    }
}

TEST_F(WallLayerTest, AWallAtRestSkipsItsTicksUntilSomethingMoves)
{
    h.setItems(200);
    h.settle();
    // Ticks of the render timer: the pass only when one is due.
    int passes = 0;
    auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            h.clock.step(0.01);
            if (!h.window.skipQuietTick()) {
                ++passes;
                h.window.renderFrame();
                h.queue.runUntilIdle();
            }
        }
    };
    // At rest only the periodic full pass runs: a second of ticks (100)
    // holds one per quiet interval, wherever the second starts.
    const int periodic = int(1.0 / Window::quietPassInterval);
    auto restingPasses = [&] {
        passes = 0;
        ticks(100);
        return passes;
    };
    ticks(2);
    EXPECT_LE(restingPasses(), periodic);

    // A selected cell scrolls into view and opens its detail once the focus
    // settles, with no input meanwhile; then the wall is at rest again.
    h.select(10);
    ticks(1500);
    EXPECT_EQ(2, h.wall.cells()[10]->requestedLevel());
    EXPECT_LE(restingPasses(), periodic);
}
