// test-labels: failures-shown viewer-hud msg-account-ui threads
// The heads-up display of a signed-in user over a wall, drawn by the software
// back end under the test clock and compared with golden pictures: the
// account menu clear of the "Discover" tab, and the notice of a message sent
// from a panel that New Message opened at the corner, inside the window.
#include "ui/viewer/HudLayer.h"

#include "feeds/ContentItem.h"
#include "platform/win/WindowPixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/MessagingTesting.h"
#include "support/PinnedFonts.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/WallTesting.h"
#include "ui/msg/AccountMenu.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kWidth = 1024;
const int kHeight = 768;

class SignedInHudGoldenTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        usePinnedFonts();
        feed = makeWallTestFeed(12);
    }
    void TearDown() override
    {
        UIController* controller = UIController::instance();
        controller->panelContainer()->closeAllSendPanels();
        window.setRootLayer(nullptr);
        controller->mainLayer()->content.setDisplay(nullptr, false);
        controller->setFeed(ContentFeed::Ptr());
        MessagingReset::reset();
        runQueueUntil(queue, [&] { return true; });
        BitmapLoaderFixture::TearDown();
    }

    // The wall with the display shown and the user signed in.
    MainLayer& showSignedIn()
    {
        UIController* controller = UIController::instance();
        MainLayer& main = *controller->mainLayer();
        window.setRootLayer(&main);
        window.mouseMove(0.9f, 0.5f, 0);
        controller->setFeed(feed);
        main.content.setDisplay(&main.content.wall, false);
        main.hud.upperBar.clearFeedIcon();
        logIn(1000);
        frames(90);
        return main;
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.step(1.0 / 30.0);
            window.requestRedraw();
            window.renderFrame();
            runQueueUntil(queue, [&] { return true; });
        }
    }

    TestClock clock{1.0e9};
    SoftwareWindow window{kWidth, kHeight};
    MessagingReset reset;
    boost::shared_ptr<WallTestFeed> feed;
};

} // namespace

TEST_F(SignedInHudGoldenTest, TheAccountMenuIsClearOfTheDiscoverTab)
{
    MainLayer& main = showSignedIn();
    EXPECT_EQ(main.hud.showValue(), 1.0);
    EXPECT_EQ(main.hud.accountMenu.alpha, 1.0f);
    const Rect menu = main.hud.accountMenu.frame();
    const Rect tab = main.hud.discoverButton.frame();
    EXPECT_TRUE(menu.y + menu.height <= tab.y || tab.y + tab.height <= menu.y)
        << "menu " << menu.y << "+" << menu.height << ", tab " << tab.y << "+" << tab.height;
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/hud-signed-in.png"));
}

TEST_F(SignedInHudGoldenTest, TheSentNoticeOfAPanelAtTheCornerLiesInsideTheWindow)
{
    MainLayer& main = showSignedIn();
    main.hud.accountMenu.showView(AccountMenu::NewMessageView);
    PanelContainer* panels = UIController::instance()->panelContainer();
    ASSERT_EQ(1u, panels->sendPanelCount());
    SendPanel* panel = panels->sendPanelAt(0);
    // What the panel tells its container once the service took its message.
    panels->showMessageSent(Vec2(panel->position.x, panel->position.y));
    panels->closeAllSendPanels();
    frames(10);

    NotificationPanel& notice = panels->notificationPanel;
    EXPECT_EQ(L"Your message has been sent!", notice.firstText());
    const Vec2 topLeft = notice.localToWindow(notice.plateRect().x, notice.plateRect().y);
    const Vec2 bottomRight = notice.localToWindow(notice.plateRect().x + notice.plateRect().width,
                                                  notice.plateRect().y + notice.plateRect().height);
    const Vec2 low = window.worldToPixels(topLeft.x, topLeft.y);
    const Vec2 high = window.worldToPixels(bottomRight.x, bottomRight.y);
    EXPECT_GE(std::min(low.x, high.x), 0.0f);
    EXPECT_LE(std::max(low.x, high.x), static_cast<float>(kWidth));
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/hud-sent-notice.png"));
}
