// test-labels: msg-account-ui threads
// Signing in from the heads-up display against the fake messaging service
// on loopback: the top bar's button opens the sign-in panel, the typed
// account logs in, the panel fades out emptied and the account menu slides
// in, with scripted input under the test clock.
#include "ui/viewer/HudLayer.h"

#include "core/msg/login/LoginManager.h"
#include "render/LayerEvent.h"
#include "support/MessagingServerTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/WidgetHarness.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

::testing::Environment* const preferences = ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// The centre of a layer, in window pixels, for a layer whose parents sit at
// their positions without anchors.
Vec2 centreOf(Layer2D& layer, const Vec2& parentOrigin)
{
    const Rect f = layer.frame();
    return Vec2(parentOrigin.x + f.x + f.width / 2, parentOrigin.y + f.y + f.height / 2);
}

// The harness first: the bed's queue, installed after the harness's, is
// the one the program's posts go to.
struct ViewerBed {
    ViewerBed() : main(*UIController::instance()->mainLayer()), hud(main.hud)
    {
        h.window.setRootLayer(&main);
        bed.queue.runUntilIdle();
        settle();
    }
    ~ViewerBed()
    {
        LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
        hud.panels.loginPanel.hide();
        settle();
        bed.settle();
        h.window.setRootLayer(nullptr);
        bed.queue.runUntilIdle();
    }
    void settle()
    {
        for (int i = 0; i < 50; ++i) {
            bed.queue.runUntilIdle();
            h.frame(0.01);
        }
    }
    void click(Layer2D& layer, const Vec2& parentOrigin)
    {
        const Vec2 at = centreOf(layer, parentOrigin);
        h.click(at.x, at.y);
    }

    WidgetHarness h{1024, 768};
    test::ServerTestBed bed;
    MainLayer& main;
    HudLayer& hud;
};

} // namespace

TEST(HudLayerLogin, SigningInFadesThePanelOutEmptiedAndTheAccountMenuIn)
{
    ViewerBed v;
    v.bed.service.addAccount("ann", "pw");
    LoginPanel& panel = v.hud.panels.loginPanel;
    AccountMenu& menu = v.hud.accountMenu;
    EXPECT_EQ(0.0f, menu.sideMenu().alpha) << "hidden while logged out";

    v.click(v.hud.upperBar.loginButton, Vec2(0, 0));
    v.settle();
    ASSERT_EQ(1.0f, panel.alpha);
    const Vec2 origin(panel.frame().x, panel.frame().y);
    EXPECT_EQ(&panel.emailField(), v.h.window.focusLayer());
    v.h.type(L"ann");
    v.click(panel.passwordField(), origin);
    v.h.type(L"pw");
    v.h.key(keyEnter);
    ASSERT_TRUE(v.bed.runUntil([] { return LoginManager::getInstance()->isLoggedIn(); }));
    EXPECT_EQ(1, v.bed.sent("Auth/Challenge"));

    // Half way through the menu's 0.3 s slide.
    v.h.frame(0.15);
    EXPECT_GT(menu.sideMenu().alpha, 0.0f);
    EXPECT_LT(menu.sideMenu().alpha, 1.0f);
    v.settle();
    EXPECT_TRUE(panel.flags & Layer::hidden);
    EXPECT_EQ(L"", panel.emailField().getText());
    EXPECT_EQ(L"", panel.passwordField().getText());
    EXPECT_EQ(1.0f, menu.sideMenu().alpha);
    EXPECT_EQ(0.0f, menu.sideMenu().frame().x);
    EXPECT_EQ(0.0f, menu.frame().x);
    EXPECT_EQ(30.0f, menu.frame().y);
    EXPECT_EQ(1.0f, menu.alpha);

    // The menu takes clicks now: "People" opens its view.
    const float step = menu.sideMenu().itemY(1);
    v.h.click(20, 30 + 5 + menu.sideMenu().itemY(2) + step / 2);
    EXPECT_EQ(AccountMenu::PeopleView, menu.view());
    EXPECT_EQ(std::vector<std::string>(), v.bed.service.problems());
}
