// test-labels: msg-mail-ui
// The mail view drawn by the software back end and compared with a golden
// picture: three conversations, the newest unread, the second selected with
// its messages below the splitter and the reply field at the bottom.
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

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

// Logs in, feeds contacts and messages through the managers' own entry points, opens the inbox
// with thread 8 selected and draws sixty frames before comparing the last frame buffer. The time
// zone, the clock and the fonts are pinned before anything is drawn, so the picture does not vary
// with the machine or the hour. Work put on the queue runs only when the test drains it, so it is
// drained after the set-up, after the save, after each frame and once more after the menu is
// deleted.
TEST(MailViewGolden, ThreeConversationsOneOpen)
{
    // The message times are shown in local time.
    setenv("TZ", "UTC", 1);
    // The C library need not notice a changed TZ by itself; this call makes it read the variable
    // again.
    tzset();
    const int width = 480, height = 720;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::usePinnedFonts();
    // 2027-08-04 21:05 UTC.
    test::TestClock clock(1817413500.0);
    // Declared before the window and the menu, so it outlives both: locals are destroyed in
    // reverse order.
    ManualThreadQueue queue;
    test::MessagingReset reset;

    test::SoftwareWindow window(width, height);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
    test::coverWindowInPixels(root, width, height);
    std::unique_ptr<AccountMenu> owned(new AccountMenu);
    AccountMenu& menu = *owned;
    menu.position = Vec3(0, 30, 0);
    // The frame is cleared before the menu is drawn over it. The lambda holds the menu by
    // reference, so the root layer must leave the window before the menu is deleted.
    root.onDraw = [&menu](Window* w) {
        w->clear(0.1f, 0.1f, 0.11f, 1.0f);
        menu.drawInHud(w);
    };
    root.addChild(&menu);
    window.setRootLayer(&root);
    queue.runUntilIdle();

    const uint64_t me = 1000, ann = 1002, bob = 1003;
    test::logIn(me);
    ContactManager::getInstance()->load(true);
    MessageManager::getInstance()->load(true);
    DsObjectManager::Objects people{test::sentContact(ann, L"Ann"), test::sentContact(bob, L"Bob")};
    ContactManager::getInstance()->handleDsObjects(people);
    // The same instant as the test clock. Each age below is subtracted from it in seconds: 7200
    // gives 1817406300, which is 19:05 UTC.
    const double now = 1817413500.0;
    struct Line {
        uint64_t id, thread;
        double ago;
        uint64_t sender, recipient;
        const wchar_t* status;
        const wchar_t* body;
    } lines[] = {
        {1, 7, 86400.0 * 3, bob, me, L"Read", L"Are the pictures from the trip up yet?"},
        {2, 8, 7200.0, ann, me, L"Read", L"Look at this view from the ridge, the fog was just lifting."},
        {3, 8, 7100.0, ann, me, L"Read", L"And the lake below."},
        {4, 8, 3600.0, me, ann, L"Read", L"Wonderful! Which trail was that?"},
        {5, 9, 600.0, bob, me, L"Unread", L"Dinner on Friday?"},
    };
    DsObjectManager::Objects messages;
    for (const Line& l : lines) {
        const boost::shared_ptr<Message> made =
            test::sentMessage(l.id, l.thread, static_cast<uint64_t>(now - l.ago), l.sender, l.recipient, {});
        made->Status = l.status;
        made->Body = l.body;
        messages.push_back(made);
    }
    DsObjectManager::saveObjects(messages);
    queue.runUntilIdle();
    menu.showView(AccountMenu::InboxView);
    // The row's key is the thread id, so 8 selects Ann's conversation, whose newest message is
    // 3600 seconds old and therefore stands between threads 9 and 7.
    menu.mailView().rowClicked(&menu.mailView().threadList(), 8);

    // Sixty steps of 0.01 advance the clock by 0.6 seconds. Draining after each frame lets the
    // next one show what the last one queued.
    for (int i = 0; i < 60; ++i) {
        clock.step(0.01);
        window.requestRedraw();
        window.renderFrame();
        queue.runUntilIdle();
    }
    window.setRootLayer(nullptr);
    menu.removeFromParent();
    // What the views let go is deleted on the queue.
    owned.reset();
    queue.runUntilIdle();
    // The comparison below dereferences the buffer, so a missing one has to end the test here.
    ASSERT_TRUE(window.frameBuffer);
    // Anti-aliased text may shade a little differently with another FreeType.
    EXPECT_TRUE(test::matchesGoldenWithin(*window.frameBuffer, "ui/mail-view.png", 8, 60));
}
