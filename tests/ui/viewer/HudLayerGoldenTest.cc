// test-labels: viewer-hud threads
// The heads-up display over a wall, drawn by the software back end under the
// test clock and compared with its golden picture.
#include "ui/viewer/HudLayer.h"

#include "feeds/ContentItem.h"
#include "platform/win/WindowPixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/WallTesting.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kWidth = 1024;
const int kHeight = 768;

class HudLayerGoldenTest : public BitmapLoaderFixture {};

} // namespace

// Twelve items without thumbnails (their placeholders), the top bar with an
// empty search field and no feed icon, and the discover button; the pointer
// rests over the bare background.
TEST_F(HudLayerGoldenTest, TheDisplayOverAWall)
{
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    usePinnedFonts();
    boost::shared_ptr<WallTestFeed> feed = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < 12; ++i) {
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"h" + std::to_wstring(i));
        item->setInt(L"contentType", 1);
        item->setStringList(L"thumbnailUrls", {});
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();

    TestClock clock(1.0e9);
    test::SoftwareWindow window(kWidth, kHeight);
    UIController* controller = UIController::instance();
    MainLayer& main = *controller->mainLayer();
    window.setRootLayer(&main);
    window.mouseMove(0.9f, 0.5f, 0);
    controller->setFeed(feed);
    main.content.setDisplay(&main.content.wall, false);
    main.hud.upperBar.clearFeedIcon();
    for (int i = 0; i < 90; ++i) {
        clock.step(1.0 / 30.0);
        window.requestRedraw();
        window.renderFrame();
        runQueueUntil(queue, [&] { return true; });
    }
    EXPECT_EQ(main.hud.showValue(), 1.0);
    window.setRootLayer(nullptr);
    main.content.setDisplay(nullptr, false);
    controller->setFeed(ContentFeed::Ptr());
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/hud-over-wall.png"));
}
