// test-labels: widgets-lists threads
// The content grid with thumbnails served over loopback: its layout, cells
// dragged out of removable and read-only grids, thumbnails that fail, the
// cross, and removals still pending when the grid goes.
#include "ui/widgets/ContentGridView.h"

#include "feeds/ContentItem.h"
#include "render/ProbeLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/ContentGridCell.h"
#include "ui/widgets/DragPane.h"

#include "support/BitmapLoaderFixture.h"
#include "support/LowSpeedWindow.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "support/TestImages.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

// The viewer's controller, which carries the drags, reads its preferences.
PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

typedef ContentGridView::ItemPtr ItemPtr;

// Remembers only the last clicked item, while layouts adds up, so a test that wants a fresh count
// needs a fresh listener.
class CountingListener : public ContentGridView::Listener {
public:
    void contentGridViewLaidOut(ContentGridView*) override { ++layouts; }
    void contentGridViewItemClicked(ContentGridView*, const ItemPtr& item) override { clicked = item; }

    int layouts = 0;
    ItemPtr clicked;
};

// A window of 512 x 300 pixels (256 per unit, so pixel positions are exact)
// whose root layer works in pixels.
class ContentGridViewTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        server.serve("/thumb.png", encodePng(8, 4, std::vector<Rgba>(32, Rgba{})), "image/png");
        server.serve("/late.png", encodePng(8, 4, std::vector<Rgba>(32, Rgba{})), "image/png");
        server.serve("/broken.png", std::vector<uint8_t>{'x'}, "image/png");
        // The reference is kept for the whole test: the drag test compares it with the image its
        // drag carries.
        thumbnail = loadAndWait(server.url("/thumb.png"));
        coverWindowInPixels(root, 512, 300);
        window.setRootLayer(&root);
    }
    void TearDown() override
    {
        // The drag pane belongs to the controller singleton and outlives the test, so a drag left
        // over by a failed ASSERT has to end here.
        UIController::instance()->dragPane()->endDrag();
        // Members die in reverse order, root before window, so the window must let go of the root
        // layer first.
        window.setRootLayer(nullptr);
        BitmapLoaderFixture::TearDown();
    }

    ItemPtr item(const std::vector<std::wstring>& thumbnails)
    {
        // The weak pointer is empty, so the item belongs to no feed. An empty thumbnail list makes
        // an item with nothing to load.
        ItemPtr made = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
        made->setStringList(L"thumbnailUrls", thumbnails);
        return made;
    }
    ItemPtr loadedItem() { return item({server.url("/thumb.png")}); }

    // A grid 300 wide at the root's origin.
    void place(ContentGridView& grid)
    {
        root.addChild(&grid);
        grid.setFrame(0, 0, 300, 300);
        window.renderFrame();
    }

    // Takes root pixels, fractions included, because the drag test needs half a pixel; the window
    // itself wants world units.
    void moveTo(float px, float py)
    {
        const Vec2 world = window.pixelsToWorld(px, py);
        window.mouseMove(world.x, world.y, 0);
    }
    void press(float px, float py)
    {
        moveTo(px, py);
        // Hovering is worked out as frames are drawn, so a frame has to pass before the button
        // goes down at the new place.
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
    }
    void release() { window.mouseButton(0, false, 1, 0); }

    BitmapRef thumbnail;
    TestClock clock;
    RecordingWindow window{512, 300};
    Layer2D root;
};

} // namespace

// Cells are 80 x 60 and a column needs 90, the cell and a gap of 10, so 300 holds three. A full
// row shares out what is left: 300 - 3 * 80 = 60 over four gaps gives 15, hence 15, 110 and 205.
// Two items do not fill the row and keep gaps of 10. Rows are 70 apart, so seven items end at 150
// + 60 = 210.
TEST_F(ContentGridViewTest, FullRowsSpreadTheirCellsAndAShortRowStaysLeft)
{
    struct Case {
        float width;
        int items;
        std::vector<float> xs;
        std::vector<float> ys;
        float height;
    } cases[] = {
        {300, 7, {15, 110, 205, 15, 110, 205, 15}, {10, 10, 10, 80, 80, 80, 150}, 210},
        {300, 2, {10, 100}, {10, 10}, 70},
        {89, 2, {0, 0}, {0, 0}, 60}, // no column: nothing placed, nobody told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ContentGridView grid(false);
        CountingListener listener;
        grid.setListener(&listener);
        for (int i = 0; i < c.items; ++i)
            grid.addItem(loadedItem());
        // The height starts at 0 because layout() sets it from the rows. The grid is in no window
        // here, so layout() is called by hand.
        grid.setBounds(0, 0, c.width, 0);
        grid.layout();
        ASSERT_EQ(static_cast<size_t>(c.items), grid.cellCount());
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(c.xs[i], grid.cellAt(i)->cellRect().x) << i;
            EXPECT_EQ(c.ys[i], grid.cellAt(i)->cellRect().y) << i;
            // cellRect() is the place worked out for the cell and frame() is where its layer
            // stands; both must agree.
            EXPECT_EQ(c.xs[i], grid.cellAt(i)->frame().x) << i;
        }
        EXPECT_EQ(c.width >= 90 ? 1 : 0, listener.layouts);
        EXPECT_EQ(c.width >= 90 ? c.height : 0.0f, grid.size().y);
    }
}

// Three ways to fail: an item without a URL, a URL whose failure is already known, and a URL that
// fails only after its cell is in the grid. The first two never get a cell.
TEST_F(ContentGridViewTest, ThumbnailsThatFailAddNothingOrLeaveAtOnceAndGoOnTheNextTurn)
{
    ContentGridView grid(true);
    grid.addItem(item({}));
    // Waiting for this load first is what makes the failure known before the item is added.
    loadAndWait(server.url("/broken.png"));
    grid.addItem(item({server.url("/broken.png")})); // known to fail from the cache
    EXPECT_EQ(0u, grid.cellCount());

    // With the answer held, the cell stays in its loading state until release(), so the count of
    // two below cannot race with the failure. The body replaces the good image from SetUp and is
    // no PNG.
    server.hold("/late.png");
    server.serve("/late.png", std::vector<uint8_t>{'x'}, "image/png");
    const ItemPtr kept = loadedItem();
    grid.addItem(item({server.url("/late.png")}));
    grid.addItem(kept);
    place(grid);
    ASSERT_EQ(2u, grid.cellCount());
    ContentGridCell* failing = grid.cellAt(0);
    // The raw pointer may dangle once the queue runs, so the test watches the cell through its
    // weak token, which expires with the cell.
    const boost::weak_ptr<bool> alive = failing->lifeToken();

    server.release("/late.png");
    // Stops as soon as the cell has left the list. Its deletion may still be queued then, and
    // runUntilIdle() below carries it out.
    ASSERT_TRUE(runQueueUntil(queue, [&] { return grid.cellCount() == 1; }));
    EXPECT_EQ(std::vector<ItemPtr>{kept}, grid.contentItems());
    queue.runUntilIdle();
    EXPECT_TRUE(alive.expired()) << "deleted on a later turn, not inside its loader's signal";
    // The places are worked out again in a frame. In a row of two the kept cell stood at 100;
    // alone it moves to 10.
    window.renderFrame();
    EXPECT_EQ(10.0f, grid.cellAt(0)->cellRect().x) << "the grid closed up";
}

TEST_F(ContentGridViewTest, DraggingACellOutRemovesItFromARemovableGridOnly)
{
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable);
        ContentGridView grid(removable);
        const ItemPtr dragged = loadedItem();
        grid.addItem(dragged);
        place(grid);
        // Taken before the drag, because in the removable grid cellAt(0) no longer exists
        // afterwards.
        const boost::weak_ptr<bool> alive = grid.cellAt(0)->lifeToken();
        CountingListener listener;
        grid.setListener(&listener);

        press(50, 40);
        EXPECT_EQ(dragged, listener.clicked) << "a press reports the item";
        // The press was at x = 50, so 41 is 9 pixels to the left and 40.5 is 9.5, which is enough
        // to start the drag.
        moveTo(41, 40);
        DragPane* pane = UIController::instance()->dragPane();
        EXPECT_FALSE(pane->isDragging()) << "9 pixels start nothing";
        moveTo(40.5f, 40);
        ASSERT_TRUE(pane->isDragging());
        const ItemPtr* carried = pane->dragInfo()->find<ItemPtr>(DragInfo::contentItemType);
        ASSERT_TRUE(carried);
        EXPECT_EQ(dragged, *carried);
        const BitmapRef* image = pane->dragInfo()->find<BitmapRef>(DragInfo::imageType);
        ASSERT_TRUE(image);
        EXPECT_EQ(thumbnail, *image);

        // The cell leaves both lists at once but must outlive the mouse handler it is still
        // running in; the queue deletes it. The read-only grid keeps its cell throughout.
        EXPECT_EQ(removable ? 0u : 1u, grid.cellCount());
        EXPECT_EQ(removable ? 0u : 1u, grid.contentItems().size());
        EXPECT_FALSE(alive.expired()) << "not inside its own handler";
        queue.runUntilIdle();
        EXPECT_EQ(removable, alive.expired());
        release();
        // The second round uses the same pane, so it must be idle again by then.
        pane->endDrag();
        // The root outlives this round's grid and must not keep it as a child.
        grid.removeFromParent();
    }
}

TEST_F(ContentGridViewTest, TheCrossShowsOverItsCellAndRemovesItOnTheNextTurn)
{
    ContentGridView grid(true);
    grid.addItem(loadedItem());
    place(grid);
    ContentGridCell* cell = grid.cellAt(0);
    Button* cross = cell->removeButton();
    ASSERT_TRUE(cross);
    // The image, 8 x 4, fills (0, 10, 80, 40) of the cell at (10, 10).
    EXPECT_EQ(65.0f, cross->position.x);
    EXPECT_EQ(-3.0f, cross->position.y);
    EXPECT_TRUE(cross->flags & Layer::hidden) << "the pointer is elsewhere";

    // The pointer is at (70, 5) in the cell, which lies at (10, 10): 5 to the right of the cross's
    // position and 8 below it.
    moveTo(80, 15);
    window.renderFrame();
    window.renderFrame();
    EXPECT_FALSE(cross->flags & Layer::hidden);
    press(80, 15);
    release();
    // Removing the cell inside the click would destroy the button while it is still reporting that
    // click.
    EXPECT_EQ(1u, grid.cellCount()) << "not inside the click";
    queue.runUntilIdle();
    EXPECT_EQ(0u, grid.cellCount());
    // No frame is drawn after the removal, so the height drops to 0 with the removal itself.
    EXPECT_EQ(0.0f, grid.size().y);
}

TEST_F(ContentGridViewTest, RemovalsPendingWhenTheGridGoesDoNothing)
{
    std::unique_ptr<ContentGridView> grid(new ContentGridView(true));
    grid->addItem(loadedItem());
    grid->addItem(loadedItem());
    place(*grid);
    // The removal is only queued, so the list still has two cells and cellAt(1) on the next line
    // is valid.
    grid->removeCell(grid->cellAt(0), true);
    grid->withdrawCell(grid->cellAt(1));
    grid.reset();
    // There is nothing left to compare: the queued work must run without touching the destroyed
    // grid or its cells.
    queue.runUntilIdle();

    // A cell already gone when its removal runs.
    ContentGridView kept(true);
    kept.addItem(loadedItem());
    kept.removeCell(kept.cellAt(0), true);
    // Here the grid survives and only the cell is gone, so the queued removal has to notice that
    // by itself.
    kept.clear();
    queue.runUntilIdle();
    EXPECT_EQ(0u, kept.cellCount());
}
