// test-labels: render-bitmaps threads failures-shown
#include "render/Bitmap.h"
#include "render/BitmapManager.h"
#include "render/BitmapTexture.h"

#include "core/utils/PlatformServices.h"
#include "platform/shim/image/DecodedImage.h"
#include "platform/shim/image/PictureLog.h"
#include "platform/win/BitmapTexturePixo.h"
#include "support/BitmapLoaderFixture.h"
#include "support/ChildProcess.h"
#include "support/LowSpeedWindow.h"
#include "support/PlatformTesting.h"
#include "support/SoftwareWindow.h"
#include "support/TestImages.h"

#include <boost/thread/locks.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

// The cast to size_t comes before the multiplication, so the pixel count is worked out in size_t
// rather than in int.
std::vector<uint8_t> solidPng(int width, int height, Rgba colour)
{
    return encodePng(width, height, std::vector<Rgba>(static_cast<size_t>(width) * height, colour));
}

// Records the `loaded` emissions of the bitmaps it watches, in order.
struct LoadedRecorder : sigslot::has_slots<> {
    // One entry per emission, so a bitmap reported twice shows up twice. The pointers serve for
    // comparing identity and are not followed here, so they may outlive the bitmaps.
    std::vector<Bitmap*> order;

    // Must be called before the queue runs the job that reports the bitmap, since an emission made
    // before the connection is not recorded. The has_slots base disconnects the recorder when it
    // is destroyed.
    void watch(const BitmapRef& bitmap) { bitmap->loaded.connect(this, &LoadedRecorder::onLoaded); }
    void onLoaded(Bitmap* bitmap) { order.push_back(bitmap); }
    int count(const BitmapRef& bitmap) const
    {
        return static_cast<int>(std::count(order.begin(), order.end(), bitmap.get()));
    }
};

class BitmapTest : public BitmapLoaderFixture {
protected:
    // True once the download has completed and gone to the decode queue.
    static bool downloaded(const BitmapRef& bitmap)
    {
        // The null check comes first because a bitmap lets its request go once it has loaded or
        // failed. The answer is therefore true for a limited time, and tests that wait for it hold
        // the manager's lock so that the decode cannot finish in between.
        return bitmap->request() && bitmap->request()->state() == HttpRequest::Complete;
    }
};

// The second load comes before the queue has run, so sharing has to work for a bitmap that is
// still waiting and not just for one already decoded.
TEST_F(BitmapTest, OneBitmapAndOneDownloadPerUrl)
{
    server.serve("/red.png", solidPng(5, 3, Rgba{255, 0, 0, 128}), "image/png");
    const std::wstring url = server.url("/red.png");
    BitmapRef first = Bitmap::load(url);
    BitmapRef second = Bitmap::load(url);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Bitmap::New, first->state());

    LoadedRecorder recorder;
    // The recorder is connected after load but before waitLoaded runs the queue, while the bitmap
    // is still New, so the single emission cannot be missed.
    recorder.watch(first);
    ASSERT_TRUE(waitLoaded({first}));
    EXPECT_EQ(1, recorder.count(first));
    EXPECT_EQ(1, server.hits("/red.png"));
    EXPECT_EQ(Bitmap::Loaded, first->state());
    EXPECT_EQ(1.0f, first->downloadProgress());
    EXPECT_EQ(5.0f, first->width());
    EXPECT_EQ(3.0f, first->height());
    EXPECT_EQ(5, first->stride());
    EXPECT_EQ(nullptr, first->request());
    // Premultiplied: half-transparent red.
    EXPECT_EQ(0x80800000u, first->pixels()[2 * first->stride() + 4]);
}

// The byte total is shared by the whole process, so the test first empties the released bitmaps
// and then measures everything relative to what is left.
TEST_F(BitmapTest, ReleasedBitmapsGoOldestFirstWhileTheBytesAreOverTheBound)
{
    BitmapManager& manager = BitmapManager::instance();
    // Earlier tests' released bitmaps go first.
    manager.setMaxCacheBytes(0);
    EXPECT_EQ(0u, manager.releasedCount());
    manager.setMaxCacheBytes(BitmapManager::defaultMaxCacheBytes);
    // Taken after the purge and used as the base of the sums below. Bitmaps still held elsewhere
    // may be part of it, so it is not assumed to be zero.
    const size_t before = manager.cacheBytes();
    std::vector<BitmapRef> bitmaps;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "/bound" + std::to_string(i) + ".png";
        server.serve(name, solidPng(16, 16, Rgba{1, 2, 3, 255}), "image/png");
        bitmaps.push_back(Bitmap::load(server.url(name)));
    }
    ASSERT_TRUE(waitLoaded(bitmaps));
    const size_t each = bitmaps[0]->pixelBytes();
    ASSERT_EQ(16u * 16u * 4u, each);
    EXPECT_EQ(before + 4 * each, manager.cacheBytes());

    // Bitmaps in use are never dropped, however far over the bound.
    manager.setMaxCacheBytes(before + 2 * each + each / 2);
    EXPECT_EQ(before + 4 * each, manager.cacheBytes());
    Bitmap* const kept = bitmaps[2].get();
    // Releasing the first leaves 4096 bytes over the bound, so it goes and 3072 remain. Releasing
    // the second brings that to 2048, which fits in 2560, so the third is released and stays.
    bitmaps[0].reset();
    bitmaps[1].reset();
    bitmaps[2].reset();
    EXPECT_EQ(before + 2 * each, manager.cacheBytes());
    EXPECT_EQ(Bitmap::Loaded, bitmaps[3]->state());
    ASSERT_TRUE(bitmaps[3]->pixels());
    // Runs the queued deletions of the dropped bitmaps, so the loads below meet the state after
    // them.
    queue.runUntilIdle();

    // The newest released is still there; the two before it went.
    BitmapRef again = Bitmap::load(server.url("/bound2.png"));
    // The same address and a Loaded state show that the kept bitmap itself came back, with no
    // second decode.
    EXPECT_EQ(kept, again.get());
    EXPECT_EQ(Bitmap::Loaded, again->state());
    BitmapRef first = Bitmap::load(server.url("/bound0.png"));
    EXPECT_EQ(Bitmap::New, first->state());
    ASSERT_TRUE(waitLoaded({first}));
    EXPECT_EQ(2, server.hits("/bound0.png"));
    EXPECT_EQ(1, server.hits("/bound2.png"));
}

// The fit is part of what identifies a bitmap: the same URL with another fit is another object,
// while the same URL with the same fit is shared.
TEST_F(BitmapTest, AFittedBitmapIsDecodedSmallApartFromTheFullOne)
{
    server.serve("/fit.png", solidPng(64, 32, Rgba{10, 20, 30, 255}), "image/png");
    const std::wstring url = server.url("/fit.png");
    BitmapRef full = Bitmap::load(url);
    BitmapRef fitted = Bitmap::load(url, 16, 16);
    BitmapRef fittedAgain = Bitmap::load(url, 16, 16);
    // No fit is the full size.
    BitmapRef unfitted = Bitmap::load(url, 0, 16);
    EXPECT_NE(full, fitted);
    EXPECT_EQ(fitted, fittedAgain);
    EXPECT_EQ(full, unfitted);
    ASSERT_TRUE(waitLoaded({full, fitted}));
    EXPECT_EQ(64.0f, full->width());
    EXPECT_EQ(32.0f, full->height());
    // The 64 by 32 picture is scaled by the smaller of 16/64 and 16/32, that is 1/4, which gives
    // 16 by 8 and keeps its proportions.
    EXPECT_EQ(16.0f, fitted->width());
    EXPECT_EQ(8.0f, fitted->height());
    EXPECT_EQ(16, fitted->fitWidth());
    EXPECT_EQ(0, full->fitWidth());
    // Row 3, column 5 of the reduced picture. The colour is uniform, so scaling must leave it as
    // it was: 10, 20, 30 are 0x0a, 0x14, 0x1e under an opaque alpha.
    EXPECT_EQ(0xff0a141eu, fitted->pixels()[3 * fitted->stride() + 5]);
    EXPECT_EQ(fitted, fitted->urlBitmap());
}

// Held answers keep the downloads in flight for as long as the test needs, so the limit of six and
// the order of starting can be checked step by step.
TEST_F(BitmapTest, SixDownloadsAtOnceStartedOldestFirst)
{
    const int count = 9;
    std::vector<BitmapRef> bitmaps;
    for (int i = 0; i < count; ++i) {
        const std::string name = "/photo" + std::to_string(i) + ".png";
        server.serve(name, solidPng(4, 4, Rgba{0, 0, 255, 255}), "image/png");
        server.hold(name);
    }
    // A loop of its own, so that all nine answers are set up and held before the first request can
    // reach the server.
    for (int i = 0; i < count; ++i)
        bitmaps.push_back(Bitmap::load(server.url("/photo" + std::to_string(i) + ".png")));

    BitmapManager& manager = BitmapManager::instance();
    size_t mostInFlight = 0;
    // Passed to the waits below to sample the number in flight, so that a brief excess between two
    // checks has a chance of being noticed.
    const auto track = [&] { mostInFlight = std::max(mostInFlight, manager.inFlightCount()); };
    ASSERT_TRUE(runQueueUntil(queue, [&] { return server.arrivalCount() == 6; }, track));
    std::vector<std::string> first = server.arrivals();
    // Six connections opened together may reach the server in any order, so what is checked is
    // which six came and not their order.
    std::sort(first.begin(), first.end());
    EXPECT_EQ((std::vector<std::string>{"/photo0.png", "/photo1.png", "/photo2.png",
                                        "/photo3.png", "/photo4.png", "/photo5.png"}),
              first);
    EXPECT_EQ(6u, manager.inFlightCount());
    // Nine were asked for and six started, which leaves three waiting.
    EXPECT_EQ(3u, manager.pendingCount());

    {
        // The decoder cannot take the download while the lock is held: a
        // finished download still counts until its decode is handed back.
        boost::lock_guard<boost::recursive_mutex> decoderHeld(manager.lock());
        server.release("/photo0.png");
        ASSERT_TRUE(runQueueUntil(queue, [&] { return downloaded(bitmaps[0]); }, track));
        // Gives the queue every chance to start a seventh download wrongly before the checks that
        // it did not.
        queue.runUntilIdle();
        EXPECT_EQ(6u, manager.inFlightCount());
        EXPECT_EQ(nullptr, bitmaps[6]->request());
        EXPECT_EQ(Bitmap::New, bitmaps[0]->state());
    }
    // With the lock free again the decode goes through, the first bitmap is handed back and its
    // place passes to the seventh request.
    ASSERT_TRUE(runQueueUntil(queue, [&] { return server.arrivalCount() == 7; }, track));
    EXPECT_EQ(Bitmap::Loaded, bitmaps[0]->state());

    // Each hand-back starts the oldest waiting request.
    for (int i = 1; i <= 2; ++i) {
        server.release("/photo" + std::to_string(i) + ".png");
        ASSERT_TRUE(runQueueUntil(queue, [&] { return server.arrivalCount() == 7u + i; }, track));
    }
    const std::vector<std::string> arrivals = server.arrivals();
    EXPECT_EQ((std::vector<std::string>{"/photo6.png", "/photo7.png", "/photo8.png"}),
              std::vector<std::string>(arrivals.begin() + 6, arrivals.end()));

    server.releaseAll();
    ASSERT_TRUE(waitLoaded(bitmaps));
    for (const BitmapRef& bitmap : bitmaps)
        EXPECT_EQ(Bitmap::Loaded, bitmap->state());
    EXPECT_LE(server.maxConcurrent(), 6);
    // Exactly six: the samples reached the limit and none went past it.
    EXPECT_EQ(6u, mostInFlight);
}

// The newest download is decoded first, so the expected order of emission is the reverse of both
// the order of loading and the order of arrival.
TEST_F(BitmapTest, DecodesTheNewestDownloadFirst)
{
    for (const char* name : {"/older.png", "/newer.png"}) {
        server.serve(name, solidPng(2, 2, Rgba{0, 255, 0, 255}), "image/png");
        server.hold(name);
    }
    BitmapRef older = Bitmap::load(server.url("/older.png"));
    BitmapRef newer = Bitmap::load(server.url("/newer.png"));
    LoadedRecorder recorder;
    recorder.watch(older);
    recorder.watch(newer);
    // Both requests must be at the server before either is released, so that the test alone
    // decides which one finishes first.
    ASSERT_TRUE(runQueueUntil(queue, [&] { return server.arrivalCount() == 2; }));

    BitmapManager& manager = BitmapManager::instance();
    {
        // Both downloads finish while the decoder is kept busy.
        boost::lock_guard<boost::recursive_mutex> decoderHeld(manager.lock());
        server.release("/older.png");
        // Waits for the older download to complete before the newer is released. Without this the
        // two could finish in either order and the result would prove nothing.
        ASSERT_TRUE(runQueueUntil(queue, [&] { return downloaded(older); }));
        server.release("/newer.png");
        ASSERT_TRUE(runQueueUntil(queue, [&] { return downloaded(newer); }));
    }
    ASSERT_TRUE(waitLoaded({older, newer}));
    EXPECT_EQ((std::vector<Bitmap*>{newer.get(), older.get()}), recorder.order);
}

TEST_F(BitmapTest, ADecodeOnItsWayKeepsTheProcessBusy)
{
    server.serve("/waiting.png", solidPng(4, 4, Rgba{0, 0, 255, 255}), "image/png");
    BitmapManager& manager = BitmapManager::instance();
    BitmapRef bitmap;
    {
        // The mutex is recursive, so this thread can take it again in the calls it makes while
        // holding it. The decoder runs on another thread and has to wait.
        boost::lock_guard<boost::recursive_mutex> decoderHeld(manager.lock());
        bitmap = Bitmap::load(server.url("/waiting.png"));
        // The transfer has ended and its reports are handled; the decode
        // waits, and whoever waits for the pictures must wait for it.
        ASSERT_TRUE(runQueueUntil(queue, [&] { return downloaded(bitmap); }));
        EXPECT_EQ(1, shim::outsideWorkCount());
        EXPECT_FALSE(shim::isProcessIdle());
    }
    ASSERT_TRUE(waitLoaded({bitmap}));
    EXPECT_EQ(Bitmap::Loaded, bitmap->state());
    // The count must return to zero once the bitmap is handed back, or whoever waits for the
    // process to become idle would wait for good.
    EXPECT_EQ(0, shim::outsideWorkCount());
}

// Covers error statuses, data that cannot be decoded, an empty body, a scheme that is not fetched
// and text that is no URL. They all end in the same way: Failed, reported once, with no pixels and
// no request left.
TEST_F(BitmapTest, FailedDownloadsStayFailed)
{
    // A good image behind an error status must not be decoded.
    server.serve("/gone.png", solidPng(2, 2, Rgba{1, 2, 3, 255}), "image/png", 404);
    server.serve("/error.png", solidPng(2, 2, Rgba{1, 2, 3, 255}), "image/png", 500);
    server.serve("/garbage.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'});
    server.serve("/empty.png", std::vector<uint8_t>());
    server.serve("/truncated.png", pngHeaderOnly(64, 64), "image/png");
    const std::vector<std::wstring> urls = {
        server.url("/gone.png"),  server.url("/error.png"),     server.url("/garbage.png"),
        server.url("/empty.png"), server.url("/truncated.png"), L"ftp://127.0.0.1/none.png",
        L"not a url",
    };
    std::vector<BitmapRef> bitmaps;
    LoadedRecorder recorder;
    for (const std::wstring& url : urls) {
        bitmaps.push_back(Bitmap::load(url));
        // Connected only after load has returned, so the single emission expected below also shows
        // that a failure known at once, such as the malformed URL, is not reported from inside
        // load.
        recorder.watch(bitmaps.back());
    }
    // Failure also emits `loaded`, so this wait ends for failed bitmaps too, and the state has to
    // be checked separately.
    ASSERT_TRUE(waitLoaded(bitmaps));
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        SCOPED_TRACE(toUtf8(urls[i]));
        EXPECT_EQ(Bitmap::Failed, bitmaps[i]->state());
        EXPECT_EQ(1, recorder.count(bitmaps[i]));
        EXPECT_EQ(nullptr, bitmaps[i]->pixels());
        EXPECT_EQ(nullptr, bitmaps[i]->request());
    }

    // Released and asked for again: the same failed bitmap, no new request.
    Bitmap* const gone = bitmaps[0].get();
    bitmaps.clear();
    queue.runUntilIdle();
    BitmapRef again = Bitmap::load(server.url("/gone.png"));
    EXPECT_EQ(gone, again.get());
    EXPECT_EQ(Bitmap::Failed, again->state());
    // Lets the queue run before the hits are counted, so that a repeated request would have had
    // its chance to start.
    queue.runUntilIdle();
    EXPECT_EQ(1, server.hits("/gone.png"));
}

// Each picture that cannot be had is noted with its cause, in words, for
// whoever drives the program; the address without its query.
TEST_F(BitmapTest, APictureThatCannotBeHadIsNotedWithItsCause)
{
    server.serve("/noted/gone.png", solidPng(2, 2, Rgba{1, 2, 3, 255}), "image/png", 404);
    server.serve("/noted/garbage.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'});
    server.serve("/noted/fine.png", solidPng(2, 2, Rgba{1, 2, 3, 255}), "image/png");
    const std::string base = toUtf8(server.url("/noted/"));
    const struct {
        std::string url;
        // Empty for a picture that loads.
        std::string noted;
    } cases[] = {
        {base + "gone.png?key=secret", base + "gone.png: the server answered 404 (Not Found)"},
        {base + "garbage.png", base + "garbage.png: the data is not a picture the viewer can read"},
        {"http://127.0.0.1:1/noted.png",
         "http://127.0.0.1:1/noted.png: no answer from the server (refused)"},
        {"file:///nonexistent/noted.png", "file:///nonexistent/noted.png: the file cannot be read"},
        {"ftp://127.0.0.1/noted.png", "ftp://127.0.0.1/noted.png: the address cannot be fetched"},
        {base + "fine.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Sets a fresh starting point for each case, so the count and the first failure read below
        // belong to this picture and not to an earlier one.
        shim::PictureLog::mark();
        const BitmapRef bitmap = loadAndWait(fromUtf8(c.url));
        EXPECT_EQ(bitmap->state(), c.noted.empty() ? Bitmap::Loaded : Bitmap::Failed);
        EXPECT_EQ(shim::PictureLog::failuresSinceMark(), c.noted.empty() ? 0u : 1u);
        EXPECT_EQ(shim::PictureLog::firstFailureSinceMark(), c.noted);
    }
}

// Two ways to give up a bitmap early: one still waiting leaves the pending list, and one being
// downloaded gives back its place among the six.
TEST_F(BitmapTest, ReleasingAQueuedBitmapForgetsIt)
{
    for (int i = 0; i < 7; ++i) {
        const std::string name = "/queued" + std::to_string(i) + ".png";
        server.serve(name, solidPng(3, 3, Rgba{9, 9, 9, 255}), "image/png");
        server.hold(name);
    }
    std::vector<BitmapRef> bitmaps;
    for (int i = 0; i < 7; ++i)
        bitmaps.push_back(Bitmap::load(server.url("/queued" + std::to_string(i) + ".png")));
    ASSERT_TRUE(runQueueUntil(queue, [&] { return server.arrivalCount() == 6; }));
    BitmapManager& manager = BitmapManager::instance();
    ASSERT_EQ(1u, manager.pendingCount());

    const std::wstring waitingUrl = server.url("/queued6.png");
    // Kept only for the address comparison below; the bitmap is given up on the next line.
    Bitmap* const waiting = bitmaps[6].get();
    bitmaps[6].reset();
    // Read before the queue has run: the release itself takes the bitmap off the pending list, and
    // only the deletion is left for later.
    EXPECT_EQ(0u, manager.pendingCount());
    // Its deletion is still pending on the queue, so the address is not reused.
    BitmapRef fresh = Bitmap::load(waitingUrl);
    EXPECT_NE(waiting, fresh.get());
    EXPECT_EQ(1u, manager.pendingCount());

    // Releasing one that is downloading frees its place for the next.
    bitmaps[0].reset();
    // The place is freed within the release, so the count is 5 here. The waiting request takes it
    // when the queue next runs.
    EXPECT_EQ(5u, manager.inFlightCount());
    ASSERT_TRUE(runQueueUntil(queue, [&] { return server.arrivalCount() == 7; }));
    // The seventh arrival is the request of the fresh bitmap. The one released while waiting never
    // reached the server.
    EXPECT_EQ("/queued6.png", server.arrivals().back());

    server.releaseAll();
    ASSERT_TRUE(waitLoaded({fresh}));
    EXPECT_EQ(Bitmap::Loaded, fresh->state());
}

// Seventeen small bitmaps are released into a list that keeps sixteen, so exactly the first one
// released must fall out.
TEST_F(BitmapTest, KeepsTheLastSixteenSmallBitmapsReleased)
{
    const int count = 17;
    std::vector<BitmapRef> bitmaps;
    for (int i = 0; i < count; ++i) {
        const std::string name = "/small" + std::to_string(i) + ".png";
        server.serve(name, solidPng(8, 8, Rgba{0, 0, 0, 255}), "image/png");
        bitmaps.push_back(Bitmap::load(server.url(name)));
    }
    ASSERT_TRUE(waitLoaded(bitmaps));
    std::vector<Bitmap*> raw;
    for (BitmapRef& bitmap : bitmaps) {
        raw.push_back(bitmap.get());
        bitmap.reset();
        // Checked straight after its own release, when it is the newest in the list. This holds
        // for the first one too, which is evicted only by the seventeenth release.
        EXPECT_TRUE(raw.back()->inLru());
    }
    queue.runUntilIdle();

    // The first released was evicted: asking again downloads it anew.
    BitmapRef first = Bitmap::load(server.url("/small0.png"));
    // Held until the end of the test, so this new bitmap does not enter the released list and push
    // out one of the sixteen checked below.
    EXPECT_EQ(Bitmap::New, first->state());
    // The others come back decoded, without a download.
    for (int i = 1; i < count; ++i) {
        // The reference ends with each pass, which puts the bitmap back. The list goes from
        // sixteen to fifteen and back to sixteen, so checking one evicts none of the others.
        BitmapRef again = Bitmap::load(server.url("/small" + std::to_string(i) + ".png"));
        EXPECT_EQ(raw[i], again.get());
        EXPECT_EQ(Bitmap::Loaded, again->state());
        EXPECT_FALSE(again->inLru());
        EXPECT_EQ(8.0f, again->width());
    }
    ASSERT_TRUE(waitLoaded({first}));
    EXPECT_EQ(2, server.hits("/small0.png"));
    for (int i = 1; i < count; ++i)
        EXPECT_EQ(1, server.hits("/small" + std::to_string(i) + ".png"));
}

// Small and large released bitmaps are kept in separate lists with their own lengths. Four large
// releases push out the first large one, while the small one, released before them all, stays.
TEST_F(BitmapTest, ReleasedBitmapsGoToTheListOfTheirSize)
{
    // 256 on its longest side is still small; 257 is large.
    server.serve("/wide-small.png", solidPng(256, 100, Rgba{}), "image/png");
    for (int i = 0; i < 4; ++i)
        server.serve("/large" + std::to_string(i) + ".png", solidPng(257, 10, Rgba{}), "image/png");
    std::vector<BitmapRef> bitmaps = {Bitmap::load(server.url("/wide-small.png"))};
    for (int i = 0; i < 4; ++i)
        bitmaps.push_back(Bitmap::load(server.url("/large" + std::to_string(i) + ".png")));
    ASSERT_TRUE(waitLoaded(bitmaps));
    // Released in order: the small one, then four large ones.
    for (BitmapRef& bitmap : bitmaps)
        bitmap.reset();
    queue.runUntilIdle();

    // Held to the end, so it takes no place among the released large bitmaps and the three others
    // remain available.
    BitmapRef firstLarge = Bitmap::load(server.url("/large0.png"));
    EXPECT_EQ(Bitmap::New, firstLarge->state());
    // The temporary reference ends with the statement and returns the bitmap to its list, so the
    // list is again complete for the next pass.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Bitmap::Loaded, Bitmap::load(server.url("/large" + std::to_string(i) + ".png"))->state());
    EXPECT_EQ(Bitmap::Loaded, Bitmap::load(server.url("/wide-small.png"))->state());
    ASSERT_TRUE(waitLoaded({firstLarge}));
    EXPECT_EQ(2, server.hits("/large0.png"));
    EXPECT_EQ(1, server.hits("/wide-small.png"));
}

struct DecodeCase {
    const char* name;
    int imageWidth;
    int imageHeight;
    int monitorWidth;
    int monitorHeight;
    // A limit for either side, applied together with the size of the monitor; the tighter of the
    // two decides.
    int maxDecodeSize;
    // Floating point because width() and height() are; the values in the table are whole numbers,
    // so exact comparison works.
    float expectedWidth;
    float expectedHeight;
};

// The scale is the smallest of the ratios of limit to picture, and at most 1. For 4000 by 3000 on
// 1280 by 1024 these are 0.32 and 0.341, so 0.32 gives 1280 by 960. With a maximum of 512 the
// ratio is 512 / 4000 = 0.128, which gives 512 by 384. The panorama takes 1280 / 20000 = 0.064,
// hence a height of 64.
TEST_F(BitmapTest, DecodesWithinTheMonitorAndTheMaximumDecodeSize)
{
    const DecodeCase cases[] = {
        {"photo larger than the monitor", 4000, 3000, 1280, 1024, 2048, 1280, 960},
        {"smaller monitor", 4000, 3000, 800, 600, 2048, 800, 600},
        {"maximum decode size below the monitor", 4000, 3000, 1280, 1024, 512, 512, 384},
        {"thumbnail size", 1024, 768, 1280, 1024, 256, 256, 192},
        {"never enlarged", 10, 6, 1280, 1024, 2048, 10, 6},
        // Beyond the per-side cap, but scaled decoding brings it down first.
        {"panorama", 20000, 1000, 1280, 1024, 2048, 1280, 64},
    };
    // Encoded pictures by size. Three of the cases use 4000 by 3000, so that one is encoded once
    // and served three times.
    std::map<std::pair<int, int>, std::vector<uint8_t>> jpegs;
    int served = 0;
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference into the map: a size not seen before gets an empty vector here, which is
        // filled just below and found ready by later cases.
        std::vector<uint8_t>& jpeg = jpegs[std::make_pair(c.imageWidth, c.imageHeight)];
        if (jpeg.empty())
            jpeg = encodeJpeg(c.imageWidth, c.imageHeight, 1,
                              [&](int, uint8_t* row) { std::fill(row, row + c.imageWidth, 200); },
                              75);
        // A URL of its own for each case: the same one would come from the cache.
        const std::string name = "/decode" + std::to_string(served++) + ".jpg";
        server.serve(name, jpeg, "image/jpeg");
        // Monitor and maximum size must be set before the picture is loaded, as they decide the
        // size it is decoded to.
        shim::setNullDisplayMonitors({{0, 0, c.monitorWidth, c.monitorHeight}});
        Bitmap::setMaxDecodeSize(c.maxDecodeSize);
        BitmapRef bitmap = loadAndWait(server.url(name));
        ASSERT_EQ(Bitmap::Loaded, bitmap->state());
        EXPECT_EQ(c.expectedWidth, bitmap->width());
        EXPECT_EQ(c.expectedHeight, bitmap->height());
        // The rows are stored without padding: the stride is the decoded width, not that of the
        // source picture.
        EXPECT_EQ(static_cast<int>(c.expectedWidth), bitmap->stride());
    }
    shim::setNullDisplayMonitors({});
}

// There are two limits, one on the longest side and one on the number of pixels, and a picture
// fails if it breaks either.
TEST_F(BitmapTest, ImagesOverTheSizeCapFailLikeUndecodableOnes)
{
    // A small cap, so that valid images exceed it.
    const int64_t defaultPixels = shim::imageSizeCapPixels();
    // 512 per side and 512 * 64 = 32768 pixels. The first picture is too wide at 600 although it
    // has just 6000 pixels; the second has short sides but 60000 pixels; the third passes both
    // with 500 and 30000.
    shim::setImageSizeCap(512, 512 * 64);
    server.serve("/wide.png", solidPng(600, 10, Rgba{}), "image/png");
    server.serve("/many.png", solidPng(300, 200, Rgba{}), "image/png");
    server.serve("/fits.png", solidPng(500, 60, Rgba{}), "image/png");
    BitmapRef wide = Bitmap::load(server.url("/wide.png"));
    BitmapRef many = Bitmap::load(server.url("/many.png"));
    BitmapRef fits = Bitmap::load(server.url("/fits.png"));
    const bool done = waitLoaded({wide, many, fits});
    // Put back before the assertion, because a failing ASSERT leaves the test at once and the
    // small cap would then apply to the tests that follow.
    shim::setImageSizeCap(16384, defaultPixels);
    ASSERT_TRUE(done);
    EXPECT_EQ(Bitmap::Failed, wide->state());
    EXPECT_EQ(Bitmap::Failed, many->state());
    EXPECT_EQ(Bitmap::Loaded, fits->state());

    // Headers that claim far more than any cap allows.
    server.serve("/bomb.png", pngHeaderOnly(100000, 100000), "image/png");
    // 100000 is over the restored limit of 16384 per side, so this picture is turned down under
    // the normal cap as well.
    EXPECT_EQ(Bitmap::Failed, loadAndWait(server.url("/bomb.png"))->state());
}

TEST_F(BitmapTest, ReadsLocalImagesFromFileUrls)
{
    TempDir folder;
    // The space in the name makes the conversion from path to URL and back matter.
    const std::string path = folder.file("local image.png");
    const std::vector<uint8_t> png = solidPng(7, 5, Rgba{0, 0, 255, 255});
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(png.data(), 1, png.size(), file);
    std::fclose(file);

    BitmapRef bitmap = loadAndWait(pathToUrl(fromUtf8(path)));
    ASSERT_EQ(Bitmap::Loaded, bitmap->state());
    EXPECT_EQ(7.0f, bitmap->width());
    EXPECT_EQ(5.0f, bitmap->height());
    // Opaque blue in the layout of alpha, red, green, blue from the highest byte down.
    EXPECT_EQ(0xFF0000FFu, bitmap->pixels()[0]);
}

// The host decides: the site's name must be the last label before the ending, in any mix of upper
// and lower case, with or without a subdomain. A name that merely ends in the same letters, or has
// another label after it, gets no referer.
TEST_F(BitmapTest, SendsTheRefererOnlyToThePhotoSite)
{
    struct RefererCase {
        const char* host;
        bool referer;
    };
    // *.localhost reaches the loopback server without any name lookup.
    const RefererCase cases[] = {
        {"photos.SmugMug.localhost", true},
        {"smugmug.localhost", true},
        {"smugmug.example.localhost", false},
        {"www.notsmugmug.localhost", false},
        {"127.0.0.1", false},
    };
    std::vector<BitmapRef> bitmaps;
    for (const RefererCase& c : cases) {
        const std::string name = std::string("/referer-") + c.host + ".png";
        server.serve(name, solidPng(1, 1, Rgba{}), "image/png");
        bitmaps.push_back(Bitmap::load(server.url(name, c.host)));
    }
    ASSERT_TRUE(waitLoaded(bitmaps));
    for (const RefererCase& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string name = std::string("/referer-") + c.host + ".png";
        EXPECT_EQ(1, server.hits(name));
        // The dash is what the server's record gives for a request that came without the header.
        EXPECT_EQ(c.referer ? "http://www.smugmug.com/" : "-", server.lastHeader(name, "Referer"));
    }
}

TEST_F(BitmapTest, ProgressFollowsTheBytesReceived)
{
    // Half of an announced body arrives, then the rest when released.
    const size_t size = 64 * 1024;
    std::vector<uint8_t> body = solidPng(4, 4, Rgba{});
    // The PNG is far shorter than 64 KB, so zeros are added after it to bring the body to a size
    // whose half is easy to hold.
    body.resize(size, 0);
    server.serve("/slow.png", body, "image/png");
    server.holdAfter("/slow.png", size / 2);
    BitmapRef bitmap = Bitmap::load(server.url("/slow.png"));
    // Waits for at least half, then the next check asks for exactly half: 32768 / 65536 is 0.5
    // without rounding, and the server holds back the rest.
    ASSERT_TRUE(runQueueUntil(queue, [&] { return bitmap->downloadProgress() >= 0.5f; }));
    EXPECT_EQ(0.5f, bitmap->downloadProgress());
    server.releaseAll();
    ASSERT_TRUE(waitLoaded({bitmap}));
    EXPECT_EQ(1.0f, bitmap->downloadProgress());
}

// Under a document deadline of one second (TESVARA_DEADLINE_SECONDS): a
// document request to SLOW_SERVER/document, which never ends, and a picture
// at its full size and fitted to a thumbnail, served slowly; once the
// document has failed the server is told so at /document-failed and lets
// the pictures end. Prints "<document's failure>; <full picture>;
// <thumbnail>", each picture as its state and size.
TESVARA_CHILD_MAIN(slowPicturesUnderADocumentDeadline)
{
    // The child runs without the test fixture, so it makes its own queue and starts the loader
    // itself.
    ManualThreadQueue queue;
    startBitmapLoader();
    shim::setNullDisplayMonitors({});
    // The parent must set SLOW_SERVER: a string cannot be built from the null that getenv returns
    // for a missing variable.
    const std::string server = std::getenv("SLOW_SERVER");
    struct Listener : HttpRequest::Listener {
        bool complete = false;
        // A request that failed also ends in Complete, so the wait for the document ends when its
        // deadline cuts it off. The reason is then read from the request.
        void stateChanged(HttpRequest* request) override { complete = request->state() == HttpRequest::Complete; }
    };
    // A request with the listener, started; null when it could not start.
    auto get = [](const std::string& url, Listener& listener) {
        HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(url));
        if (request) {
            request->setListener(&listener);
            if (!request->start()) {
                // A request that could not start is released here. One that is returned belongs to
                // the caller, who must release it, and its listener must live as long as it may
                // report.
                request->release();
                request = nullptr;
            }
        }
        return request;
    };

    BitmapRef full = Bitmap::load(fromUtf8(server + "/full.png"));
    // A fit makes this a bitmap apart from the full one, and it has a URL of its own, so two slow
    // downloads run beside the document.
    BitmapRef thumbnail = Bitmap::load(fromUtf8(server + "/thumbnail.png"), 32, 24);
    Listener documentListener, toldListener;
    HttpRequest* document = get(server + "/document", documentListener);
    if (!document || !runQueueUntil(queue, [&] { return documentListener.complete; }))
        return 2;
    // Copied into a string before the request is released, since the request cannot be asked
    // afterwards.
    const std::string why = toUtf8(document->failureReason());
    document->release();
    HttpRequest* told = get(server + "/document-failed", toldListener);
    if (!told || !runQueueUntil(queue, [&] { return toldListener.complete; }))
        return 3;
    told->release();
    BitmapManager& manager = BitmapManager::instance();
    // Both pictures must have left New, and the manager must count nothing in flight. The
    // different return values tell the parent which step went wrong.
    if (!runQueueUntil(queue, [&] {
            return full->state() != Bitmap::New && thumbnail->state() != Bitmap::New && manager.inFlightCount() == 0;
        }))
        return 4;
    auto said = [](const BitmapRef& bitmap) {
        return std::string(bitmap->state() == Bitmap::Loaded ? "loaded " : "failed ") +
               std::to_string(static_cast<int>(bitmap->width())) + "x" +
               std::to_string(static_cast<int>(bitmap->height()));
    };
    std::printf("%s; %s; %s", why.c_str(), said(full).c_str(), said(thumbnail).c_str());
    // The bitmaps are let go before the last run of the queue, so that deletions queued by their
    // release are carried out before the child ends.
    full.reset();
    thumbnail.reset();
    queue.runUntilIdle();
    return 0;
}

// A large photo on a slow link: its bytes come steadily for longer than a
// document may take, and it still arrives, at full size and as a thumbnail;
// the document beside it is cut at its deadline.
TEST(BitmapDownloads, APictureThatKeepsComingOutlastsTheDocumentDeadline)
{
    const std::vector<uint8_t> png = solidPng(64, 48, Rgba{10, 200, 30, 255});
    const std::string body(png.begin(), png.end());
    std::mutex mutex;
    std::condition_variable told;
    bool documentFailed = false;
    std::atomic<bool> stopping{false};
    // Declared after the body, the mutex and the flags that its handlers refer to, so it is
    // destroyed before them.
    test::LoopbackServer server;
    // Twenty pieces a tenth of a second apart; the last one waits until the
    // document has failed, so the picture ends after the deadline whatever
    // the machine's pace.
    auto slowly = [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(body.size(), "image/png", [&](size_t offset, size_t, httplib::DataSink& sink) {
            // Rounding up by one keeps the pieces to twenty at most and never makes one empty.
            // With 100 bytes a piece is 6, which makes 17 pieces.
            const size_t piece = body.size() / 20 + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (offset + piece >= body.size()) {
                std::unique_lock<std::mutex> lock(mutex);
                // The wait is limited to twenty seconds and also ends on stopping, so a child that
                // fails early cannot leave this handler blocked for good.
                told.wait_for(lock, std::chrono::seconds(20), [&] { return documentFailed || stopping.load(); });
            }
            // The last piece is usually shorter than the others; the minimum keeps the write
            // within the body.
            return sink.write(body.data() + offset, std::min(piece, body.size() - offset));
        });
    };
    server.server().Get("/full.png", slowly);
    server.server().Get("/thumbnail.png", slowly);
    server.server().Get("/document", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html", [&](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The sink is never told that the document is done, so it goes on until the client
            // leaves or stopping makes this return false.
            return !stopping.load() && sink.write("<p>", 3);
        });
    });
    server.server().Get("/document-failed", [&](const httplib::Request&, httplib::Response& response) {
        {
            // The flag is changed under the mutex the picture handlers wait with, so a handler
            // that has just checked it cannot go to sleep and miss the notification.
            std::lock_guard<std::mutex> lock(mutex);
            documentFailed = true;
        }
        // Both pictures may be waiting at their last piece, so all waiters are woken.
        told.notify_all();
        response.set_content("ok", "text/plain");
    });
    server.start();

    std::string output;
    const int exit = test::runChild("slowPicturesUnderADocumentDeadline",
                                    {{"SLOW_SERVER", server.url("")}, {"TESVARA_DEADLINE_SECONDS", "1"}}, &output);
    // The child has ended by now. This lets any handler still running finish, and it comes before
    // the assertion so that it happens on failure too. The flag is atomic because the document
    // handler reads it without the mutex.
    stopping = true;
    told.notify_all();
    ASSERT_EQ(0, exit) << output;
    // The document was cut off while both pictures arrived whole; the thumbnail is 64 by 48 halved
    // to fit 32 by 24.
    EXPECT_EQ("timed out; loaded 64x48; loaded 32x24", output);
}

TEST_F(BitmapTest, UrlBitmapOfItselfIsNotKept)
{
    server.serve("/self.png", solidPng(2, 2, Rgba{}), "image/png");
    BitmapRef bitmap = loadAndWait(server.url("/self.png"));
    Bitmap* const raw = bitmap.get();
    EXPECT_EQ(1u, raw->refCount());
    // The bitmap hands itself out as its own URL bitmap. The count rises to 2 for this reference
    // and falls again with it, which shows that the bitmap stores no reference to itself.
    BitmapRef same = bitmap->urlBitmap();
    EXPECT_EQ(raw, same.get());
    EXPECT_EQ(2u, raw->refCount());
    same.reset();
    bitmap.reset();
    // Not pinned by a reference to itself: released into the reuse list.
    EXPECT_EQ(0u, raw->refCount());
    EXPECT_TRUE(raw->inLru());

    BitmapRef pixelsOnly = Bitmap::create(2, 2);
    // A bitmap made from a size has no URL behind it, so there is nothing to return.
    EXPECT_FALSE(pixelsOnly->urlBitmap());
}

TEST_F(BitmapTest, ASoftwareTexturesPaddedCopyCountsAgainstTheBudget)
{
    BitmapManager& manager = BitmapManager::instance();
    // A bound of zero drops all released bitmaps; the default is then restored before the base is
    // measured.
    manager.setMaxCacheBytes(0);
    manager.setMaxCacheBytes(BitmapManager::defaultMaxCacheBytes);
    const size_t before = manager.cacheBytes();
    // Decoded outside software rendering: a buffer of the picture's own
    // size, which the software back end pads to 128 x 64 in its texture.
    server.serve("/padded.png", solidPng(100, 60, Rgba{9, 8, 7, 255}), "image/png");
    BitmapRef bitmap = loadAndWait(server.url("/padded.png"));
    ASSERT_EQ(Bitmap::Loaded, bitmap->state());
    const size_t pixels = 100u * 60u * 4u;
    ASSERT_EQ(pixels, bitmap->pixelBytes());
    EXPECT_EQ(before + pixels, manager.cacheBytes());

    // 128 * 64 * 4 = 32768 bytes on top of the 24000 of the picture itself, so the bitmap with its
    // texture costs 56768.
    const size_t padded = 128u * 64u * 4u;
    {
        SoftwareWindow window(32, 32);
        // As the back end makes it when it first draws the bitmap.
        auto* texture = new BitmapTexturePixo(&window, bitmap.get());
        // The bitmap takes the texture over and deletes it with itself, so the test does not
        // delete it.
        bitmap->setTexture(texture);
        ASSERT_TRUE(texture->isPaddedCopy());
        EXPECT_EQ(padded, bitmap->byteCost() - pixels);
        EXPECT_EQ(before + pixels + padded, manager.cacheBytes());

        // Released with its texture, the bitmap goes whole once the budget
        // cannot hold its texture too.
        Bitmap* const raw = bitmap.get();
        bitmap.reset();
        EXPECT_TRUE(raw->inLru());
        // One byte less than the two need together. The texture is not given up alone to fit:
        // picture and texture both leave the total, which falls back to the base at once.
        manager.setMaxCacheBytes(before + pixels + padded - 1);
        EXPECT_EQ(before, manager.cacheBytes());
        // Its deletion, texture first, is a queued job.
        queue.runUntilIdle();
    }
    manager.setMaxCacheBytes(BitmapManager::defaultMaxCacheBytes);

    // A texture the window lets go no longer counts.
    BitmapRef again = loadAndWait(server.url("/padded.png"));
    {
        SoftwareWindow window(32, 32);
        again->setTexture(new BitmapTexturePixo(&window, again.get()));
        EXPECT_EQ(before + pixels + padded, manager.cacheBytes());
        // The window takes the texture away from the bitmap, which stays loaded and in use. Just
        // the 32768 bytes of the copy leave the total.
        window.releaseTextures();
        EXPECT_EQ(nullptr, again->texture());
        EXPECT_EQ(before + pixels, manager.cacheBytes());
    }
}

// Counts what the bitmap asks of its texture.
struct CountingTexture : BitmapTexture {
    // Points to a variable of the test, as the result is read after the texture is gone. The
    // variable must live until the queued deletion has run.
    int* invalidations;
    bool* deleted;
    CountingTexture(Bitmap* owner, int* invalidations_, bool* deleted_)
        : BitmapTexture(nullptr, owner), invalidations(invalidations_), deleted(deleted_)
    {
    }
    void invalidate() override { ++*invalidations; }
    ~CountingTexture() override { *deleted = true; }
};

TEST_F(BitmapTest, PixelBitmapsCopyClearAndFreeTheirPixels)
{
    BitmapRef bitmap = Bitmap::create(3, 2);
    EXPECT_EQ(Bitmap::Loaded, bitmap->state());
    EXPECT_EQ(1.0f, bitmap->downloadProgress());
    ASSERT_EQ(3, bitmap->stride());
    // New pixel bitmaps start out with all pixels zero, which is transparent.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0u, bitmap->pixels()[i]);

    int invalidations = 0;
    bool deleted = false;
    bitmap->setTexture(new CountingTexture(bitmap.get(), &invalidations, &deleted));
    // Rows five pixels apart in the source.
    const uint32_t source[] = {1, 2, 3, 98, 99, 4, 5, 6, 98, 99};
    bitmap->setPixels(source, 5);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6}),
              std::vector<uint32_t>(bitmap->pixels(), bitmap->pixels() + 6));
    // The copy must tell the texture that its contents are out of date, once for the whole call
    // and not for each row.
    EXPECT_EQ(1, invalidations);
    const uint32_t packed[] = {7, 8, 9, 10, 11, 12};
    // A stride of 0 means rows that follow one another without a gap, so the sixth value, 12,
    // lands in the last pixel.
    bitmap->setPixels(packed, 0);
    EXPECT_EQ(12u, bitmap->pixels()[5]);
    bitmap->clearPixels();
    EXPECT_EQ((std::vector<uint32_t>(6, 0)), std::vector<uint32_t>(bitmap->pixels(), bitmap->pixels() + 6));

    // Released, then pushed out of the small list by sixteen newer releases:
    // deleted with its texture.
    bitmap.reset();
    // Each temporary is released at the end of its statement. The sixteenth makes seventeen in the
    // list and pushes out the oldest, the bitmap under test.
    for (int i = 0; i < 16; ++i)
        Bitmap::create(1, 1);
    // Being pushed out only queues the deletion, so the texture still exists until the queue runs.
    EXPECT_FALSE(deleted);
    queue.runUntilIdle();
    EXPECT_TRUE(deleted);
}

TEST_F(BitmapTest, FromPixelsTakesTheBufferOver)
{
    int stride = 0;
    // The stride comes back through the last argument and has to be handed on to fromPixels
    // together with the buffer.
    uint32_t* pixels = Bitmap::allocatePixels(5, 4, false, stride);
    ASSERT_NE(nullptr, pixels);
    ASSERT_EQ(5, stride);
    std::fill(pixels, pixels + 20, 0xFF102030u);
    BitmapRef bitmap = Bitmap::fromPixels(pixels, 5, 4, stride);
    // The same address shows that the pixels were not copied. The bitmap owns the buffer from here
    // on, and the test must not free it.
    EXPECT_EQ(pixels, bitmap->pixels());
    EXPECT_EQ(Bitmap::Loaded, bitmap->state());
    EXPECT_EQ(5.0f, bitmap->width());
    EXPECT_EQ(4.0f, bitmap->height());

    // A side of zero gives no buffer, and the stride is reset to 0 rather than left at the 5 of
    // the earlier call.
    EXPECT_EQ(nullptr, Bitmap::allocatePixels(0, 4, true, stride));
    EXPECT_EQ(0, stride);
}

} // namespace
