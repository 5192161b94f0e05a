// test-labels: perf-budgets threads
// The memory a local folder costs: its pictures are their own thumbnails, so
// the wall must hold them near the size it draws them, only around the view,
// and the bitmap cache stays within its byte bound however far the wall is
// scrolled.
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "render/BitmapManager.h"
#include "render/LayerEvent.h"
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
#include <set>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const int kPictureCount = 200;
const int kPictureWidth = 1280;
const int kPictureHeight = 960;
// How far beyond the view a cell keeps its thumbnail.
const float kKeepDistance = 25000.0f;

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

    // Back at the start, the whole wall lies within the band kept around the
    // view (the release beyond it is the wall's own test), so every cell
    // holds its thumbnail, decoded to fit its cell rather than at the
    // picture's full size.
    const Rect last = h->wall.cells()[kPictureCount - 1]->frameRect();
    ASSERT_LT(last.x + last.width, kKeepDistance);
    size_t thumbnailBytes = 0;
    for (int i = 0; i < kPictureCount; ++i) {
        WallCell* cell = h->wall.cells()[i];
        const BitmapRef& thumbnail = cell->thumbnail();
        ASSERT_TRUE(thumbnail) << "cell " << i;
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

// A user sweeps the wall end to end twice with the arrow keys under a budget
// far smaller than the folder's thumbnails: at every frame the bitmaps the
// loader counts stay within it, and the focused cell's pictures, in use, are
// never dropped: the loader still answers their URLs with the same bitmaps.
TEST_F(LocalFolderMemoryTest, AKeySweepStaysWithinASmallBudgetAndKeepsThePicturesInUse)
{
    BitmapManager& manager = BitmapManager::instance();
    const size_t budget = size_t(24) << 20;
    manager.setMaxCacheBytes(budget);
    auto feed = LocalFileContentFeed::create(pathToUrl(fromUtf8(folder_)));
    ASSERT_EQ(static_cast<size_t>(kPictureCount), feed->items().size());
    UIController::instance()->setFeed(feed);
    ASSERT_TRUE(framesUntilLoaded());

    // The loader still knows the bitmap as its URL's, loaded.
    auto stillHeld = [](const BitmapRef& bitmap) {
        return bitmap->state() == Bitmap::Loaded && bitmap->pixels()
            && Bitmap::load(bitmap->url(), bitmap->fitWidth(), bitmap->fitHeight()) == bitmap;
    };
    size_t peakBytes = 0;
    size_t decodedBytes = 0;
    std::set<Bitmap*> seen;
    auto see = [&](const BitmapRef& bitmap) {
        if (bitmap && seen.insert(bitmap.get()).second)
            decodedBytes += bitmap->pixelBytes();
    };
    int fullPicturesSeen = 0;
    // A pause at every key: past the focus's settling, until nothing loads.
    auto pause = [&] {
        for (int i = 0;; ++i) {
            h->frame(0.1);
            ASSERT_LE(manager.cacheBytes(), budget);
            peakBytes = std::max(peakBytes, manager.cacheBytes());
            for (WallCell* cell : h->wall.cells())
                see(cell->thumbnail());
            if (i >= 3 && h->busySlots() == 0 && manager.inFlightCount() == 0 && manager.pendingCount() == 0)
                break;
            queue.waitForJobs(0.005);
            ASSERT_LT(i, 2000) << "the pictures never finished loading";
        }
        WallCell* focused = h->wall.focusedCell();
        ASSERT_TRUE(focused);
        ASSERT_TRUE(focused->thumbnail());
        EXPECT_TRUE(stillHeld(focused->thumbnail()));
        const BitmapRef shown = focused->mediaCell()->bitmap();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(stillHeld(shown));
        see(shown);
        if (shown->fitWidth() == 0)
            ++fullPicturesSeen;
    };
    auto selectedIndex = [&] {
        int index = -1;
        feed->indexOfItem(UIController::instance()->selectedItem(), index);
        return index;
    };
    const int columns = (kPictureCount + 2) / 3;
    h->key(keyRight);
    pause();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < columns; ++i) {
            h->key(keyRight);
            pause();
        }
        EXPECT_GE(selectedIndex(), kPictureCount - 3);
        for (int i = 0; i < columns; ++i) {
            h->key(keyLeft);
            pause();
        }
        EXPECT_LT(selectedIndex(), 3);
    }
    // The budget did bound something: what was decoded outgrows it.
    RecordProperty("peakBitmapBytes", std::to_string(peakBytes));
    EXPECT_GT(decodedBytes, 2 * budget);
    // Settled focus showed the full pictures, in use while shown.
    EXPECT_GT(fullPicturesSeen, kPictureCount / 3);
}
