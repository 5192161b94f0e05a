// test-labels: viewer-lowerbar threads
// The thumbnail strip in the lower bar of the detail view, in the viewer's
// root under the test clock: its layout at several window widths, paging on
// selection and by its buttons, the first item selected for the user, the
// wheel, thumbnails loaded over loopback, fitted, given up far from view and
// loaded again, the feed asked for the items around the view, and the clip.
#include "ui/viewer/ThumbstripLayer.h"

#include "support/BitmapLoaderFixture.h"
#include "support/PinnedFonts.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestClock.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/DragPane.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tesvara;
using namespace tesvara::test;

namespace {

PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

class ThumbstripLayerTest : public BitmapLoaderFixture {
protected:
    ThumbstripLayerTest() : main(*UIController::instance()->mainLayer()), strip(main.hud.lowerBar.thumbstrip) {}
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        usePinnedFonts();
    }
    void TearDown() override
    {
        if (window) {
            main.hud.setHudHidden(false);
            UIController::instance()->clearSelection();
            UIController::instance()->setFeed(ContentFeed::Ptr());
            main.content.setDisplay(nullptr, false);
            frame(1.0);
            frame(1.0);
            window->setRootLayer(nullptr);
            window.reset();
        }
        queue.runUntilIdle();
        BitmapLoaderFixture::TearDown();
    }

    // The viewer in a window of that width, the detail view shown and the
    // lower bar grown.
    void open(int width)
    {
        if (window)
            window->setRootLayer(nullptr);
        window = std::make_unique<RecordingWindow>(width, 768);
        window->setRootLayer(&main);
        queue.runUntilIdle();
        main.content.setDisplay(&main.content.detail, false);
        frame(0.6);
        frame();
    }
    // The display stays shown: it hides itself in the detail view when idle.
    void frame(double seconds = 1.0 / 30.0)
    {
        if (!main.hud.isHudHidden())
            main.hud.wake();
        clock.step(seconds);
        window->clearCalls();
        window->renderFrame();
        queue.runUntilIdle();
    }
    // A complete feed of `count` items, each with the thumbnail URL `thumb`
    // gives it (none when empty), made current without a selection.
    void setItems(int count, const std::function<std::string(int)>& thumb = {})
    {
        feed = makeWallTestFeed(count, [&](int i, ContentItem& item) {
            const std::string path = thumb ? thumb(i) : std::string();
            if (!path.empty())
                item.setStringList(L"thumbnailUrls", {server.url(path)});
        });
        UIController::instance()->setFeed(feed);
    }
    void select(int index) { UIController::instance()->selectItem(feed->items()[index], false); }
    int selectedIndex() const
    {
        int index = -1;
        const ContentFeed::ItemPtr item = UIController::instance()->selectedItem();
        return item && feed->indexOfItem(item, index) ? index : -1;
    }
    // Window pixels of a point of the strip.
    Vec2 worldOf(float x, float y) const
    {
        const LowerNavLayer& bar = main.hud.lowerBar;
        return window->pixelsToWorld(bar.position.x + strip.position.x + x, bar.position.y + strip.position.y + y);
    }
    void clickAt(float x, float y)
    {
        const Vec2 world = worldOf(x, y);
        window->mouseMove(world.x, world.y, 0);
        window->renderFrame();
        window->mouseButton(0, true, 1, 0);
        window->mouseButton(0, false, 1, 0);
        queue.runUntilIdle();
    }
    // Frames with the loader's work between them until the condition holds.
    bool framesUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            frame();
            queue.waitForJobs(0.005);
        }
        return condition();
    }

    // Before the viewer is built, so that the skin pieces load.
    struct Installed {
        Installed() { BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR)); }
    } installed;
    TestClock clock{1.0e9};
    std::unique_ptr<RecordingWindow> window;
    MainLayer& main;
    ThumbstripLayer& strip;
    boost::shared_ptr<WallTestFeed> feed;
};

TEST_F(ThumbstripLayerTest, BoxesFillTheViewAtEveryWindowWidth)
{
    struct Case {
        int window;
        float view;
        float spacing;
    } cases[] = {
        {1024, 583, 12}, // 5 boxes
        {1280, 839, 15}, // 7 boxes: (839 - 749) / 6
        // Too narrow for two boxes: one, with the nominal gap.
        {500, 59, 14},
        {600, 159, 14},
        {640, 199, 14}, // two boxes would overlap: 199 < 214
    };
    for (const Case& c : cases) {
        open(c.window);
        setItems(10);
        frame();
        SCOPED_TRACE(c.window);
        EXPECT_EQ(c.window - 341.0f, strip.bounds.width);
        EXPECT_EQ(50.0f, strip.viewRect().x);
        EXPECT_EQ(10.0f, strip.viewRect().y);
        EXPECT_EQ(c.view, strip.viewRect().width);
        EXPECT_EQ(80.0f, strip.viewRect().height);
        EXPECT_EQ(107.0f, strip.cellWidth());
        EXPECT_EQ(80.0f, strip.cellHeight());
        EXPECT_EQ(c.spacing, strip.spacing());
        EXPECT_EQ(10.0f * strip.step() - strip.spacing(), strip.contentWidth());
        // Cells centred in their boxes, one step apart.
        ASSERT_EQ(10u, strip.cells().size());
        EXPECT_EQ(104.0f, strip.cells()[0]->centre().x);
        EXPECT_EQ(50.0f, strip.cells()[0]->centre().y);
        EXPECT_EQ(104.0f + 3.0f * strip.step(), strip.cells()[3]->centre().x);
        EXPECT_EQ(3, strip.cells()[3]->index());
        EXPECT_EQ(0.0f, strip.pageBackButton().position.x);
        EXPECT_EQ(strip.bounds.width - 41.0f, strip.pageForwardButton().position.x);
        EXPECT_EQ(18.0f, strip.pageForwardButton().position.y);
    }
    open(1024);
    EXPECT_EQ(119.0f, strip.step());
}

TEST_F(ThumbstripLayerTest, SelectingOffTheViewPagesItToTheNearEdge)
{
    open(1024);
    setItems(30);
    EXPECT_EQ(-1, selectedIndex());
    frame();
    // Nothing selected: at the next frame the strip selects the first item,
    // without scrolling.
    EXPECT_EQ(0, selectedIndex());
    EXPECT_EQ(strip.cells()[0].get(), strip.selectedCell());
    EXPECT_EQ(0.0f, strip.scrollTarget());

    // Cells 0 to 4 fill the view [0, 583]; 5 lies just right of it.
    select(5);
    EXPECT_EQ(5 * 119.0f, strip.scrollTarget());
    select(8);
    EXPECT_EQ(5 * 119.0f, strip.scrollTarget());
    select(10);
    EXPECT_EQ(10 * 119.0f, strip.scrollTarget());
    // Just left of the view at 1190: 9 becomes the rightmost.
    select(9);
    EXPECT_EQ(9 * 119.0f + 107.0f - 583.0f, strip.scrollTarget());
    // The last one: no further than the last page.
    select(29);
    EXPECT_EQ(30 * 119.0f - 12.0f - 583.0f, strip.scrollTarget());
    select(0);
    EXPECT_EQ(0.0f, strip.scrollTarget());
    UIController::instance()->clearSelection();
    EXPECT_FALSE(strip.selectedCell());
    EXPECT_EQ(0.0f, strip.scrollTarget());
}

TEST_F(ThumbstripLayerTest, ASelectionBeforeTheFirstLayoutComesIntoViewWithIt)
{
    ThumbstripLayer alone;
    feed = makeWallTestFeed(30);
    alone.setFeed(feed);
    alone.selectItem(feed->items()[20]);
    EXPECT_EQ(0.0f, alone.scrollTarget());
    alone.setBounds(0.0f, 0.0f, 683.0f, 101.0f);
    alone.layout();
    EXPECT_EQ(20 * 119.0f, alone.scrollTarget());
    alone.setFeed(ContentFeed::Ptr());
}

TEST_F(ThumbstripLayerTest, PagingButtonsFollowTheScrollTarget)
{
    open(1024);
    setItems(30);
    frame();
    EXPECT_FALSE(strip.pageBackButton().isEnabled());
    EXPECT_TRUE(strip.pageForwardButton().isEnabled());
    // The button's click: the cell at the view's right edge becomes the first.
    clickAt(strip.bounds.width - 20.0f, 50.0f);
    EXPECT_EQ(4 * 119.0f, strip.scrollTarget());
    EXPECT_TRUE(strip.pageBackButton().isEnabled());
    const float last = 30 * 119.0f - 12.0f - 583.0f;
    for (int i = 0; i < 10; ++i)
        strip.pageForward();
    EXPECT_EQ(last, strip.scrollTarget());
    EXPECT_FALSE(strip.pageForwardButton().isEnabled());
    EXPECT_TRUE(strip.pageBackButton().isEnabled());
    clickAt(20.0f, 50.0f);
    EXPECT_EQ(119.0f * static_cast<int>((last - 583.0f) / 119.0f), strip.scrollTarget());
    for (int i = 0; i < 10; ++i)
        strip.pageBack();
    EXPECT_EQ(0.0f, strip.scrollTarget());
    EXPECT_FALSE(strip.pageBackButton().isEnabled());

    // Fewer cells than fill the view: nothing to page.
    setItems(3);
    frame();
    EXPECT_FALSE(strip.pageBackButton().isEnabled());
    EXPECT_FALSE(strip.pageForwardButton().isEnabled());
}

TEST_F(ThumbstripLayerTest, TheWheelStepsOneItemANotchAndAddsUpSmallerTurns)
{
    open(1024);
    setItems(30);
    frame();
    ASSERT_EQ(0, selectedIndex());
    // Over the middle of the detail view, which hands the wheel on.
    window->mouseMove(0.0f, 0.0f, 0);
    window->renderFrame();
    window->mouseWheel(0.0f, -5.0f, 0);
    EXPECT_EQ(1, selectedIndex());
    window->mouseWheel(0.0f, -2.0f, 0);
    window->mouseWheel(0.0f, -2.0f, 0);
    EXPECT_EQ(1, selectedIndex());
    window->mouseWheel(0.0f, -1.0f, 0);
    EXPECT_EQ(2, selectedIndex());
    window->mouseWheel(0.0f, 10.0f, 0);
    EXPECT_EQ(0, selectedIndex());
    // At the first item the wheel does not wrap.
    window->mouseWheel(0.0f, 5.0f, 0);
    EXPECT_EQ(0, selectedIndex());
}

TEST_F(ThumbstripLayerTest, AClickSelectsTheCellUnderItAndADragDragsTheSelection)
{
    open(1024);
    setItems(30);
    frame();
    const Rect frame2 = strip.cells()[2]->frame();
    clickAt(frame2.x + frame2.width * 0.5f, frame2.y + frame2.height * 0.5f);
    EXPECT_EQ(2, selectedIndex());
    // Between the boxes: nothing.
    clickAt(frame2.x + frame2.width + 6.0f, 50.0f);
    EXPECT_EQ(2, selectedIndex());

    const Vec2 from = worldOf(frame2.x + 10.0f, 50.0f);
    window->mouseMove(from.x, from.y, 0);
    window->renderFrame();
    window->mouseButton(0, true, 1, 0);
    const Vec2 to = worldOf(frame2.x + 30.0f, 50.0f);
    window->mouseMove(to.x, to.y, 0);
    window->renderFrame();
    window->mouseMove(to.x, to.y, 0);
    EXPECT_TRUE(main.dragPane.isDragging());
    window->mouseButton(0, false, 1, 0);
    queue.runUntilIdle();
}

TEST_F(ThumbstripLayerTest, APortraitThumbnailIsDrawn80HighAndNarrowerCentred)
{
    server.serve("/portrait.png", encodePng(30, 60, std::vector<Rgba>(30 * 60, Rgba{200, 100, 50, 255})), "image/png");
    open(1024);
    setItems(3, [](int i) { return i == 1 ? std::string("/portrait.png") : std::string(); });
    frame();
    ThumbstripCell& cell = *strip.cells()[1];
    // The placeholder: 80 % of the box, centred.
    EXPECT_FLOAT_EQ(85.6f, cell.frame().width);
    EXPECT_FLOAT_EQ(64.0f, cell.frame().height);
    EXPECT_FLOAT_EQ(223.0f - 42.8f, cell.frame().x);
    ASSERT_TRUE(framesUntil([&] { return cell.loader().state == ImageLoader::Loaded; }));
    frame(0.6);
    strip.requestRedraw();
    frame();
    const Rect r = cell.frame();
    EXPECT_FLOAT_EQ(80.0f, r.height);
    EXPECT_FLOAT_EQ(40.0f, r.width);
    EXPECT_FLOAT_EQ(223.0f - 20.0f, r.x);
    EXPECT_FLOAT_EQ(10.0f, r.y);
    EXPECT_EQ(1.0f, cell.fade().value());
    // Drawn there at full alpha, the placeholder gone.
    bool drawn = false;
    for (const DrawCall& call : window->callsOf(DrawCall::drawWholeBitmap)) {
        if (call.bitmap != cell.loader().bitmap.get())
            continue;
        drawn = true;
        EXPECT_FLOAT_EQ(r.x, rectOfQuad(call.quad).x);
        EXPECT_FLOAT_EQ(r.width, rectOfQuad(call.quad).width);
    }
    EXPECT_TRUE(drawn);
}

TEST_F(ThumbstripLayerTest, ThumbnailsFarFromViewAreGivenUpAndLoadAgainWhenDrawn)
{
    server.serve("/t.png", encodePng(40, 30, std::vector<Rgba>(40 * 30, Rgba{60, 160, 220, 255})), "image/png");
    open(1024);
    setItems(60, [](int) { return std::string("/t.png"); });
    frame();
    // Only drawn cells load: 0 to 5, the sixth reaching into the clip.
    ThumbstripCell& first = *strip.cells()[0];
    ASSERT_TRUE(framesUntil([&] { return first.loader().state == ImageLoader::Loaded; }));
    EXPECT_EQ(ImageLoader::Idle, strip.cells()[20]->loader().state);

    // Far to the right: cell 0 lies more than 15 cells before the view.
    select(40);
    frame(0.6);
    frame();
    // Counted from the cells' centres, which stand 50 pixels into the strip:
    // cell 39 ends within 50 pixels of the scroll target.
    EXPECT_EQ(39, strip.visibleFirst());
    EXPECT_EQ(45, strip.visibleEnd());
    EXPECT_EQ(ImageLoader::Idle, first.loader().state);
    EXPECT_EQ(0.0f, first.fade().value());
    EXPECT_NE(ImageLoader::Idle, strip.cells()[40]->loader().state);
    EXPECT_EQ(ImageLoader::Idle, strip.cells()[5]->loader().state);

    select(0);
    frame(0.6);
    frame();
    EXPECT_NE(ImageLoader::Idle, first.loader().state);
    ASSERT_TRUE(framesUntil([&] { return first.loader().state == ImageLoader::Loaded; }));
}

TEST_F(ThumbstripLayerTest, TheFeedIsAskedForFifteenCellsAroundTheView)
{
    open(1024);
    setItems(60);
    frame();
    // Cells 0 to 4 in view.
    EXPECT_EQ(0, strip.visibleFirst());
    EXPECT_EQ(5, strip.visibleEnd());
    EXPECT_EQ(-15, feed->wantedFirst());
    EXPECT_EQ(20, feed->wantedEnd());
    select(30);
    frame();
    // At 3570: cell 29 ends at 3607.5 in the cells' own measure.
    EXPECT_EQ(29, strip.visibleFirst());
    EXPECT_EQ(35, strip.visibleEnd());
    EXPECT_EQ(14, feed->wantedFirst());
    EXPECT_EQ(50, feed->wantedEnd());
}

TEST_F(ThumbstripLayerTest, CellsAreKeptAcrossFeedsByItem)
{
    open(1024);
    setItems(10);
    frame();
    select(3);
    ThumbstripCell* third = strip.cells()[3].get();
    // The same items behind two new ones: cells moved, not remade.
    boost::shared_ptr<WallTestFeed> grown = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items = feed->items();
    for (int i = 0; i < 2; ++i) {
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(grown));
        item->setString(L"id", L"new" + std::to_wstring(i));
        items.insert(items.begin(), item);
    }
    grown->addItems(items, grown->url(), true);
    grown->markAllLoaded();
    strip.setFeed(grown);
    ASSERT_EQ(12u, strip.cells().size());
    EXPECT_EQ(third, strip.cells()[5].get());
    EXPECT_EQ(5, third->index());
    EXPECT_EQ(third, strip.selectedCell());
    // Without a feed: nothing left.
    strip.setFeed(ContentFeed::Ptr());
    EXPECT_TRUE(strip.cells().empty());
    EXPECT_FALSE(strip.selectedCell());
    EXPECT_EQ(0.0f, strip.contentWidth());
    strip.setFeed(feed);
}

TEST_F(ThumbstripLayerTest, DrawingIsClippedToTheViewGrownBy12)
{
    open(1024);
    setItems(10);
    frame();
    strip.requestRedraw();
    frame();
    const std::vector<DrawCall> scissors = window->callsOf(DrawCall::setScissor);
    ASSERT_FALSE(scissors.empty());
    // The strip stands at (190, 768 - 101) in the window.
    const std::vector<float> expected = {190.0f + 38.0f, 667.0f - 2.0f, 583.0f + 24.0f, 104.0f};
    EXPECT_EQ(expected, scissors.back().values);
    EXPECT_FALSE(window->callsOf(DrawCall::clearScissor).empty());
}

} // namespace
