// test-labels: viewer-metadata
// The text line of the metadata panel: its runs and colours, the text cut to
// four lines and rendered once, the buttons from the right, sharing while
// logged out and at the next login, and the go-to button's link check.
#include "ui/viewer/DefaultMetadataCell.h"

#include "core/msg/login/LoginManager.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "platform/win/ReturnToTesvaraWin.h"
#include "support/ButtonImages.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestPlugin.h"
#include "support/WidgetHarness.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MetadataLayout.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

::testing::Environment* const preferences = ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

typedef boost::shared_ptr<ContentItem> ItemPtr;

// The item hangs on an empty weak pointer, so no feed stands behind it and whatever the cell shows
// comes from the four values set here. The link is left blank unless a test is about the go-to
// button.
ItemPtr makeItem(const std::wstring& title, const std::wstring& description, const std::wstring& weblink = L"")
{
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    item->setInt(L"contentType", 1);
    item->setString(L"title", title);
    item->setString(L"description", description);
    item->setString(L"weblink", weblink);
    return item;
}

struct ExpectedRun {
    std::wstring text;
    float colour[4];
    int style;
};

const float kTitle[4] = {0.95f, 0.95f, 0.95f, 1.0f};
const float kColon[4] = {0.84f, 0.84f, 0.84f, 1.0f};
const float kText[4] = {0.84f, 0.84f, 0.84f, 0.84f};

// The third argument of makers like this is a real reference to four floats, so an array of
// another length does not compile. An array member cannot be initialised from another array, which
// is why the components are copied one by one.
ExpectedRun run(const std::wstring& text, const float (&colour)[4], int style)
{
    ExpectedRun r{text, {colour[0], colour[1], colour[2], colour[3]}, style};
    return r;
}

// Rows are compared one at a time because each bitmap has its own stride and the bytes past width
// * 4 are no part of the picture. The sizes must agree first, or memcmp could read past the
// smaller bitmap.
bool samePixels(const BitmapRef& a, const BitmapRef& b)
{
    if (a->width() != b->width() || a->height() != b->height())
        return false;
    for (int y = 0; y < static_cast<int>(a->height()); ++y)
        if (std::memcmp(a->pixels() + y * a->stride(), b->pixels() + y * b->stride(), a->width() * 4) != 0)
            return false;
    return true;
}

class DefaultMetadataCellTest : public ::testing::Test {
protected:
    DefaultMetadataCellTest() : c(UIController::instance()), plugin(TestPlugin::published())
    {
        // The plugin comes from a static accessor and is shared between tests, so links opened
        // earlier would otherwise still be in the list when the go-to test counts them.
        plugin.opened.clear();
        // A panel 500 pixels wide standing at (100, 300).
        panel.anchor = Vec2(0.0f, 1.0f);
        // With the anchor at (0, 1) this position is the panel's lower left corner. A panel of
        // height H covers y from 300 - H to 300, and the click and pop-up tests work out their
        // points from that.
        panel.position = Vec3(100.0f, 300.0f, 0.0f);
        panel.setBounds(0.0f, 0.0f, 500.0f, 0.0f);
        h.root.addChild(&panel);
    }
    // The controller, the login manager and the return window are singletons and outlive the
    // fixture. They are put back here so that the next test starts logged out with no panel
    // showing; the sharing test asserts exactly that before it begins.
    ~DefaultMetadataCellTest() override
    {
        panel.clear();
        h.frame(0.3);
        h.root.removeFromParent();
        LoginManager::getInstance()->restartForTesting();
        c->panelContainer()->registrationPanel.hide();
        h.queue.runUntilIdle();
        ReturnToTesvaraWin::instance()->hide();
    }

    // A new text line in the panel's upper slot, its fade run to the end.
    boost::shared_ptr<DefaultMetadataCell> show(const ItemPtr& item)
    {
        // The cell goes into the panel before any frame runs, and the two frames add up to 0.3
        // seconds for the fade.
        auto cell = boost::make_shared<DefaultMetadataCell>(item);
        panel.setUpperCell(cell);
        h.frame(0.1);
        h.frame(0.2);
        // The content height is known only once the cell is in place, so the panel gets its height
        // afterwards. The short frame that follows runs with the final bounds; tests that read
        // positions rely on it.
        panel.setBounds(0.0f, 0.0f, 500.0f, panel.contentHeight());
        h.frame(0.01);
        return cell;
    }

    // The harness is declared before the panel, so it is destroyed after it. The panel is a child
    // of the harness's root and must not outlive that root.
    WidgetHarness h{1000, 600};
    UIController* c;
    TestPlugin& plugin;
    MetadataLayout panel;
};

} // namespace

TEST_F(DefaultMetadataCellTest, TheTextRunsTakeTheTitleInBoldAndTheDescriptionAsPlainText)
{
    // Each line break becomes one space, and \r\n counts as one break, not two. In the first case
    // &nbsp; and <br/> also turn into spaces while the <b> tags vanish. The colon run appears only
    // when text stands on both sides of it, so a description made of tags alone leaves just the
    // title.
    const struct {
        const char* name;
        ItemPtr item;
        std::vector<ExpectedRun> runs;
    } cases[] = {
        {"title and description", makeItem(L"Sunset\r\nover sea", L"Warm&nbsp;light<br/>on <b>waves</b>"),
         {run(L"Sunset over sea", kTitle, 2), run(L": ", kColon, 0), run(L"Warm light on waves", kText, 0)}},
        {"line breaks of every kind", makeItem(L"a\rb\nc", L"d\r\ne"),
         {run(L"a b c", kTitle, 2), run(L": ", kColon, 0), run(L"d e", kText, 0)}},
        {"a title only", makeItem(L"Alone", L""), {run(L"Alone", kTitle, 2)}},
        {"a description only", makeItem(L"", L"<p>Just</p> this"), {run(L"Just this", kText, 0)}},
        {"a description of tags only", makeItem(L"T", L"<img src=x>"), {run(L"T", kTitle, 2)}},
        {"neither", makeItem(L"", L""), {}},
        {"no item", ItemPtr(), {}},
    };
    // The name c_ keeps the loop variable from hiding the fixture's c, which is the controller.
    for (const auto& c_ : cases) {
        SCOPED_TRACE(c_.name);
        // The cell is built on its own, without a panel or a frame, so the runs have to be
        // complete as soon as the constructor returns.
        DefaultMetadataCell cell(c_.item);
        const auto& runs = cell.text().runs();
        // The loop below indexes both lists by the same number, so a difference in length has to
        // end the test here.
        ASSERT_EQ(c_.runs.size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(c_.runs[i].text, runs[i].text);
            EXPECT_EQ(c_.runs[i].style, runs[i].style);
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(c_.runs[i].colour[k], runs[i].colour[k]) << i << " " << k;
        }
        // The go-to and fit buttons need an item; sharing is always offered.
        EXPECT_EQ(static_cast<bool>(c_.item), cell.goToButton().isEnabled());
        EXPECT_EQ(static_cast<bool>(c_.item), cell.fitButton().isEnabled());
        EXPECT_TRUE(cell.newMessageButton().isEnabled());
    }
}

TEST_F(DefaultMetadataCellTest, ALineWithoutTextIsOneFontLineAndTwentyPixelsHigh)
{
    const auto cell = show(makeItem(L"", L""));
    EXPECT_FALSE(cell->textBitmap());
    const float lineHeight = FtFont::get(0, 14, 0, FT_ENCODING_UNICODE)->lineHeight();
    // Without this check a font that failed to give a height would pass the next two lines as 0 +
    // 20 = 20.
    EXPECT_GT(lineHeight, 10.0f);
    // No bitmap exists for an empty text, yet the cell still asks for the height of one line plus
    // the 20 pixels of margin, the same sum a line with text uses.
    EXPECT_EQ(lineHeight + 20.0f, cell->preferredHeight());
    EXPECT_EQ(lineHeight + 20.0f, cell->bounds.height);
}

TEST_F(DefaultMetadataCellTest, ALongDescriptionIsCutAfterFourLinesWithAnEllipsisAndKeepsItsFirstLayout)
{
    // Ten words of five letters and seventy of six, each with a space, make 550 characters. That
    // is far more than four lines of 384 pixels hold, so the cut is certain to happen.
    std::wstring description;
    for (int i = 0; i < 80; ++i)
        description += L"word" + std::to_wstring(i) + L" ";
    const auto cell = show(makeItem(L"Long", description));
    FtFont* font = FtFont::get(0, 14, 0, FT_ENCODING_UNICODE);
    const BitmapRef text = cell->textBitmap();
    ASSERT_TRUE(text);
    // The buttons leave 500 - 10 - 27 - 5 - 27 - 5 - 27 - 15 = 384 pixels.
    EXPECT_LE(text->width(), 384.0f);
    // The height is four whole font lines, not the extent of the ink, so it can be compared
    // exactly; the width depends on where the words break and only has an upper limit.
    EXPECT_EQ(4.0f * font->lineHeight(), text->height());
    EXPECT_EQ(10.0f, cell->textRect().x);
    // The text starts 9 pixels down although the cell adds 20 to its height, which leaves 11
    // pixels below the text at the preferred height.
    EXPECT_EQ(9.0f, cell->textRect().y);
    EXPECT_EQ(text->width(), cell->textRect().width);
    EXPECT_EQ(text->height() + 20.0f, cell->preferredHeight());
    // The same text cut without the flag ends differently: the last line
    // holds the "...".
    const BitmapRef cut = font->renderTextList(cell->text(), Rect(0.0f, 0.0f, 384.0f, 4.0f * font->lineHeight()),
                                               FtFont::Wrap);
    ASSERT_TRUE(cut);
    // samePixels also answers false when the sizes differ, so a plain cut that happens to have
    // another width counts as different too.
    EXPECT_FALSE(samePixels(text, cut));

    // A narrower panel later moves the buttons but renders nothing again.
    cell->setBounds(0.0f, 0.0f, 300.0f, cell->bounds.height);
    h.frame(0.01);
    // This compares the references, not the pixels: the cell must still hold the very bitmap of
    // its first layout. Rendering again at 300 pixels would give a new one and could change the
    // preferred height.
    EXPECT_EQ(text, cell->textBitmap());
    EXPECT_EQ(text->height() + 20.0f, cell->preferredHeight());
    EXPECT_FLOAT_EQ(300.0f - 10.0f - 27.0f, cell->newMessageButton().position.x);
}

TEST_F(DefaultMetadataCellTest, TheButtonsStandFromTheRightTenPixelsDownOrCentred)
{
    DefaultMetadataCell cell(makeItem(L"T", L""));
    // From a width of 500 the right-hand button stands at 500 - 10 - 27 = 463, and each further
    // one lies 27 + 5 = 32 to the left: 431, then 399. A height of 60 exceeds 24 + 20 and gives
    // the fixed top of 10; 34 does not, so the button is centred.
    const struct {
        float height;
        float top;
    } cases[] = {
        {60.0f, 10.0f}, // taller than a button with 20 pixels to spare
        {34.0f, 5.0f},  // centred: (34 - 24) / 2
        {23.0f, -1.0f}, // centred, -0.5 rounded away from zero
    };
    for (const auto& c_ : cases) {
        SCOPED_TRACE(c_.height);
        cell.setBounds(0.0f, 0.0f, 500.0f, c_.height);
        // This cell has no parent and no window to lay it out, so the test calls layout() itself
        // after each change of the bounds.
        cell.layout();
        EXPECT_FLOAT_EQ(463.0f, cell.newMessageButton().position.x);
        EXPECT_FLOAT_EQ(431.0f, cell.goToButton().position.x);
        EXPECT_FLOAT_EQ(399.0f, cell.fitButton().position.x);
        EXPECT_FLOAT_EQ(c_.top, cell.newMessageButton().position.y);
        EXPECT_FLOAT_EQ(c_.top, cell.goToButton().position.y);
        EXPECT_FLOAT_EQ(c_.top, cell.fitButton().position.y);
    }
}

TEST_F(DefaultMetadataCellTest, TheFitButtonFollowsTheLowerBarAndTheControllersSetting)
{
    // The bar is not in this window: its updates run by hand, after the
    // line's, so the line sees the fade's last step one frame late.
    LowerNavLayer& bar = c->hudLayer()->lowerBar;
    auto frame = [&](double seconds) {
        h.frame(seconds);
        bar.update(&h.window);
    };
    // The setting lives in the shared controller, so it is set explicitly before the cell picks
    // its first image.
    c->setDetailFitToScreen(false);
    const auto cell = show(makeItem(L"T", L""));
    EXPECT_EQ(0.0f, cell->fitButton().alpha) << "invisible on the wall";
    EXPECT_TRUE(showsImage(cell->fitButton(), "md.icon.fit"));
    // The line stands on the panel's bottom at (100, 300); invisible, the
    // button takes no clicks.
    const Vec2 fitCentre(100.0f + cell->fitButton().position.x + 13.0f,
                         300.0f - cell->bounds.height + cell->fitButton().position.y + 12.0f);
    // The button is 27 by 24 pixels, so 13 and 12 reach its middle. Across the window that is 100
    // + 399 + 13 = 512.
    h.click(fitCentre.x, fitCentre.y);
    EXPECT_FALSE(c->detailFitToScreen());

    // The bar is told directly that the detail view is on display; the content layer itself never
    // switches. The button's alpha is then driven by the bar's mode value alone.
    bar.onDisplayChanged(&c->contentLayer()->detail);
    frame(0.25);
    frame(0.01);
    EXPECT_GT(cell->fitButton().alpha, 0.0f);
    EXPECT_LT(cell->fitButton().alpha, 1.0f);
    // With the two frames before it this makes 0.56 seconds, enough for the fade to reach 1. The
    // cell copies that value only in the next frame, because it is updated before the bar.
    frame(0.3);
    EXPECT_EQ(1.0f, bar.modeValue());
    frame(0.01);
    EXPECT_EQ(1.0f, cell->fitButton().alpha);

    h.click(fitCentre.x, fitCentre.y);
    EXPECT_TRUE(c->detailFitToScreen());
    EXPECT_TRUE(showsImage(cell->fitButton(), "md.icon.nofit"));
    // performClick goes past the hit test, so this second change does not depend on where the
    // button stands.
    cell->fitButton().performClick(true);
    EXPECT_FALSE(c->detailFitToScreen());
    EXPECT_TRUE(showsImage(cell->fitButton(), "md.icon.fit"));

    bar.onDisplayChanged(&c->contentLayer()->wall);
    frame(0.6);
    frame(0.01);
    EXPECT_EQ(0.0f, cell->fitButton().alpha);
}

TEST_F(DefaultMetadataCellTest, PopUpsStandTwentyPixelsAboveThePanelCentredOnItsRightEdge)
{
    const auto cell = show(makeItem(L"T", L""));
    const float height = panel.bounds.height;
    // At a height of zero the expected positions would no longer show whether the panel's height
    // is counted at all.
    ASSERT_GT(height, 0.0f);
    // A pop-up 200 wide starts at 600 - 100 = 500. For 201 the half is 100.5 and is rounded to
    // 101, so it starts at 499, on a whole pixel. An empty size gives the bare point that the send
    // panel is placed from.
    const struct {
        Vec2 size;
        Vec2 at;
    } cases[] = {
        {Vec2(200.0f, 100.0f), Vec2(100.0f + 500.0f - 100.0f, 300.0f - height - 100.0f - 20.0f)},
        {Vec2(201.0f, 10.0f), Vec2(100.0f + 500.0f - 101.0f, 300.0f - height - 10.0f - 20.0f)},
        {Vec2(0.0f, 0.0f), Vec2(600.0f, 300.0f - height - 20.0f)},
    };
    for (const auto& c_ : cases) {
        const Vec2 at = cell->panelPosition(c_.size);
        EXPECT_FLOAT_EQ(c_.at.x, at.x) << c_.size.x;
        EXPECT_FLOAT_EQ(c_.at.y, at.y) << c_.size.x;
    }
}

TEST_F(DefaultMetadataCellTest, SharingLoggedOutShowsTheRegistrationPanelThenOpensASendPanelAtLogin)
{
    PanelContainer* panels = c->panelContainer();
    const auto cell = show(makeItem(L"T", L""));
    ASSERT_TRUE(LoginManager::getInstance()->isLoggedOut());
    ASSERT_EQ(0u, panels->sendPanelCount());

    cell->newMessageButton().performClick(true);
    EXPECT_TRUE(cell->isSendPending());
    // No frame has run since the click, so only the target of the fade can be checked, not its
    // current value.
    EXPECT_EQ(1.0f, panels->registrationPanel.fadeTarget());
    const Vec2 expected = cell->panelPosition(panels->registrationPanel.size());
    EXPECT_FLOAT_EQ(expected.x, panels->registrationPanel.position.x);
    EXPECT_FLOAT_EQ(expected.y, panels->registrationPanel.position.y);
    EXPECT_EQ(0u, panels->sendPanelCount());

    // Other states leave the wish pending; "Logged In" opens the panel
    // once, at the line's place, 5 pixels down.
    loginStateChanged.emit(std::wstring(LoginManager::kAuthorizing));
    EXPECT_EQ(0u, panels->sendPanelCount());
    // The signal is sent by hand while the manager's own state stays as it was, so the cell has to
    // act on the name the signal carries.
    loginStateChanged.emit(std::wstring(LoginManager::kLoggedIn));
    EXPECT_FALSE(cell->isSendPending());
    ASSERT_EQ(1u, panels->sendPanelCount());
    const Vec2 place = cell->panelPosition(Vec2());
    EXPECT_FLOAT_EQ(place.x, panels->sendPanelAt(0)->position.x);
    EXPECT_FLOAT_EQ(place.y + 5.0f, panels->sendPanelAt(0)->position.y);
    // The wish was used up by the first login, so a repeated signal finds nothing pending and the
    // count stays at one.
    loginStateChanged.emit(std::wstring(LoginManager::kLoggedIn));
    EXPECT_EQ(1u, panels->sendPanelCount());

    // Logged in, sharing opens one at once; without an item it opens none.
    LoginManager::getInstance()->setState(LoginManager::kLoggedIn);
    cell->newMessageButton().performClick(true);
    // One panel came from the login signal and one from this click. The change of state just
    // before adds none, since no wish was pending.
    EXPECT_EQ(2u, panels->sendPanelCount());
    EXPECT_FALSE(cell->isSendPending());
    // The braces matter: with round brackets this line would declare a function instead of a cell.
    DefaultMetadataCell noItem{ItemPtr()};
    noItem.newMessageButton().performClick(true);
    EXPECT_EQ(2u, panels->sendPanelCount());
    // The panels belong to the controller's container and the fixture's destructor hides only the
    // registration panel, so they are closed here to leave none for the next test.
    panels->closeAllSendPanels();
}

TEST_F(DefaultMetadataCellTest, TheGoToButtonOpensOnlyWebLinks)
{
    const struct {
        const char* name;
        std::wstring link;
        bool opens;
    } cases[] = {
        {"a script", L"javascript:alert(1)", false},
        {"a data URL", L"data:text/html,<b>x</b>", false},
        {"no link", L"", false},
        {"a web page", L"https://127.0.0.1:1/photo/7", true},
    };
    for (const auto& c_ : cases) {
        SCOPED_TRACE(c_.name);
        plugin.opened.clear();
        DefaultMetadataCell cell(makeItem(L"T", L"", c_.link));
        cell.goToButton().performClick(true);
        // The queue is emptied before counting, so a page opened by a queued task is seen, and for
        // the refused links nothing can still be waiting to open.
        h.queue.runUntilIdle();
        // An ASSERT, since the first entry is read just below and must exist.
        ASSERT_EQ(c_.opens ? 1u : 0u, plugin.opened.size());
        if (c_.opens) {
            EXPECT_EQ(c_.link, plugin.opened[0].url);
            EXPECT_TRUE(plugin.opened[0].newTab);
            EXPECT_TRUE(plugin.opened[0].foreground);
        }
    }
}
