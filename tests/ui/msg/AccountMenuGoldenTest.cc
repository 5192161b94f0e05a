// test-labels: msg-account-ui
// The account menu drawn by the software back end and compared with a golden
// picture: logged in, three unread conversations on the badge beside
// "Inbox", the people list open beside its entry with the user and Ann
// under their count, over the menu's background strip.
#include "ui/msg/AccountMenu.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/AttachmentTesting.h"
#include "support/GoldenImage.h"
#include "support/MessagingTesting.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

using namespace tesvara;

TEST(AccountMenuGolden, LoggedInWithABadgeAndThePeopleViewOpen)
{
    const int width = 420, height = 640;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::usePinnedFonts();
    test::TestClock clock;
    ManualThreadQueue queue;
    test::MessagingReset reset;

    test::SoftwareWindow window(width, height);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
    test::coverWindowInPixels(root, width, height);
    // Owned apart, so that it can go before the queue that deletes what it
    // lets go of.
    auto menuOwner = std::make_unique<AccountMenu>();
    AccountMenu& menu = *menuOwner;
    menu.position = Vec3(0, 30, 0);
    // The heads-up display draws the strip behind the menu.
    root.onDraw = [&menu](Window* w) {
        w->clear(0.1f, 0.1f, 0.11f, 1.0f);
        menu.drawInHud(w);
    };
    root.addChild(&menu);
    window.setRootLayer(&root);
    queue.runUntilIdle();

    const uint64_t me = 1000, ann = 1002;
    test::logIn(me);
    ContactManager::getInstance()->load(true);
    MessageManager::getInstance()->load(true);
    DsObjectManager::Objects people{test::sentContact(ann, L"Ann")};
    ContactManager::getInstance()->handleDsObjects(people);
    DsObjectManager::Objects messages;
    for (uint64_t thread = 1; thread <= 3; ++thread)
        messages.push_back(test::sentMessage(100 + thread, thread, 100, ann, me, {}));
    DsObjectManager::saveObjects(messages);
    queue.runUntilIdle();
    menu.showView(AccountMenu::PeopleView);

    for (int i = 0; i < 60; ++i) {
        clock.step(0.01);
        window.requestRedraw();
        window.renderFrame();
    }
    window.setRootLayer(nullptr);
    menu.removeFromParent();
    ASSERT_TRUE(window.frameBuffer);
    // Anti-aliased text may shade a little differently with another FreeType.
    EXPECT_TRUE(test::matchesGoldenWithin(*window.frameBuffer, "ui/account-menu.png", 8, 60));
    menuOwner.reset();
    test::MessagingReset::reset();
    queue.runUntilIdle();
}
