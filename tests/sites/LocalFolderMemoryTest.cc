// test-labels: perf-budgets threads
// The memory a local folder costs: its pictures are their own thumbnails, so
// the wall must hold them near the size it draws them, and the bitmap cache
// stays within its byte bound however far the wall is scrolled.
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "render/BitmapManager.h"
#include "sites/LocalFileContentFeed.h"
#include "support/BitmapLoaderFixture.h"
#include "support/TestImages.h"
#include "support/WallTesting.h"
#include "ui/viewer/ImageLoaderMediaCell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kPictureCount = 200;
const int kPictureWidth = 1280;
const int kPictureHeight = 960;

class LocalFolderMemoryTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        h.reset(new WallHarness(queue));
        folder_ = temporaryPath("-folder");
        ASSERT_EQ(0, ::mkdir(folder_.c_str(), 0700));
        // A few distinct pictures, each written under many names: every file
        // is read and decoded on its own.
        std::vector<std::vector<uint8_t>> pictures;
        for (uint8_t shade : {40, 90, 140, 190})
            pictures.push_back(encodeSolidJpeg(kPictureWidth, kPictureHeight, Rgba{shade, 80, 200, 255}, 60));
        for (int i = 0; i < kPictureCount; ++i) {
            const std::vector<uint8_t>& bytes = pictures[i % pictures.size()];
            char name[32];
            std::snprintf(name, sizeof name, "/p%03d.jpg", i);
            std::ofstream(folder_ + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    void TearDown() override
    {
        h.reset();
        BitmapLoaderFixture::TearDown();
        for (int i = 0; i < kPictureCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%03d.jpg", i);
            std::remove((folder_ + name).c_str());
        }
        ::rmdir(folder_.c_str());
    }

    // Frames with the loader's work between them until no thumbnail is
    // loading (ten seconds at most), checking the cache's bound throughout.
    bool framesUntilLoaded()
    {
        BitmapManager& manager = BitmapManager::instance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            h->frame();
            EXPECT_LE(manager.cacheBytes(), manager.maxCacheBytes());
            if (h->busySlots() == 0)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            queue.waitForJobs(0.005);
        }
    }

    // Scrolls the wall from one end to the other, a wheel step of 10 at a
    // time, letting the thumbnails in view load at every step.
    void scrollTo(float stepsX)
    {
        float last = h->wall.targetScrollX() - 1.0f;
        while (h->wall.targetScrollX() != last) {
            last = h->wall.targetScrollX();
            h->window.mouseWheel(stepsX, 0.0f, 0);
            ASSERT_TRUE(framesUntilLoaded());
        }
    }

    std::unique_ptr<WallHarness> h;
    std::string folder_;
};

} // namespace

TEST_F(LocalFolderMemoryTest, ScrollingTwoHundredPicturesStaysWithinTheBound)
{
    BitmapManager& manager = BitmapManager::instance();
    auto feed = LocalFileContentFeed::create(pathToUrl(fromUtf8(folder_)));
    ASSERT_EQ(static_cast<size_t>(kPictureCount), feed->items().size());
    UIController::instance()->setFeed(feed);
    h->window.mouseMove(0.0f, 0.0f, 0);
    ASSERT_TRUE(framesUntilLoaded());

    for (int pass = 0; pass < 2; ++pass) {
        scrollTo(10.0f);
        scrollTo(-10.0f);
    }

    // Every cell has its thumbnail, in use and so never dropped, decoded to
    // fit its cell rather than at the picture's full size.
    size_t thumbnailBytes = 0;
    for (WallCell* cell : h->wall.cells()) {
        const BitmapRef& thumbnail = cell->thumbnail();
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(Bitmap::Loaded, thumbnail->state());
        ASSERT_TRUE(thumbnail->pixels());
        const Rect frame = cell->frameRect();
        EXPECT_LE(thumbnail->width(), std::ceil(frame.width));
        EXPECT_LE(thumbnail->height(), std::ceil(frame.height));
        thumbnailBytes += thumbnail->pixelBytes();
    }
    // In the test's XML output, for the reader of figures.
    RecordProperty("bitmapBytesAfterScrolling", std::to_string(manager.cacheBytes()));
    EXPECT_LE(thumbnailBytes, manager.cacheBytes());
    EXPECT_LE(manager.cacheBytes(), manager.maxCacheBytes());
    // The full pictures would be 200 times 4.9 MB.
    EXPECT_LT(manager.cacheBytes(), size_t(32) << 20);

    // The detail view of a picture still gets it at full size.
    UIController::instance()->selectItem(feed->items()[100], false);
    ASSERT_TRUE(framesUntilLoaded());
    WallCell* focused = h->wall.cells()[100];
    BitmapRef full;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(full && full->state() == Bitmap::Loaded)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        h->frame();
        queue.waitForJobs(0.005);
        auto* detail = dynamic_cast<ImageLoaderMediaCell*>(focused->mediaCell().get());
        full = detail ? detail->bitmap() : BitmapRef();
    }
    EXPECT_EQ(static_cast<float>(kPictureWidth), full->width());
    EXPECT_EQ(static_cast<float>(kPictureHeight), full->height());
    EXPECT_NE(focused->thumbnail().get(), full.get());
    EXPECT_LE(manager.cacheBytes(), manager.maxCacheBytes());
}
