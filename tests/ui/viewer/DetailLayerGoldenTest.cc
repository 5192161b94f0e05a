// test-labels: viewer-detail threads
// The detail view drawn by the software back end half-way through the
// cross-fade from one image to the next.
#include "ui/viewer/DetailLayer.h"

#include "platform/win/WindowPixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/GoldenImage.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kWidth = 320;
const int kHeight = 240;

class DetailLayerGoldenTest : public BitmapLoaderFixture {};

} // namespace

TEST_F(DetailLayerGoldenTest, HalfWayThroughACrossFade)
{
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    // Local files: the pictures do not depend on a server's timing.
    TempDir folder;
    const Rgba colours[] = {{220, 80, 60, 255}, {60, 160, 220, 255}};
    // One picture lies and the other stands, so neither shape hides the other's outline and a
    // golden image of the fade shows parts of both.
    const int sizes[][2] = {{40, 30}, {30, 40}};
    boost::shared_ptr<WallTestFeed> feed = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < 2; ++i) {
        const std::string path = folder.file("d" + std::to_string(i) + ".png");
        const int w = sizes[i][0], h = sizes[i][1];
        const std::vector<uint8_t> bytes = encodePng(w, h, std::vector<Rgba>(w * h, colours[i]));
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the loader can open it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"d" + std::to_wstring(i));
        item->setInt(L"contentType", 1);
        item->setStringList(L"hiResContentUrls", {fromUtf8("file://" + path)});
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();

    // Time moves only when the test steps this clock, which makes the stage of the fade the same
    // on each run.
    TestClock clock(1.0e9);
    test::SoftwareWindow window(kWidth, kHeight);
    ClearingRoot root;
    DetailLayer detail(nullptr);
    root.addChild(&detail);
    window.setRootLayer(&root);
    UIController* controller = UIController::instance();
    controller->setFeed(feed);
    detail.setFeed(feed);

    // There is no content layer here to pass a selection on, so the controller and the view are
    // both told. The wait ends when a cell is shown and slot 0 is empty again, and the result is
    // false if that does not happen.
    const auto show = [&](int index) {
        controller->selectItem(items[index], false);
        detail.setSelection(items[index]);
        return runQueueUntil(queue, [&] { return detail.currentCell() && !detail.incomingCell(0); });
    };
    ASSERT_TRUE(show(0));
    // A whole second lets the first picture's own appearance finish, so that only the second
    // change is under way in the golden image.
    clock.step(1.0);
    window.renderFrame();
    ASSERT_TRUE(show(1));
    // This frame is drawn before the clock moves, so the fade begins at the present time; 0.35
    // seconds later it is half-way.
    window.renderFrame();
    clock.step(0.35);
    window.renderFrame();
    ASSERT_TRUE(detail.crossFadeRunning());

    // The last frame is already in the buffer, so the scene can be taken apart before the
    // comparison. The root is destroyed before the window and must not stay attached, and the
    // shared controller must not keep this feed.
    window.setRootLayer(nullptr);
    controller->clearSelection();
    controller->setFeed(ContentFeed::Ptr());
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/detail-cross-fade.png"));
    detail.setFeed(ContentFeed::Ptr());
    // Tasks still queued run now, while the folder and the view they may refer to exist.
    queue.runUntilIdle();
}
