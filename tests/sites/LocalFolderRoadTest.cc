// test-labels: sites-core platform-browser
// The road of a local folder through the library: the browser's page on the
// folder URL receives its document, the toolbar button opens the current page,
// and the viewer shows the folder's images.
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/WebPage.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/WinServices.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "sites/LocalFileContentFeed.h"
#include "support/GoldenImage.h"
#include "support/LiveTab.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestImages.h"
#include "support/TestPlugin.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallCell.h"
#include "ui/viewer/WallLayer.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tesvara;
using namespace tesvara::test;

namespace {

PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

void write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Frames of the controller's window under the test clock until the wall
// has every thumbnail, then two seconds more for the cells' fades and moves.
bool settleWall(ManualThreadQueue& queue, TestClock& clock, Window& window, WallLayer& wall)
{
    auto frame = [&] {
        clock.step(1.0 / 30.0);
        window.renderFrame();
        queue.runUntilIdle();
    };
    const bool loaded = runQueueUntil(queue, [&] {
        frame();
        for (const WallLayer::LoaderSlot& slot : wall.loaderSlots())
            if (slot.cell)
                return false;
        for (WallCell* cell : wall.cells())
            if (!(cell->flags & Layer::hidden) && !cell->thumbnail())
                return false;
        return !wall.cells().empty();
    });
    for (int i = 0; i < 60; ++i)
        frame();
    window.requestRedraw();
    frame();
    return loaded;
}

} // namespace

TEST(LocalFolderRoad, TheToolbarButtonShowsTheFolderPagesImages)
{
    ManualThreadQueue queue;
    TestClock clock;
    usePinnedFonts();
    startBitmapLoader();
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    shim::setNullDisplayMonitors({{0, 0, 640, 400}});
    TempDir dir;
    write(dir.file("harbour.png"), encodePng(48, 36, std::vector<Rgba>(48 * 36, Rgba{200, 40, 40, 255})));
    write(dir.file("meadow.PNG"), encodePng(36, 48, std::vector<Rgba>(36 * 48, Rgba{40, 200, 40, 255})));
    write(dir.file("readme.txt"), {'h', 'i'});

    // The page the browser shows for a folder: its own listing document.
    const std::wstring folderUrl = pathToUrl(fromUtf8(dir.path())) + L"/";
    WebPage page(folderUrl, nullptr);
    page.setDocument(livePageDocument(
        "<html><body><h1>Index of folder</h1><table><tr><td><a href=\"harbour.png\">harbour.png</a></td></tr>"
        "<tr><td><a href=\"meadow.PNG\">meadow.PNG</a></td></tr>"
        "<tr><td><a href=\"readme.txt\">readme.txt</a></td></tr></table></body></html>"));
    EXPECT_TRUE(page.isSupported());

    TestPlugin& plugin = TestPlugin::published();
    plugin.current = &page;
    plugin.openCurrentPage(plugin.currentPage());
    queue.runUntilIdle();

    UIController* controller = UIController::instance();
    const boost::shared_ptr<ContentFeed> shown = controller->currentFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<LocalFileContentFeed>(shown));
    EXPECT_EQ(page.feeds().front(), shown);
    std::vector<std::wstring> titles;
    for (const auto& item : shown->items())
        titles.push_back(item->getString(L"title"));
    EXPECT_EQ((std::vector<std::wstring>{fromUtf8(dir.file("harbour.png")), fromUtf8(dir.file("meadow.PNG"))}), titles);
    EXPECT_EQ(pathToUrl(fromUtf8(dir.file("meadow.PNG"))), shown->items()[1]->getStringList(L"hiResContentUrls").front());

    // The software back end draws the two thumbnails on the wall.
    WindowPixo* window = dynamic_cast<WindowPixo*>(controller->window());
    ASSERT_TRUE(window);
    // The pointer in a corner, over no cell.
    window->mouseMove(window->worldRect().x + 0.01f, window->worldRect().y + 0.01f, 0);
    ASSERT_TRUE(settleWall(queue, clock, *window, controller->contentLayer()->wall));
    ASSERT_TRUE(window->frameBuffer);
    EXPECT_TRUE(matchesGolden(*window->frameBuffer, "sites/local-folder-wall.png"));

    plugin.current = nullptr;
    controller->close();
    queue.runUntilIdle();
    page.close();
    BitmapManager& manager = BitmapManager::instance();
    EXPECT_TRUE(runQueueUntil(queue, [&] { return manager.inFlightCount() == 0 && manager.pendingCount() == 0; }));
    queue.runUntilIdle();
    shim::setNullDisplayMonitors({});
}
