// test-labels: msg-mail-ui
// A send panel with two recipient chips, one of them hovered, and a two-line
// text whose field has the keyboard (its focus ring, the other field's
// outline), drawn by the software back end and compared with a golden
// picture.
#include "ui/msg/SendPanel.h"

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
#include "ui/msg/SendPanelHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

class NoHost : public SendPanelHost {
public:
    void raiseSendPanel(SendPanel*) override {}
    void closeSendPanel(SendPanel*) override {}
    void showMessageSent(const Vec2&) override {}
    void showMessageNotSent(const std::wstring&) override {}
};

} // namespace

TEST(SendPanelGolden, ChipsTextAndTheFocusRing)
{
    test::TestClock clock;
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::usePinnedFonts();

    const int width = 420;
    const int height = 260;
    test::SoftwareWindow window(width, height);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
    test::coverWindowInPixels(root, width, height);
    root.onDraw = [](Window* w) { w->clear(0.15f, 0.17f, 0.2f, 1.0f); };

    NoHost host;
    std::unique_ptr<SendPanel> made(new SendPanel(&host));
    SendPanel& panel = *made;
    panel.setFrame(20, 10, panel.bounds.width, panel.bounds.height);
    panel.recipientsField().addAddress(L"ann@example.com");
    panel.recipientsField().addAddress(L"Bo <bo@example.org>");
    panel.composeField().textField().setText(L"Hello,\nsee this one.");
    panel.show();
    root.addChild(&panel);
    window.setRootLayer(&root);
    panel.composeField().textField().setFocused(true);
    window.renderFrame();
    // The pointer over the second chip.
    panel.layoutIfNeeded();
    const Rect chip = panel.recipientsField().cellAt(1)->frame();
    const Vec2 over = panel.recipientsField().localToWindow(chip.x + 10.0f, chip.y + 9.0f);
    window.mouseMove(over.x, over.y, 0);
    for (int i = 0; i < 40; ++i) {
        clock.step(0.02);
        window.requestRedraw();
        window.renderFrame();
    }
    EXPECT_EQ(1.0f, panel.alpha);
    EXPECT_EQ(L"bo@example.org", panel.recipientsField().cellAt(1)->text());
    window.setRootLayer(nullptr);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGoldenWithin(*window.frameBuffer, "ui/send-panel.png", 8, 60));
    // Its bitmaps go back through the queue.
    made.reset();
    queue.runUntilIdle();
}
