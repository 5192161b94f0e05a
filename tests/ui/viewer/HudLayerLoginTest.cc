// test-labels: msg-account-ui msg-mail-ui threads
// Signing in from the heads-up display against the fake messaging service
// on loopback: the top bar's button opens the sign-in panel, the typed
// account logs in, the panel fades out emptied and the account menu slides
// in, with scripted input under the test clock; then the selected item is
// shared with a contact of the people list.
#include "ui/viewer/HudLayer.h"

#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "feeds/ContentItem.h"
#include "platform/shim/msg/IdleWait.h"
#include "render/BitmapManager.h"
#include "ui/msg/PeopleListCell.h"
#include "ui/msg/SendPanel.h"
#include "render/LayerEvent.h"
#include "support/ImageServer.h"
#include "support/MessagingServerTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestImages.h"
#include "support/WidgetHarness.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>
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
        UIController::instance()->selectItem(boost::shared_ptr<ContentItem>(), false);
        LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
        // Thumbnail downloads end before the queue goes.
        BitmapManager& manager = BitmapManager::instance();
        EXPECT_TRUE(bed.runUntil([&] {
            return manager.inFlightCount() == 0 && manager.pendingCount() == 0 && shim::outsideWorkCount() == 0;
        }));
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
    // A click at the middle of a layer wherever it sits.
    void clickMiddle(Layer2D& layer)
    {
        const Vec2 world = layer.localToWindow(layer.bounds.width / 2.0f, layer.bounds.height / 2.0f);
        const Vec2 pixel = h.window.worldToPixels(world.x, world.y);
        h.click(pixel.x, pixel.y);
    }
    // Signs in as ann from the top bar's button.
    void logInThroughThePanel()
    {
        LoginPanel& panel = hud.panels.loginPanel;
        click(hud.upperBar.loginButton, Vec2(0, 0));
        settle();
        ASSERT_EQ(1.0f, panel.alpha);
        const Vec2 origin(panel.frame().x, panel.frame().y);
        EXPECT_EQ(&panel.emailField(), h.window.focusLayer());
        h.type(L"ann");
        click(panel.passwordField(), origin);
        h.type(L"pw");
        h.key(keyEnter);
        ASSERT_TRUE(bed.runUntil([] { return LoginManager::getInstance()->isLoggedIn(); }));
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

    v.logInThroughThePanel();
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

TEST(HudLayerLogin, TheSelectedItemIsSharedWithAContactOfThePeopleList)
{
    test::ImageServer images;
    images.serve("/shared.png", test::encodePng(8, 4, std::vector<test::Rgba>(32, test::Rgba{})), "image/png");
    ViewerBed v;
    const uint64_t user = v.bed.service.addAccount("ann", "pw");
    v.bed.service.addContacts(user, 1);
    const boost::shared_ptr<ContentItem> item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    item->setString(L"title", L"Shared");
    item->setStringList(L"thumbnailUrls", {images.url("/shared.png")});
    UIController::instance()->selectItem(item, false);

    v.logInThroughThePanel();
    ContactManager* contacts = ContactManager::getInstance();
    ASSERT_TRUE(v.bed.runUntil([&] { return contacts->count() == 2; })) << "the user and one friend";
    v.settle();
    AccountMenu& menu = v.hud.accountMenu;
    const float step = menu.sideMenu().itemY(1);
    v.h.click(20, 30 + 5 + menu.sideMenu().itemY(2) + step / 2);
    v.settle();
    ASSERT_EQ(AccountMenu::PeopleView, menu.view());
    ListView& list = menu.peopleView().listView();
    ASSERT_EQ(2u, list.rowCount());
    // The user's own contact comes first.
    PeopleListCell* friendRow = dynamic_cast<PeopleListCell*>(list.cellForKey(list.keyAt(1)));
    ASSERT_TRUE(friendRow);
    EXPECT_EQ(L"Friend <0> & co", friendRow->title());

    v.clickMiddle(*friendRow);
    v.settle();
    ASSERT_EQ(1u, v.hud.panels.sendPanelCount());
    SendPanel* panel = v.hud.panels.sendPanelAt(0);
    ASSERT_EQ(1u, panel->recipientsField().cellCount());
    EXPECT_EQ(friendRow->contactId(), panel->recipientsField().cellAt(0)->contactId());
    ASSERT_EQ(1u, panel->composeField().contentItems().size());
    EXPECT_EQ(&panel->composeField().textField(), v.h.window.focusLayer());
    v.h.type(L"Look");

    v.clickMiddle(panel->sendButton());
    ASSERT_TRUE(v.bed.settle());
    ASSERT_EQ(1, v.bed.sent("Messages/Send"));
    std::string envelope;
    for (const auto& request : v.bed.service.requests())
        if (request.type == "Messages" && request.method == "Send")
            envelope = request.envelope;
    const std::string friendId = std::to_string(contacts->serverIdOf(friendRow->contactId()).value());
    EXPECT_NE(std::string::npos, envelope.find("<RecipientId>" + friendId + "</RecipientId>")) << envelope;
    EXPECT_NE(std::string::npos, envelope.find("<Title>Shared</Title>")) << envelope;
    EXPECT_NE(std::string::npos, envelope.find("<Body>Look</Body>")) << envelope;
    EXPECT_EQ(std::vector<std::string>(), v.bed.service.problems());
}
