// test-labels: sites-core
// The road of a local folder through the library: the browser's page on the
// folder URL receives its document, the toolbar button opens the current page,
// and the viewer shows the folder's images.
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/WebPage.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/WinServices.h"
#include "sites/LocalFileContentFeed.h"
#include "support/LivePage.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestImages.h"
#include "support/TestPlugin.h"
#include "ui/viewer/UIController.h"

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

} // namespace

TEST(LocalFolderRoad, TheToolbarButtonShowsTheFolderPagesImages)
{
    ManualThreadQueue queue;
    shim::setNullDisplayMonitors({{0, 0, 320, 200}});
    TempDir dir;
    write(dir.file("harbour.png"), encodePng(4, 3, std::vector<Rgba>(12, Rgba{200, 40, 40, 255})));
    write(dir.file("meadow.PNG"), encodePng(3, 4, std::vector<Rgba>(12, Rgba{40, 200, 40, 255})));
    write(dir.file("readme.txt"), {'h', 'i'});

    // The page the browser shows for a folder: its own listing document.
    const std::wstring folderUrl = pathToUrl(fromUtf8(dir.path())) + L"/";
    WebPage page(folderUrl, nullptr);
    page.setDocument(LivePageDocument::fromHtml(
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

    plugin.current = nullptr;
    controller->close();
    queue.runUntilIdle();
    page.close();
    shim::setNullDisplayMonitors({});
}
