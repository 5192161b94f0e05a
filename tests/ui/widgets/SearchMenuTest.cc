// test-labels: widgets-search
// The search menu's grid of providers, its selection by press, its rebuild
// when the provider list changes.
#include "ui/widgets/SearchMenu.h"

#include "feeds/OpenSearchProvider.h"
#include "feeds/SearchProviders.h"
#include "support/PreferencesEnvironment.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// The variable is here for its initialiser: the environment is registered during static
// initialisation, before main runs the tests. GoogleTest owns the object from then on, so it must
// not be deleted here.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

// Stands in for whatever holds the menu. Both vectors grow by one per call, so equal positions
// belong to the same call.
struct RecordingOwner : SearchMenu::Owner {
    void setProviderIcon(const BitmapSlice& icon, int index) override
    {
        // The raw pointer serves comparison by identity and does not keep the bitmap alive.
        icons.push_back(icon.bitmap.get());
        indices.push_back(index);
    }
    void searchMenuRebuilt() override { ++rebuilds; }
    std::vector<Bitmap*> icons;
    std::vector<int> indices;
    int rebuilds = 0;
};

const float kMenuX = 10.0f;
const float kMenuY = 50.0f;

// The menu joins the harness's root in the constructor but has no cells until a test runs h.queue.
// The destructor takes it out of the root before the members are destroyed.
class SearchMenuTest : public ::testing::Test {
protected:
    SearchMenuTest() : list(SearchProviders::instance())
    {
        menu.position = Vec3(kMenuX, kMenuY, 0.0f);
        h.root.addChild(&menu);
    }
    ~SearchMenuTest() override { menu.removeFromParent(); }

    // The window point in the middle of cell i.
    void pressCell(int i)
    {
        // Cells are 129 by 25 pixels, two to a row. Cell 4 is column 0, row 2, so the press lands
        // at (10 + 60, 50 + 50 + 12) = (70, 112).
        h.press(kMenuX + static_cast<float>((i % 2) * 129 + 60), kMenuY + static_cast<float>((i / 2) * 25 + 12));
        h.release();
    }

    WidgetHarness h;
    SearchProviders* list;
    RecordingOwner owner;
    // Declared after the owner whose address it takes, and after the harness, so it is destroyed
    // before both.
    SearchMenu menu{&owner};
};

} // namespace

TEST_F(SearchMenuTest, BuildsTwoCellsARowAndSelectsTheDefaultOnTheNextTurn)
{
    // The constructor has only queued the build. With no providers laid out yet, index 0 is out of
    // range: the selection stays at -1 and the owner hears nothing.
    EXPECT_EQ(menu.rowCount(), 0);
    menu.selectItem(0);
    EXPECT_EQ(menu.selectedIndex(), -1);
    EXPECT_TRUE(owner.indices.empty());

    // Seven providers: the last one leaves for the test and comes back last.
    SearchProvider* last = list->at(list->size() - 1);
    // Removed before the queue has run, so the pending first build and the list change end in a
    // single rebuild. An odd count is needed to get a filler cell.
    list->remove(last);
    ASSERT_EQ(list->size(), 7);
    h.queue.runUntilIdle();
    EXPECT_EQ(owner.rebuilds, 1);
    // Seven providers are rounded up to eight cells: 2 * 129 = 258 wide and 4 * 25 = 100 high.
    ASSERT_EQ(menu.rowCount(), 8);
    EXPECT_EQ(menu.bounds.width, 258.0f);
    EXPECT_EQ(menu.bounds.height, 100.0f);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(menu.button(i)->name(), list->at(i)->name());
        EXPECT_TRUE(menu.button(i)->isEnabled());
        // The integer remainder and quotient give column and row before the scaling; cell 5 sits
        // at (129, 50).
        EXPECT_EQ(menu.button(i)->position.x, (i % 2) * 129.0f);
        EXPECT_EQ(menu.button(i)->position.y, (i / 2) * 25.0f);
    }
    // The odd place is filled by a disabled, nameless button that still has an icon of the usual
    // 20-pixel width.
    SearchMenuButton* filler = menu.button(7);
    EXPECT_FALSE(filler->isEnabled());
    EXPECT_TRUE(filler->name().empty());
    EXPECT_EQ(filler->position.x, 129.0f);
    EXPECT_EQ(filler->position.y, 75.0f);
    EXPECT_EQ(filler->icon().width, 20.0f);
    // Google, second in the list, is the default.
    EXPECT_EQ(menu.selectedIndex(), 1);
    EXPECT_TRUE(menu.button(1)->isPressed());
    // One entry: the build reports the default once, and the early selectItem(0) was not kept for
    // later.
    EXPECT_EQ(owner.indices, std::vector<int>{1});

    // Outside the providers' rows (a history entry without one, the filler).
    for (int index : {-1, 7, 8}) {
        // Index 7 is a cell but not a provider, so the limit is the provider count and not
        // rowCount(). A refused index neither moves the selection nor calls the owner.
        menu.selectItem(index);
        EXPECT_EQ(menu.selectedIndex(), 1);
    }
    EXPECT_EQ(owner.indices.size(), 1u);
    // The provider list is a shared instance, so it has to be whole again for the tests that
    // follow.
    list->add(last);
}

TEST_F(SearchMenuTest, APressMovesTheHighlightAndHandsOverTheIcon)
{
    h.queue.runUntilIdle();
    h.frame();
    // The build has already reported the default provider; clearing leaves only what the presses
    // cause.
    owner.indices.clear();
    owner.icons.clear();
    pressCell(4);
    EXPECT_EQ(menu.selectedIndex(), 4);
    EXPECT_TRUE(menu.button(4)->isPressed());
    EXPECT_FALSE(menu.button(1)->isPressed());
    EXPECT_EQ(owner.indices, std::vector<int>{4});
    EXPECT_EQ(owner.icons.back(), list->at(4)->icon().bitmap.get());
    // The same row again: the highlight stays, the icon comes again.
    pressCell(4);
    EXPECT_TRUE(menu.button(4)->isPressed());
    EXPECT_EQ(owner.indices, (std::vector<int>{4, 4}));
    // The mouse was not captured: selection happened on the press.
    EXPECT_EQ(h.window.captureLayer(), nullptr);
}

TEST(SearchMenuButton, IconsShrinkToTwentyPixelsAndTheNameFollows)
{
    WidgetHarness h;
    // The longer side is limited to 20 and smaller icons keep their size: 32x16 becomes 20x10. In
    // the 25-pixel height the icon is centred with halves rounded up, (25 - 10) / 2 = 7.5 to 8.
    // The name starts 5 pixels after the icon: 5 + 20 + 5 = 30.
    const struct {
        int width, height;
        float drawnWidth, drawnHeight, iconY, nameX;
    } cases[] = {
        {32, 16, 20, 10, 8, 30},
        {16, 16, 16, 16, 5, 26},
        {10, 40, 5, 20, 3, 15},
    };
    for (const auto& c : cases) {
        SearchMenuButton button;
        button.setIcon(BitmapSlice(Bitmap::create(c.width, c.height)));
        button.setName(L"Name");
        button.setBounds(0, 0, 129, 25);
        // The button has no parent and no frame is drawn, so the layout is asked for by hand.
        button.layout();
        EXPECT_EQ(button.iconRect().x, 5.0f);
        EXPECT_EQ(button.iconRect().y, c.iconY);
        EXPECT_EQ(button.iconRect().width, c.drawnWidth);
        EXPECT_EQ(button.iconRect().height, c.drawnHeight);
        EXPECT_EQ(button.nameRect().x, c.nameX);
        EXPECT_GT(button.nameRect().width, 0.0f);
    }
}

TEST(SearchMenuLifetime, AMenuGoneBeforeItsFirstBuildIsLeftAlone)
{
    WidgetHarness h;
    RecordingOwner owner;
    std::unique_ptr<SearchMenu> menu(new SearchMenu(&owner));
    // The first build is still queued when the menu dies. Running the queue afterwards must
    // neither touch the dead menu nor call the owner.
    menu.reset();
    h.queue.runUntilIdle();
    EXPECT_EQ(owner.rebuilds, 0);
}

