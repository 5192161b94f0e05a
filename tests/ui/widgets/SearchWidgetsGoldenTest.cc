// test-labels: widgets-search
// The search menu with its highlighted default and a category menu with its
// selection bar, drawn by the software back end and compared with a golden
// picture.
#include "ui/widgets/CategoryMenu.h"
#include "ui/widgets/SearchMenu.h"

#include "core/utils/TextUtils.h"
#include "feeds/SearchProviders.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

} // namespace

TEST(SearchWidgetsGolden, SearchMenuAndCategoryMenu)
{
    test::TestClock clock;
    // Created before the menu, whose first build waits in this queue.
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    // The picture can only match the golden one if the glyphs are the same on each machine, so the
    // fonts are set before any text is made.
    test::usePinnedFonts();

    const int width = 480;
    const int height = 200;
    test::SoftwareWindow window(width, height);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
    test::coverWindowInPixels(root, width, height);
    root.onDraw = [](Window* w) { w->clear(0.12f, 0.13f, 0.16f, 1.0f); };

    // Without an owner the menu still has to build and select.
    SearchMenu searchMenu(nullptr);
    searchMenu.position = Vec3(12, 40, 0);
    root.addChild(&searchMenu);
    queue.runUntilIdle();
    // An odd provider count is rounded up by the filler cell: 7 gives 8, and 8 stays 8.
    ASSERT_EQ(searchMenu.rowCount(), SearchProviders::instance()->size() + SearchProviders::instance()->size() % 2);
    // Must come after the queue has run, because before the build there is nothing to select.
    searchMenu.selectItem(4);

    CategoryMenu categories;
    categories.position = Vec3(300, 40, 0);
    for (const wchar_t* title : {L"Boats", L"Lighthouses", L"Fish market", L"Ferries"})
        categories.addItem(title, categories.itemCount());
    categories.setSelected(1);
    categories.show();
    root.addChild(&categories);

    window.setRootLayer(&root);
    window.renderFrame();
    clock.step(0.3);
    window.renderFrame();
    // The selection bar moves on to the third row and settles there.
    categories.setSelected(2);
    // 100 steps of 0.02 s give the bar 2 s of test time. The redraw is requested each time so that
    // no frame depends on a widget asking for it.
    for (int i = 0; i < 100; ++i) {
        clock.step(0.02);
        window.requestRedraw();
        window.renderFrame();
    }
    // Compared exactly: the bar has to arrive at its target, not just come near it.
    EXPECT_EQ(categories.barY(), 58.0f);
    EXPECT_EQ(categories.barAlpha(), 1.0f);
    // The window was declared before the root and outlives it, so it must let go of the root
    // first.
    window.setRootLayer(nullptr);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGoldenWithin(*window.frameBuffer, "ui/widgets-search.png", 8, 60));
    // Runs whatever is still queued while the menus exist.
    queue.runUntilIdle();
}
