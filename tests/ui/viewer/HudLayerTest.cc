// test-labels: viewer-hud
// The heads-up display in a recording window under the test clock: its
// layout at two widths, the bars sliding with the show value, the hide
// rules, the panel container and the top bar's parts.
#include "ui/viewer/HudLayer.h"

#include "core/msg/login/LoginManager.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/Bitmap.h"
#include "render/LayerEvent.h"
#include "support/ButtonImages.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "support/TestClock.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/MetadataCell.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Exercises the heads-up display on the one MainLayer that UIController keeps for the whole
// process, so a state left behind by one test would reach the next. HudTest mounts that layer in a
// recording window of its own, and its destructor puts the shared parts back to rest. The tests
// change layers directly or through window input, let time pass with frame() or idle(), and then
// compare positions, alphas and fade targets. Nothing moves between frames, because the clock
// advances by explicit steps.
PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

// A metadata line of a fixed height.
class FixedCell : public MetadataCell {
public:
    // The item pointer is empty and relayout() does nothing, so the height given here is what the
    // metadata panel has to stack.
    explicit FixedCell(float height_) : MetadataCell(boost::shared_ptr<ContentItem>()), height(height_) {}
    void relayout() override {}
    float preferredHeight() override { return height; }
    void detach() override {}
    float height;
};

// The viewer's root with its display in a window of the given size.
class HudTest : public ::testing::Test {
protected:
    explicit HudTest(int width = 1024, int height = 768)
        : window(width, height), main(*UIController::instance()->mainLayer()), hud(main.hud)
    {
        // The layer must be mounted before the queue runs and the frame is drawn. The zero-length
        // frame lays everything out without moving any animation on.
        window.setRootLayer(&main);
        queue.runUntilIdle();
        frame(0.0);
    }
    ~HudTest() override
    {
        // The order matters from here on: states are reset first, frames then carry the resulting
        // animations to their end, and the root is taken off the window last, since frames reach
        // only a mounted layer.
        LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
        queue.runUntilIdle();
        // The lower bar keeps its look without a display: back to the wall's.
        main.content.setDisplay(&main.content.wall, false);
        // A full second on the wall lets the lower bar finish its change of look before the
        // display is taken away on the next line.
        frame(1.0);
        main.content.setDisplay(nullptr, false);
        hud.metadata.clear();
        hud.accountMenu.showView(0);
        hud.setHudHidden(false);
        hud.panels.loginPanel.hide();
        hud.panels.registrationPanel.hide();
        hud.upperBar.search.field.setText(L"");
        window.setFocusLayer(nullptr);
        // Every animation at rest under this test's clock.
        frame(1.0);
        frame(1.0);
        window.setRootLayer(nullptr);
        queue.runUntilIdle();
    }

    void frame(double seconds = 1.0 / 30.0)
    {
        // Time moves first, so the frame is drawn at the new time, and the queue is emptied last,
        // so work posted while drawing has run before the caller checks anything.
        clock.step(seconds);
        window.renderFrame();
        queue.runUntilIdle();
    }
    // The pointer moves to a window pixel.
    void moveTo(float px, float py)
    {
        // Tests speak in window pixels from the top left, while the window's input calls take
        // world coordinates.
        const Vec2 world = window.pixelsToWorld(px, py);
        window.mouseMove(world.x, world.y, 0);
    }
    void click(float px, float py)
    {
        // The frame between the move and the press is drawn without stepping the clock, so a click
        // uses up no animation time.
        moveTo(px, py);
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
        window.mouseButton(0, false, 1, 0);
    }
    // Frames without input for that long.
    void idle(double seconds)
    {
        // The small tolerance keeps rounding in the repeated sum of 0.1 from adding a frame: 2.6
        // seconds gives 26 frames, not 27.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1)
            frame(0.1);
    }
    void showDetail() { main.content.setDisplay(&main.content.detail, false); }

    // The fonts, the program's thread and the clock, before the layers.
    struct Fonts {
        // Members are initialised in declaration order, so this runs before the window exists and
        // before UIController::instance() can build the layers. Moving the member further down
        // would let text be measured with other fonts.
        Fonts() { usePinnedFonts(); }
    } fonts;
    ManualThreadQueue queue;
    TestClock clock;
    RecordingWindow window;
    // The controller's, built once for the process.
    MainLayer& main;
    HudLayer& hud;
};

// The position marks the anchor point, and the anchor is a fraction of the size. A layer 500 wide
// with anchor 0.5 at position 450 therefore starts at 450 - 250 = 200.
Rect frameOf(const Layer2D& layer)
{
    return Rect(layer.position.x - layer.anchor.x * layer.bounds.width,
                layer.position.y - layer.anchor.y * layer.bounds.height, layer.bounds.width, layer.bounds.height);
}

void expectFrame(const Layer2D& layer, float x, float y, float width, float height, const char* name)
{
    // These are expectations rather than assertions, so one misplaced layer reports all its wrong
    // sides, each labelled with the name.
    const Rect frame = frameOf(layer);
    EXPECT_FLOAT_EQ(frame.x, x) << name;
    EXPECT_FLOAT_EQ(frame.y, y) << name;
    EXPECT_FLOAT_EQ(frame.width, width) << name;
    EXPECT_FLOAT_EQ(frame.height, height) << name;
}

// The parameter pairs a window width with the metadata width expected there; the height stays 600
// for both.
class HudLayoutTest : public HudTest, public ::testing::WithParamInterface<std::pair<int, float>> {
protected:
    HudLayoutTest() : HudTest(GetParam().first, 600) {}
};

TEST_P(HudLayoutTest, PlacesItsPartsInWindowPixels)
{
    const float w = static_cast<float>(GetParam().first);
    hud.metadata.setLowerCell(boost::make_shared<FixedCell>(30.0f));
    // The long frame lets running animations finish, and the short one after it lays out from the
    // finished values.
    frame(1.0);
    frame();
    UpperNavLayer& bar = hud.upperBar;
    expectFrame(bar, 0, 0, w, 36, "upper bar");
    expectFrame(hud.lowerBar, 0, 600 - 43, w, 43, "lower bar");
    expectFrame(bar.loginButton, 0, 0, 74, 32, "login");
    expectFrame(bar.backButton, 74, 0, 25, 36, "back");
    // Forward starts at 98, one pixel inside the back button, which ends at 74 + 25 = 99.
    expectFrame(bar.forwardButton, 98, 0, 25, 36, "forward");
    // The path fills what is left between 134 and five pixels before the search box. At width 900
    // the search box starts at 571, so the path is 571 - 5 - 134 = 432 wide.
    expectFrame(bar.navPath, 134, 4, w - 329 - 5 - 134, 27, "feed icon");
    expectFrame(bar.search, w - 329, 3, 260, 26, "search");
    expectFrame(bar.minimizeButton, w - 59, 0, 34, 34, "minimise");
    expectFrame(bar.closeButton, w - 34, 0, 34, 34, "close");
    const float metadataWidth = GetParam().second;
    // The panel is centred and its bottom touches the lower bar: at width 900 it starts at (900 -
    // 500) / 2 = 200, and its top is 600 - 43 - 30 = 527.
    expectFrame(hud.metadata, std::round((w - metadataWidth) / 2), 600 - 43 - 30, metadataWidth, 30, "metadata");
    EXPECT_EQ(hud.discoverButton.position.x, -10.0f);
    EXPECT_EQ(hud.discoverButton.position.y, 46.0f);
    EXPECT_EQ(hud.shopButton.position.y, 76.0f);
    EXPECT_EQ(hud.status.position.x, std::round(w / 2));
    EXPECT_EQ(hud.status.position.y, 240.0f);
    expectFrame(hud.panels, 0, 0, w, 600, "panels");
    expectFrame(hud.panels.adPanel, 0, 0, w, 600, "about panel");
    EXPECT_EQ(main.backgroundAlpha, 1.0f);
}

// The two widths show that the metadata width is no fixed share of the window: 500 of 900, but 800
// of 1600.
INSTANTIATE_TEST_SUITE_P(Widths, HudLayoutTest,
                         ::testing::Values(std::make_pair(900, 500.0f), std::make_pair(1600, 800.0f)));

TEST_F(HudTest, TheBarsSlideOutAndTheBackgroundFadesWithTheShowValue)
{
    hud.metadata.setLowerCell(boost::make_shared<FixedCell>(30.0f));
    frame(1.0);
    const float discoverWidth = hud.discoverButton.bounds.width;
    struct Case {
        double step;
        float s;
    };
    hud.setHudHidden(true);
    // The steps add up, since each case continues from the last: 0, 0.25, 0.5 and 1.5 seconds
    // after hiding. The value falls evenly over half a second, and the last case checks that it
    // stops at 0. At 0.5 the upper bar is at -18 and the lower bar at 768 - 21.5 = 746.5.
    for (const Case& c : {Case{0.0, 1.0f}, Case{0.25, 0.5f}, Case{0.25, 0.0f}, Case{1.0, 0.0f}}) {
        SCOPED_TRACE(c.s);
        frame(c.step);
        EXPECT_NEAR(hud.showValue(), c.s, 1e-4);
        EXPECT_NEAR(hud.upperBar.position.y, (c.s - 1.0f) * 36.0f, 1e-3);
        EXPECT_NEAR(hud.upperBar.alpha, c.s, 1e-4);
        EXPECT_NEAR(hud.lowerBar.position.y, 768.0f - 43.0f * c.s, 1e-3);
        EXPECT_NEAR(hud.lowerBar.alpha, c.s, 1e-4);
        EXPECT_NEAR(main.backgroundAlpha, c.s, 1e-4);
        EXPECT_NEAR(hud.discoverButton.position.x, (c.s - 1.0f) * discoverWidth - 10.0f, 1e-3);
        EXPECT_NEAR(hud.discoverButton.alpha, c.s, 1e-4);
        EXPECT_NEAR(hud.categoryMenu.position.x, (c.s - 1.0f) * hud.categoryMenu.bounds.width, 1e-3);
        EXPECT_NEAR(hud.metadata.alpha, c.s, 1e-4);
        // Half a pixel is allowed because the bar can stand between pixels, as at 746.5, where a
        // panel placed on whole pixels cannot meet it exactly.
        EXPECT_NEAR(frameOf(hud.metadata).y + hud.metadata.bounds.height, hud.lowerBar.position.y, 0.5f)
            << "stands on the lower bar";
    }
    EXPECT_EQ(hud.upperBar.position.y + 36.0f, 0.0f) << "out of the window";
    EXPECT_EQ(hud.lowerBar.position.y, 768.0f);
    EXPECT_EQ(hud.discoverButton.position.x, -discoverWidth - 10.0f) << "moved left by its width";

    hud.setHudHidden(false);
    // Longer than the half second the slide takes, so the exact resting values can be compared.
    frame(0.6);
    EXPECT_EQ(hud.showValue(), 1.0);
    EXPECT_EQ(hud.upperBar.position.y, 0.0f);
    EXPECT_EQ(main.backgroundAlpha, 1.0f);
}

TEST_F(HudTest, HidesOnlyWhenIdleInTheDetailView)
{
    // The metadata panel stands on the lower bar, 101 pixels high in the
    // detail view.
    hud.metadata.setLowerCell(boost::make_shared<FixedCell>(30.0f));
    showDetail();
    hud.wake();
    frame(0.6);
    frame(0.6);
    frame();
    // Taken once the lower bar has grown to 101 pixels and reused for the pointer cases below. The
    // assertions make sure the rectangle is the settled one, from 637 to 667, before a pointer is
    // aimed at it.
    const Rect metadata = frameOf(hud.metadata);
    ASSERT_EQ(metadata.height, 30.0f);
    ASSERT_EQ(metadata.y + metadata.height, 768.0f - 101.0f);
    struct Case {
        const char* name;
        bool detail;
        Vec2 pointer;
        int accountView;
        double idleFor;
        bool hidden;
    };
    const Vec2 open(500.0f, 300.0f);
    // The idle times bracket the delay. With the 0.1 second frame that follows the last move, 2.4
    // seconds must leave the display up and 2.7 must hide it. The other cases wait 5 seconds, well
    // past the delay, so only their own condition can keep it shown.
    const Case cases[] = {
        {"the wall never hides", false, open, 0, 5.0, false},
        {"detail view, not yet idle", true, open, 0, 2.3, false},
        {"detail view, idle", true, open, 0, 2.6, true},
        {"pointer on the top bar", true, Vec2(500.0f, 20.0f), 0, 5.0, false},
        {"pointer on the lower bar", true, Vec2(500.0f, 750.0f), 0, 5.0, false},
        {"pointer on the metadata", true, Vec2(metadata.x + 5.0f, metadata.y + 5.0f), 0, 5.0, false},
        {"an account view is open", true, open, 5, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.detail)
            showDetail();
        else
            main.content.setDisplay(&main.content.wall, false);
        // Account views open only while signed in.
        LoginManager::getInstance()->setState(c.accountView != 0 ? LoginManager::kLoggedIn
                                                                 : LoginManager::kNotLoggedIn);
        hud.accountMenu.showView(c.accountView);
        // If the view were refused, the display would hide and the case would fail for a
        // misleading reason, so this is checked first.
        ASSERT_EQ(c.accountView, hud.accountMenu.view());
        // The last input is the move onto the point.
        moveTo(c.pointer.x + 1.0f, c.pointer.y);
        frame(0.1);
        moveTo(c.pointer.x, c.pointer.y);
        frame(0.1);
        ASSERT_FALSE(hud.isHudHidden());
        idle(c.idleFor);
        EXPECT_EQ(hud.isHudHidden(), c.hidden);
        hud.accountMenu.showView(0);
        hud.setHudHidden(false);
    }

    // Hidden metadata keeps nothing shown.
    showDetail();
    // The same point kept the display up in the cases above; now only the hidden flag differs.
    moveTo(metadata.x + 5.0f, metadata.y + 5.0f);
    frame(0.1);
    hud.metadata.flags |= Layer::hidden;
    idle(2.6);
    EXPECT_TRUE(hud.isHudHidden());
    hud.metadata.flags &= ~Layer::hidden;

    // Any input shows it again.
    const std::function<void()> inputs[] = {
        [&] { moveTo(510.0f, 310.0f); },
        [&] { window.mouseWheel(0.0f, 5.0f, 0); },
        [&] { window.mouseButton(1, true, 1, 0); },
    };
    for (const auto& input : inputs) {
        // Puts the pointer somewhere other than the first input's target, so that input really
        // moves it. The display is then hidden directly, without waiting for idleness.
        moveTo(500.0f, 300.0f);
        frame(0.1);
        hud.setHudHidden(true);
        frame(1.0);
        ASSERT_TRUE(hud.isHudHidden());
        input();
        frame(0.1);
        EXPECT_FALSE(hud.isHudHidden());
        // Released after the check, so that the release cannot be what brought the display back.
        window.mouseButton(1, false, 1, 0);
    }

    // So does a change of display.
    hud.setHudHidden(true);
    main.content.setDisplay(&main.content.wall, false);
    // No frame runs in between: the change of display itself must show it.
    EXPECT_FALSE(hud.isHudHidden());
}

TEST_F(HudTest, ThePanelContainerPlacesItsPanels)
{
    PanelContainer& panels = hud.panels;
    ASSERT_EQ(panels.children.size(), 4u);
    EXPECT_EQ(panels.children[0], &panels.loginPanel);
    EXPECT_EQ(panels.children[1], &panels.registrationPanel);
    EXPECT_EQ(panels.children[2], &panels.notificationPanel);
    EXPECT_EQ(panels.children[3], &panels.adPanel);
    EXPECT_EQ(frameOf(panels.loginPanel).x, 8.0f);
    EXPECT_EQ(frameOf(panels.loginPanel).y, 56.0f);
    EXPECT_EQ(frameOf(panels.registrationPanel).x, 100.0f);
    EXPECT_EQ(frameOf(panels.registrationPanel).y, 150.0f);

    // No frame runs in this test, so the fade target is compared rather than the alpha, which has
    // had no time to move.
    panels.showLoginPanel(Vec2(20.0f, 60.0f));
    EXPECT_EQ(panels.loginPanel.fadeTarget(), 1.0f);
    panels.showLoginPanel(Vec2(200.0f, 300.0f));
    EXPECT_EQ(frameOf(panels.loginPanel).x, 20.0f) << "shown: not moved";
    EXPECT_EQ(frameOf(panels.loginPanel).y, 60.0f);

    panels.showRegistrationPanel(Vec2(100.0f, 150.0f));
    EXPECT_EQ(panels.registrationPanel.fadeTarget(), 1.0f);
    // The two panels exclude each other: showing either one sends the other's target to 0.
    EXPECT_EQ(panels.loginPanel.fadeTarget(), 0.0f);
    panels.showLoginPanel(Vec2(8.0f, 56.0f));
    EXPECT_EQ(panels.loginPanel.fadeTarget(), 1.0f);
    EXPECT_EQ(panels.registrationPanel.fadeTarget(), 0.0f);
    // Its target had gone back to 0, so the login panel counted as not shown and took the new
    // position, unlike in the second call above.
    EXPECT_EQ(frameOf(panels.loginPanel).x, 8.0f);
}

TEST_F(HudTest, TheSignInButtonFollowsTheLoginState)
{
    UpperNavLayer& bar = hud.upperBar;
    LoginManager* login = LoginManager::getInstance();
    EXPECT_TRUE(showsImage(bar.loginButton, "un.login"));
    login->setState(LoginManager::kLoggedIn);
    EXPECT_TRUE(bar.isSignedIn());
    EXPECT_TRUE(showsImage(bar.loginButton, "un.logout"));
    // The same state again: the button is left alone.
    bar.loginButton.setImages(getUiPart("un.back"), getUiPart("un.back.dn"));
    bar.onLoginState(LoginManager::kLoggedIn);
    EXPECT_TRUE(showsImage(bar.loginButton, "un.back"));
    login->setState(LoginManager::kNotLoggedIn);
    EXPECT_TRUE(showsImage(bar.loginButton, "un.login"));

    // While authorising a click does nothing; signed out it opens the panel.
    login->setState(LoginManager::kAuthorizing);
    bar.loginButton.performClick(true);
    EXPECT_EQ(hud.panels.loginPanel.fadeTarget(), 0.0f);
    login->setState(LoginManager::kNotLoggedIn);
    // Moved away first, so finding it at 8, 56 afterwards proves that the click placed it.
    hud.panels.loginPanel.setFrame(300.0f, 300.0f, hud.panels.loginPanel.bounds.width,
                                   hud.panels.loginPanel.bounds.height);
    bar.loginButton.performClick(true);
    EXPECT_EQ(hud.panels.loginPanel.fadeTarget(), 1.0f);
    EXPECT_EQ(frameOf(hud.panels.loginPanel).x, 8.0f);
    EXPECT_EQ(frameOf(hud.panels.loginPanel).y, 56.0f);
}

TEST_F(HudTest, IconsAreScaledDownToTheirBoxes)
{
    UpperNavLayer& bar = hud.upperBar;
    // The box is 27 high, so an icon of 40 by 54 is halved to 20 by 27.
    bar.setFeedIcon(BitmapSlice(Bitmap::create(40, 54)));
    frame();
    const Rect& feedIcon = bar.navPath.iconRect();
    EXPECT_EQ(feedIcon.x, 0.0f);
    EXPECT_EQ(feedIcon.y, 0.0f);
    EXPECT_EQ(feedIcon.width, 20.0f);
    EXPECT_EQ(feedIcon.height, 27.0f);
    // An icon that already fits is not enlarged. Centring gives (27 - 16) / 2 = 5.5, which rounds
    // to 6.
    bar.setFeedIcon(BitmapSlice(Bitmap::create(16, 16)));
    frame();
    EXPECT_EQ(bar.navPath.iconRect().width, 16.0f);
    EXPECT_EQ(bar.navPath.iconRect().y, 6.0f) << "centred";

    struct Case {
        int width, height;
        float drawnWidth, drawnHeight;
    };
    // The width limits the first icon: 32 by 16 shrinks by 20 / 32 to 20 by 10 and sits at (26 -
    // 10) / 2 = 8. The second keeps its size and sits at 5.
    for (const Case& c : {Case{32, 16, 20, 10}, Case{16, 16, 16, 16}}) {
        bar.search.setProviderIcon(BitmapSlice(Bitmap::create(c.width, c.height)), 0);
        frame();
        EXPECT_EQ(bar.search.iconRect().width, c.drawnWidth);
        EXPECT_EQ(bar.search.iconRect().height, c.drawnHeight);
        EXPECT_EQ(bar.search.iconRect().x, 5.0f);
        EXPECT_EQ(bar.search.iconRect().y, std::round((26.0f - c.drawnHeight) / 2));
    }
}

TEST_F(HudTest, TheSearchFieldOpensOnAClickAndClosesOnAClickOutside)
{
    SearchLayer& search = hud.upperBar.search;
    std::vector<bool> opened;
    struct Receiver : sigslot::has_slots<> {
        std::vector<bool>* seen;
        void onExpanded(bool value) { seen->push_back(value); }
    } receiver;
    // The vector is declared before the receiver and so outlives it; the receiver's has_slots base
    // drops the connection when the test ends.
    receiver.seen = &opened;
    search.expandedChanged.connect(&receiver, &Receiver::onExpanded);
    search.field.setText(L"red car");
    const Rect field = frameOf(search);

    click(field.x + 100.0f, field.y + 10.0f);
    frame(0.1);
    EXPECT_TRUE(search.isExpanded());
    // "red car" has seven characters, so the range 0 to 7 covers all of it.
    EXPECT_EQ(search.field.selectionRange(), std::make_pair(0, 7)) << "the text is selected";
    EXPECT_NEAR(search.expansionValue(), 0.5f, 1e-3) << "half of 0.2 s";
    frame(0.2);
    EXPECT_EQ(search.expansionValue(), 1.0f);
    EXPECT_EQ(search.menu.alpha, 1.0f);

    click(500.0f, 400.0f);
    // Closing takes longer than opening: 0.15 of 0.3 seconds is half way, and the next 0.2 seconds
    // pass the end, where the value must stop at 0.
    frame(0.15);
    EXPECT_FALSE(search.isExpanded());
    EXPECT_NEAR(search.expansionValue(), 0.5f, 1e-3) << "half of 0.3 s";
    frame(0.2);
    EXPECT_EQ(search.expansionValue(), 0.0f);
    // One signal for each change, and none for the frames in between.
    EXPECT_EQ(opened, (std::vector<bool>{true, false}));
}

} // namespace
