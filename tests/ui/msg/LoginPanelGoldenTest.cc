// test-labels: failures-shown msg-account-ui
// The sign-in panel drawn by the software back end and compared with its
// golden picture: an address typed in the e-mail field, a password as its
// dots, and the caret at the end of the focused password field. The typed
// text is dark on the fields' light ground, darker than the placeholders.
#include "ui/msg/LoginPanel.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

TEST(LoginPanelGolden, TypedTextAndTheCaretShowOnTheFields)
{
    test::TestClock clock;
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::usePinnedFonts();

    const int width = 280;
    const int height = 180;
    test::SoftwareWindow window(width, height);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
    test::coverWindowInPixels(root, width, height);
    root.onDraw = [](Window* w) { w->clear(0.15f, 0.17f, 0.2f, 1.0f); };

    std::unique_ptr<LoginPanel> made(new LoginPanel);
    LoginPanel& panel = *made;
    panel.setFrame(20, 16, panel.bounds.width, panel.bounds.height);
    root.addChild(&panel);
    window.setRootLayer(&root);
    panel.show();
    for (int i = 0; i < 40; ++i) {
        clock.step(0.02);
        window.requestRedraw();
        window.renderFrame();
    }
    ASSERT_EQ(1.0f, panel.alpha);

    panel.emailField().setText(L"ann.lee@example.com");
    panel.passwordField().setFocused(true);
    panel.passwordField().insertText(L"s3cret!");
    ASSERT_EQ(window.focusLayer(), &panel.passwordField());
    // Just after the last key the caret is at its brightest.
    clock.step(0.02);
    window.requestRedraw();
    window.renderFrame();

    window.setRootLayer(nullptr);
    panel.removeFromParent();
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGoldenWithin(*window.frameBuffer, "ui/login-panel-typed.png", 8, 60));
    made.reset();
    queue.runUntilIdle();
}
