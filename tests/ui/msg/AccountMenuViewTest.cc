// test-labels: msg-account-ui
// The account menu's panel view in a recording window: its search bar,
// clear button, content rectangle and slide, with scripted input under the
// test clock.
#include "ui/msg/AccountMenuView.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

::testing::AssertionResult same(const Rect& actual, const Rect& expected)
{
    // All four values must match exactly, which suits a layout on whole pixels. A mismatch prints
    // both rectangles.
    if (actual.x == expected.x && actual.y == expected.y && actual.width == expected.width &&
        actual.height == expected.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                         << actual.height << ") is not (" << expected.x << ", " << expected.y
                                         << ", " << expected.width << ", " << expected.height << ")";
}

// The real view with its search hook replaced by a counter, so tests can tell how often a change
// is reported, not just that the text changed.
class CountingView : public AccountMenuView {
public:
    void searchChanged() override { ++changes; }
    int changes = 0;
};

// Shows the view with its home at (20, 10) and runs 0.3 s of frames, so tests start with it fully
// faded in. Clicks are in window pixels, which is why the tests add 20 and 10 to the view's own
// coordinates. The view is declared after the harness and so is destroyed before it.
struct ViewBed {
    ViewBed()
    {
        view.setTitle(L"People");
        h.root.addChild(&view);
        view.showAt(20, 10);
        for (int i = 0; i < 30; ++i)
            h.frame(0.01);
    }
    ~ViewBed() { view.removeFromParent(); }

    // One frame's drawing calls.
    std::vector<DrawCall> drawn()
    {
        h.window.clearCalls();
        h.window.requestRedraw();
        h.frame(0.01);
        return h.window.calls;
    }
    bool drewBitmap(const std::vector<DrawCall>& calls, const BitmapRef& bitmap)
    {
        for (const DrawCall& call : calls)
            if (call.bitmap == bitmap.get())
                return true;
        return false;
    }
    bool drewRect(const std::vector<DrawCall>& calls, const Rect& rect)
    {
        // Only bitmap drawing counts, and the rectangle must match exactly in the layer's own
        // coordinates, not the window's.
        for (const DrawCall& call : calls)
            if ((call.op == DrawCall::drawBitmap || call.op == DrawCall::drawWholeBitmap) &&
                same(test::rectOfQuad(call.quad), rect))
                return true;
        return false;
    }
    bool hidden(const Layer& layer) const { return (layer.flags & Layer::hidden) != 0; }

    WidgetHarness h{500, 600};
    CountingView view;
};

} // namespace

TEST(AccountMenuView, PlaceholderAndClearButtonFollowTheSearchText)
{
    ViewBed b;
    EXPECT_EQ(1.0f, b.view.alpha);
    const Rect field = b.view.searchField().frame();
    // The field is 205 wide and ends at x 230, while the clear button next to it covers 223 to
    // 250, the panel's right edge.
    EXPECT_TRUE(same(field, Rect(25, 27, 250 - 45, 19)));
    EXPECT_TRUE(same(b.view.clearButton().frame(), Rect(250 - 27, 22, 27, 25)));
    std::vector<DrawCall> calls = b.drawn();
    EXPECT_TRUE(b.drewBitmap(calls, b.view.placeholderBitmap()));
    EXPECT_TRUE(b.drewBitmap(calls, b.view.titleBitmap()));
    EXPECT_TRUE(b.drewRect(calls, Rect(0, 25, 250, 19))) << "the bar's background";
    EXPECT_TRUE(b.drewRect(calls, Rect(0, 44, 250, 1))) << "the divider";
    EXPECT_TRUE(b.hidden(b.view.clearButton()));

    b.h.click(20 + field.x + 5, 10 + field.y + 5);
    EXPECT_EQ(&b.view.searchField(), b.h.window.focusLayer());
    b.h.type(L"an");
    // Typing "an" reports twice, once for each letter, so the count also shows that no change was
    // reported while the view was being shown.
    EXPECT_EQ(2, b.view.changes) << "each typed character";
    calls = b.drawn();
    EXPECT_FALSE(b.drewBitmap(calls, b.view.placeholderBitmap()));
    EXPECT_FALSE(b.hidden(b.view.clearButton())) << "shown on the next frame";

    const Rect clear = b.view.clearButton().frame();
    b.h.click(20 + clear.x + clear.width / 2, 10 + clear.y + clear.height / 2);
    EXPECT_EQ(L"", b.view.searchField().getText());
    // Clearing removes both letters but adds a single report, 2 + 1 = 3.
    EXPECT_EQ(3, b.view.changes) << "the clear button reports once";
    calls = b.drawn();
    EXPECT_TRUE(b.drewBitmap(calls, b.view.placeholderBitmap()));
    EXPECT_TRUE(b.hidden(b.view.clearButton()));
}

TEST(AccountMenuView, WithoutSearchBarNothingOfItIsDrawnOrHit)
{
    ViewBed b;
    // With the search bar the content starts at 47 and is 472 high, leaving one pixel free at the
    // bottom of the 520. Without the bar it starts at 28 and grows to 491.
    EXPECT_TRUE(same(b.view.contentRect(), Rect(0, 47, 250, 520 - 47 - 1)));
    b.view.searchField().setText(L"ann");
    // Text is set and a frame run before the bar is hidden, because an empty field would hide the
    // clear button anyway and the checks below would prove little.
    b.h.frame(0.01);
    b.view.setSearchVisible(false);
    EXPECT_TRUE(same(b.view.contentRect(), Rect(0, 28, 250, 520 - 28 - 1)));
    const std::vector<DrawCall> calls = b.drawn();
    EXPECT_TRUE(b.drewBitmap(calls, b.view.titleBitmap()));
    EXPECT_FALSE(b.drewRect(calls, Rect(0, 25, 250, 19)));
    EXPECT_FALSE(b.drewRect(calls, Rect(0, 44, 250, 1)));
    EXPECT_FALSE(b.drewRect(calls, Rect(8, 29, 13, 13))) << "the icon";
    EXPECT_FALSE(b.drewBitmap(calls, b.view.placeholderBitmap()));

    // Presses where the field and the clear button were land on the panel.
    const Rect field(25, 27, 205, 19);
    b.h.click(20 + field.x + 5, 10 + field.y + 5);
    EXPECT_NE(&b.view.searchField(), b.h.window.focusLayer());
    // This is (240, 30) in the view, inside the 223 to 250 by 22 to 47 area of the clear button,
    // so a button still taking clicks would empty the text.
    b.h.click(20 + 250 - 10, 10 + 30);
    EXPECT_EQ(L"ann", b.view.searchField().getText()) << "the hidden clear button took no click";
    // Zero also shows that setting the text from code reports no change, unlike typing.
    EXPECT_EQ(0, b.view.changes);
}

TEST(AccountMenuView, SlidesFivePixelsWithTheFade)
{
    CountingView view;
    view.showAt(40, 30);
    struct Case {
        float alpha;
        float x;
    };
    // The view starts 5 pixels left of its home and moves with alpha, with fractions going up to
    // the next whole pixel. For a home of 40, alpha 0.25 gives 36.25 and so 37, and alpha 0.5
    // gives 37.5 and so 38.
    for (const Case& c : {Case{0.0f, 35.0f}, Case{0.5f, 38.0f}, Case{0.25f, 37.0f}, Case{1.0f, 40.0f}}) {
        view.setPanelAlpha(c.alpha);
        EXPECT_EQ(c.alpha, view.alpha);
        EXPECT_TRUE(same(view.frame(), Rect(c.x, 30, 250, 520))) << "alpha " << c.alpha;
    }
}

TEST(AccountMenuView, EscapeOrTheCloseButtonWithoutAMenuOnlyHides)
{
    ViewBed b;
    // The view is active but belongs to no menu, so Escape has no stack to close and must still
    // fade and hide the view itself.
    b.view.setActive(true);
    b.h.window.setFocusLayer(&b.view.searchField());
    b.h.key(keyEscape);
    for (int i = 0; i < 30; ++i)
        b.h.frame(0.01);
    EXPECT_TRUE(b.hidden(b.view));
    // The hidden view rests 5 pixels left of its home at 20, where the next slide in begins.
    EXPECT_TRUE(same(b.view.frame(), Rect(15, 10, 250, 520))) << "slid back out";
}
