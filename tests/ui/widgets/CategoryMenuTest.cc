// test-labels: widgets-search
// The category menu filled from category documents on a loopback server:
// the default category opens at once, choices slide the selection bar and
// are remembered per menu URL, and failed fetches leave the menu as it was.
#include "ui/widgets/CategoryMenuController.h"

#include "support/FeedServer.h"
#include "support/PreferencesEnvironment.h"
#include "support/WidgetHarness.h"
#include "ui/msg/AccountMenu.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Initialising this constant registers the environment before main runs, and so before the tests
// start. GoogleTest owns the object from then on, so it must not be deleted here.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

const float kMenuX = 20.0f;
const float kMenuY = 40.0f;

class CategoryMenuTest : public ::testing::Test {
protected:
    // Each pair maps a path on the server to the document it answers with. A path left out of the
    // list, such as /missing.xml, serves the tests as a fetch that fails.
    CategoryMenuTest()
        : server({{"/harbour.xml", "categories/harbour.xml"},
                  {"/no-default.xml", "categories/no-default.xml"},
                  {"/untrusted.xml", "categories/untrusted.xml"},
                  {"/no-items.xml", "categories/no-items.xml"},
                  {"/not-xml.xml", "opensearch/not-xml.xml"}}),
          controller(menu)
    {
        menu.position = Vec3(kMenuX, kMenuY, 0.0f);
        h.root.addChild(&menu);
    }
    // Takes the menu out of the harness's tree while both still exist, before the members are
    // destroyed.
    ~CategoryMenuTest() override { menu.removeFromParent(); }

    // Each address handed to the callback is appended to opened, empty ones included, so the tests
    // can check both how many times something was opened and what came last.
    void load(const std::string& path)
    {
        controller.loadMenu(server.wurl(path), [this](const std::wstring& url) { opened.push_back(url); });
    }
    // Until the request has ended and its answer was handled.
    void settle()
    {
        EXPECT_TRUE(runQueueUntil(h.queue, [&] { return !controller.isRequesting(); }));
        // Moves the menu's animations on after the answer, before a test clicks or reads
        // positions.
        h.frame(0.3);
    }
    // Window pixels of the middle of row k.
    float rowY(int k) const { return kMenuY + static_cast<float>(k) * 29.0f + 15.0f; }

    // The order of these members matters: the controller works on the menu, so it is built after
    // it and destroyed before it, and the server outlives both.
    WidgetHarness h;
    FeedServer server;
    CategoryMenu menu;
    CategoryMenuController controller;
    std::vector<std::wstring> opened;
};

} // namespace

TEST_F(CategoryMenuTest, ShowsTheRowsAndOpensTheDefaultCategoryAtOnce)
{
    load("/harbour.xml");
    settle();
    ASSERT_EQ(menu.itemCount(), 3);
    EXPECT_FALSE(menu.flags & Layer::hidden);
    EXPECT_EQ(menu.selectedIndex(), 1);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"http://127.0.0.1:1/lighthouses.rss"});
    // Rows of height 30 share a pixel with their neighbours.
    EXPECT_EQ(menu.rowHeight(), 30.0f);
    // Each row starts on the last pixel of the one above, so three rows take 2 * 29 + 30 = 88
    // pixels, not 90.
    EXPECT_EQ(menu.itemOffset(0), 0.0f);
    EXPECT_EQ(menu.itemOffset(1), 29.0f);
    EXPECT_EQ(menu.itemOffset(2), 58.0f);
    EXPECT_EQ(menu.bounds.height, 88.0f);
    // The bar stands at its row from the start and only fades in.
    EXPECT_EQ(menu.barY(), 29.0f);

    // The loaded menu has already had 0.3 s to fade its bar in, so a new one is needed to see the
    // start: alpha 0 at the selection, then 0.1 after 0.01 s.
    CategoryMenu fresh;
    fresh.addItem(L"One", 0);
    fresh.setSelected(0);
    EXPECT_EQ(fresh.barAlpha(), 0.0f);
    h.root.addChild(&fresh);
    h.frame(0.01);
    EXPECT_NEAR(fresh.barAlpha(), 0.1f, 1e-5f);
    EXPECT_EQ(fresh.barY(), 0.0f);
    // A local menu is destroyed before the fixture's harness, so it has to leave the tree by hand.
    fresh.removeFromParent();
}

TEST_F(CategoryMenuTest, AChoiceSlidesTheBarAndIsRememberedForTheSameMenu)
{
    // Puts the account menu on a view other than 0, so that the 0 found after the click shows that
    // choosing a category resets it.
    UIController::instance()->hudLayer()->accountMenu.showView(5);
    load("/harbour.xml");
    settle();
    h.click(kMenuX + 30.0f, rowY(2));
    EXPECT_EQ(menu.selectedIndex(), 2);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), L"http://127.0.0.1:1/fish.rss");
    EXPECT_EQ(UIController::instance()->hudLayer()->accountMenu.view(), 0);
    // About a tenth of the way per 0.01 s frame.
    h.frame(0.01);
    EXPECT_NEAR(menu.barY(), 29.0f + 0.1f * 29.0f, 1e-3f);
    // At the rate of the last frame, a whole second would carry the bar far past its row. It must
    // stop exactly at 58.
    h.frame(1.0);
    EXPECT_EQ(menu.barY(), 58.0f);

    // The same menu again: from the cache, the last choice opened again.
    controller.loadMenu(std::wstring(), CategoryMenuController::Completion());
    load("/harbour.xml");
    // Checked without settle: a cached menu is filled and its category opened inside loadMenu
    // itself. The remembered row 2 wins over row 1, the document's default.
    EXPECT_FALSE(controller.isRequesting());
    EXPECT_EQ(server.requests("/harbour.xml"), 1);
    EXPECT_EQ(menu.selectedIndex(), 2);
    EXPECT_EQ(opened.back(), L"http://127.0.0.1:1/fish.rss");
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(CategoryMenuTest, APressOnTheSelectedRowCountsOnlyAfterADrag)
{
    load("/harbour.xml");
    settle();
    const size_t before = opened.size();
    h.click(kMenuX + 30.0f, rowY(1));
    EXPECT_EQ(opened.size(), before);

    // The selection follows the pointer during the drag, but a category is opened only at the
    // release. Passing over row 0 therefore opens nothing, and returning to row 1 opens it
    // although it was selected at the press.
    h.press(kMenuX + 30.0f, rowY(1));
    h.dragTo(kMenuX + 30.0f, rowY(0));
    EXPECT_EQ(menu.selectedIndex(), 0);
    h.dragTo(kMenuX + 30.0f, rowY(1));
    h.release();
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), L"http://127.0.0.1:1/lighthouses.rss");
}

TEST_F(CategoryMenuTest, WithoutADefaultNothingOpensUntilChosen)
{
    load("/no-default.xml");
    settle();
    EXPECT_EQ(menu.itemCount(), 2);
    // With no default there is no selected row, and the bar stays at alpha 0 because it has no row
    // to mark.
    EXPECT_EQ(menu.selectedIndex(), -1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(menu.barAlpha(), 0.0f);
    h.click(kMenuX + 30.0f, rowY(1));
    EXPECT_EQ(opened, std::vector<std::wstring>{L"http://127.0.0.1:1/bridges.rss"});
}

TEST_F(CategoryMenuTest, OnlyWebAddressesAreHandedOn)
{
    load("/untrusted.xml");
    settle();
    ASSERT_EQ(menu.itemCount(), 4);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"http://127.0.0.1:1/untitled.rss"});
    // The default opened above is the last row. The other three can still be chosen, but the
    // callback gets an empty string in place of their address.
    for (int row = 0; row < 3; ++row) {
        h.click(kMenuX + 30.0f, rowY(row));
        EXPECT_EQ(opened.back(), L"") << row;
    }
}

TEST_F(CategoryMenuTest, AFailedOrEmptyMenuLeavesTheMenuAndIsFetchedAgain)
{
    load("/harbour.xml");
    settle();
    const size_t before = opened.size();
    // Three ways to fail: a document without items, an answer that is not XML, and a path the
    // server does not have. Each must keep the three harbour rows and leave nothing in the cache.
    for (const char* path : {"/no-items.xml", "/not-xml.xml", "/missing.xml"}) {
        SCOPED_TRACE(path);
        load(path);
        settle();
        EXPECT_EQ(menu.itemCount(), 3);
        EXPECT_EQ(controller.cachedMenu(server.wurl(path)), nullptr);
        // The rows still shown belong to another menu: a choice is ignored.
        h.click(kMenuX + 30.0f, rowY(0));
        EXPECT_EQ(opened.size(), before);
    }

    server.setStatus("/no-default.xml", 503);
    load("/no-default.xml");
    settle();
    EXPECT_EQ(menu.itemCount(), 3);
    // Status 0 makes the server answer with the document again. The failed answer was not cached,
    // so this load sends a second request and replaces the rows.
    server.setStatus("/no-default.xml", 0);
    load("/no-default.xml");
    settle();
    EXPECT_EQ(server.requests("/no-default.xml"), 2);
    EXPECT_EQ(menu.itemCount(), 2);
}

TEST_F(CategoryMenuTest, AnEmptyUrlHidesAndANewLoadCancelsTheLastOne)
{
    load("/harbour.xml");
    settle();
    controller.loadMenu(std::wstring(), CategoryMenuController::Completion());
    h.frame(0.5);
    EXPECT_TRUE(menu.flags & Layer::hidden);

    // Forgets the harbour default, so that whatever is recorded from here on comes from the two
    // loads below.
    opened.clear();
    // The queue does not run between the two loads, so the first answer cannot have been handled
    // when the second load begins. This first menu has a default and the second has none, so an
    // empty opened shows that the cancelled answer was dropped.
    load("/untrusted.xml");
    load("/no-default.xml");
    settle();
    EXPECT_TRUE(runQueueUntil(h.queue, [&] { return server.requests("/no-default.xml") == 1; }));
    // Gives a late answer to the cancelled request its chance to arrive before the checks.
    h.queue.runUntilIdle();
    EXPECT_EQ(menu.itemCount(), 2);
    EXPECT_FALSE(menu.flags & Layer::hidden);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(controller.cachedMenu(server.wurl("/untrusted.xml")), nullptr);
}

TEST_F(CategoryMenuTest, AnEmptyMenuTakesNoPresses)
{
    CategoryMenu empty;
    empty.position = Vec3(300, 40, 0);
    // With no rows to size it, the menu gets its area by hand. The click at (320, 50) then falls
    // inside, at (20, 10), and tests the missing rows rather than a miss.
    empty.setBounds(0, 0, 60, 60);
    empty.show();
    h.root.addChild(&empty);
    h.frame(0.5);
    h.click(320, 50);
    EXPECT_EQ(empty.selectedIndex(), -1);
    empty.removeFromParent();
}
