// test-labels: msg-account-ui
// The side menu with scripted presses, drags and releases, and the test
// clock driving its highlight.
#include "ui/widgets/SideMenu.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

// Harness, menu and listener in one. The tags 1, 2 and 5 differ from the indices 0, 1 and 2, so a
// mix-up of the two shows in the recorded tags.
struct Menu : SideMenu::Listener {
    Menu()
    {
        menu.addItem(L"New Message", 1);
        menu.addItem(L"Inbox", 2);
        menu.addItem(L"People", 5);
        menu.setListener(this);
        menu.position = Vec3(10, 10, 0);
        h.root.addChild(&menu);
        h.frame();
        // Row 0 starts at 0, so the top of row 1 is the row pitch. It is measured instead of
        // written down, and the tests derive their positions from it.
        step = menu.itemY(1);
    }
    ~Menu() override { menu.removeFromParent(); }

    void itemSelected(SideMenu*, int tag) override { tags.push_back(tag); }
    // The middle of a row, in window pixels.
    float rowY(int index) const { return 10.0f + step * static_cast<float>(index) + step / 2.0f; }

    WidgetHarness h;
    SideMenu menu;
    std::vector<int> tags;
    float step = 0.0f;
};

} // namespace

TEST(SideMenu, PressSelectsReleaseOfTheSelectedEntryDeselectsDragMoves)
{
    Menu m;
    ASSERT_GT(m.step, 0.0f);
    EXPECT_EQ(m.menu.itemY(2), 2 * m.step) << "rows overlap by one pixel";
    // Each row is one pixel taller than the pitch. The last one starts at 2 * step and ends at 3 *
    // step + 1.
    EXPECT_EQ(m.menu.bounds.height, 3 * m.step + 1);

    m.h.press(20, m.rowY(1));
    EXPECT_EQ(1, m.menu.selectedIndex()) << "selected at the press";
    m.h.release();
    EXPECT_EQ(1, m.menu.selectedIndex()) << "a press that selected keeps it at the release";

    // Pressing the selected entry changes nothing yet; the decision falls at the release, so a
    // drag can still alter it.
    m.h.press(20, m.rowY(1));
    EXPECT_EQ(1, m.menu.selectedIndex());
    m.h.release();
    EXPECT_EQ(-1, m.menu.selectedIndex()) << "the selected entry released without drag";

    m.h.press(20, m.rowY(0));
    m.h.dragTo(20, m.rowY(2));
    EXPECT_EQ(2, m.menu.selectedIndex());
    // The pointer is below the last row. The selection is already there, so no further tag is
    // reported.
    m.h.dragTo(20, m.rowY(2) + 100);
    EXPECT_EQ(2, m.menu.selectedIndex()) << "clamped to the last entry";
    m.h.release();
    EXPECT_EQ(2, m.menu.selectedIndex());

    // A press on the selected entry that then drags away and back keeps it.
    m.h.press(20, m.rowY(2));
    // Moving to another row cancels the pending deselection, even though the release happens on
    // the row of the press.
    m.h.dragTo(20, m.rowY(1));
    m.h.dragTo(20, m.rowY(2));
    m.h.release();
    EXPECT_EQ(2, m.menu.selectedIndex());

    // Only changes are reported: 2 for the first press, -1 for the deselecting release, 1 and 5
    // for the press and drag, then 2 and 5 for the drag away and back.
    EXPECT_EQ((std::vector<int>{2, -1, 1, 5, 2, 5}), m.tags);
    EXPECT_EQ(1, m.menu.indexOfTag(2));
    EXPECT_EQ(-1, m.menu.indexOfTag(3));
}

TEST(SideMenu, HighlightEasesAndSnaps)
{
    Menu m;
    m.menu.select(0);
    EXPECT_EQ(0.0f, m.menu.highlightY()) << "from no selection it jumps";
    // The step is ten times the elapsed seconds, limited to 1, so a long frame lands on the target
    // instead of overshooting.
    m.h.frame(1.0);
    EXPECT_EQ(1.0f, m.menu.highlightAlpha()) << "step capped at 1";

    m.menu.select(2);
    const float target = 2 * m.step;
    EXPECT_EQ(target, m.menu.highlightTargetY());
    m.h.frame(0.05); // step 0.5
    EXPECT_NEAR(target / 2, m.menu.highlightY(), 1e-3);
    m.h.frame(0.02); // step 0.2
    // Each step covers a share of the distance left: half the way, then 0.2 of the other half,
    // gives 0.6 of the target.
    EXPECT_NEAR(target / 2 + target / 2 * 0.2f, m.menu.highlightY(), 1e-3);
    // Halving the rest would take long to reach the exact target; the loop ends early only through
    // the snap, and 40 bounds it.
    for (int i = 0; i < 40 && m.menu.highlightY() != target; ++i)
        m.h.frame(0.05);
    EXPECT_EQ(target, m.menu.highlightY()) << "snapped exactly once close enough";

    m.menu.select(-1);
    EXPECT_EQ(target, m.menu.highlightY()) << "the highlight stays while it fades";
    m.h.frame(0.05);
    EXPECT_NEAR(0.5f, m.menu.highlightAlpha(), 1e-3);
    // 0.2 s would be a step of 2; capped at 1 it takes the alpha to exactly 0.
    m.h.frame(0.2);
    EXPECT_EQ(0.0f, m.menu.highlightAlpha());
}
