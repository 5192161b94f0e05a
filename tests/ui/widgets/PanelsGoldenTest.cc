// test-labels: widgets-panels
// The panels drawn by the software back end and compared with golden
// pictures: the status box loading with its glow part-way along the bar,
// the page-feed notice with its link, the registration panel and the
// advertisement panel.
#include "ui/widgets/AdPanel.h"
#include "ui/widgets/NotificationPanel.h"
#include "ui/widgets/RegistrationPanel.h"
#include "ui/widgets/StatusPanel.h"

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

#include <functional>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

class PanelsGolden : public ::testing::Test {
protected:
    PanelsGolden()
    {
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        test::usePinnedFonts();
    }

    // Draws the layer in a window of that size over a grey-blue ground,
    // lets `settle` advance it, and compares the frame with the golden.
    ::testing::AssertionResult drawn(Layer* layer, int width, int height, const std::function<void()>& settle,
                                     const std::string& golden)
    {
        test::SoftwareWindow window(width, height);
        std::vector<std::string> log;
        test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
        test::coverWindowInPixels(root, width, height);
        root.onDraw = [](Window* w) { w->clear(0.15f, 0.17f, 0.2f, 1.0f); };
        root.addChild(layer);
        window.setRootLayer(&root);
        settle();
        window.renderFrame();
        for (double step : {0.3, 0.3, 0.01}) {
            clock.step(step);
            settle();
            window.requestRedraw();
            window.renderFrame();
        }
        window.setRootLayer(nullptr);
        layer->removeFromParent();
        if (!window.frameBuffer)
            return ::testing::AssertionFailure() << "no frame";
        // Anti-aliased text may shade a little differently with another FreeType.
        return test::matchesGoldenWithin(*window.frameBuffer, golden, 8, 60);
    }

    test::TestClock clock;
    ManualThreadQueue queue;
};

} // namespace

TEST_F(PanelsGolden, StatusBoxLoadingWithItsGlow)
{
    StatusPanel panel;
    panel.position = Vec3(340, 10, 0);
    bool shown = false;
    // The glow's cycle starts at the first visible frame; 0.6 s later it is
    // 0.3 along the bar at full strength.
    EXPECT_TRUE(drawn(&panel, 680, 112,
                      [&] {
                          if (!shown)
                              panel.showLoading();
                          shown = true;
                      },
                      "ui/status-loading.png"));
    EXPECT_EQ(panel.alpha, 1.0f);
}

TEST_F(PanelsGolden, PageFeedNoticeWithItsLink)
{
    NotificationPanel panel;
    bool shown = false;
    EXPECT_TRUE(drawn(&panel, 940, 110,
                      [&] {
                          if (!shown)
                              panel.showPageFeedNotice();
                          shown = true;
                      },
                      "ui/notice-page-feed.png"));
    EXPECT_EQ(panel.position.x, 470.0f);
}

TEST_F(PanelsGolden, RegistrationPanel)
{
    RegistrationPanel panel;
    panel.position = Vec3(40, 34, 0);
    bool shown = false;
    EXPECT_TRUE(drawn(&panel, 320, 240,
                      [&] {
                          if (!shown)
                              panel.show();
                          shown = true;
                      },
                      "ui/registration-panel.png"));
}

TEST_F(PanelsGolden, AdvertisementPanel)
{
    AdPanel panel;
    panel.setFrame(0, 0, 640, 760);
    bool shown = false;
    EXPECT_TRUE(drawn(&panel, 640, 760,
                      [&] {
                          if (!shown)
                              panel.setVisible(true);
                          shown = true;
                      },
                      "ui/advertisement-panel.png"));
}
