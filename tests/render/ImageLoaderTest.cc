// test-labels: render-bitmaps threads
#include "render/ImageLoader.h"

#include "support/BitmapLoaderFixture.h"
#include "support/LowSpeedWindow.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

// The has_slots base disconnects the recorder when it is destroyed, so it may go before the loader
// it watches.
struct ChangeRecorder : sigslot::has_slots<> {
    std::vector<int> states;

    void watch(ImageLoader& loader) { loader.changed.connect(this, &ChangeRecorder::onChanged); }
    // The state is copied at the moment of the signal, so the list keeps the sequence even if the
    // loader has moved on since.
    void onChanged(ImageLoader* loader) { states.push_back(loader->state); }
};

class ImageLoaderTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        for (const char* name : {"/a.png", "/b.png", "/c.png"})
            server.serve(name, encodePng(2, 2, std::vector<Rgba>(4, Rgba{})), "image/png");
        // One byte sent as a PNG downloads well and then fails to decode, unlike /missing.png,
        // which the server does not have.
        server.serve("/broken.png", std::vector<uint8_t>{'x'}, "image/png");
    }

    // Each test has its own server, so its URLs are new to the bitmap cache.
    std::wstring url(const std::string& path) { return server.url(path); }

    // Any state but Loading counts as settled, Idle included, so call this after a load has begun.
    // The result tells whether the wait succeeded and has to be asserted.
    bool settle(ImageLoader& loader)
    {
        return runQueueUntil(queue, [&] { return loader.state != ImageLoader::Loading; });
    }
};

TEST_F(ImageLoaderTest, TakesTheFirstCandidateWhenItIsCachedAlready)
{
    // Holding this reference lets the test check below that the loader hands out the same bitmap
    // object and not a second one.
    BitmapRef cached = Bitmap::load(url("/a.png"));
    ASSERT_TRUE(runQueueUntil(queue, [&] { return cached->state() == Bitmap::Loaded; }));

    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    loader.loadUrls({url("/a.png"), url("/b.png")});
    // Before loadUrls returned.
    EXPECT_EQ((std::vector<int>{ImageLoader::Loaded}), recorder.states);
    EXPECT_EQ(cached, loader.bitmap);
    // The remaining candidate is dropped as soon as one has worked.
    EXPECT_TRUE(loader.urls.empty());
    EXPECT_EQ(1.0f, loader.progress());
    // Running the queue dry first gives a mistaken request for /b.png the chance to reach the
    // server before its hits are counted.
    queue.runUntilIdle();
    EXPECT_EQ(0, server.hits("/b.png"));
}

TEST_F(ImageLoaderTest, TriesCandidatesFromTheFirstPastFailures)
{
    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    // The first candidate fails to download and the second to decode, so both kinds of failure
    // must lead on to the next. The fourth must never be asked for.
    loader.loadUrls({url("/missing.png"), url("/broken.png"), url("/b.png"), url("/c.png")});
    EXPECT_EQ(ImageLoader::Loading, loader.state);
    ASSERT_TRUE(settle(loader));
    // The two failures on the way are not signalled; listeners hear of the final outcome alone.
    EXPECT_EQ((std::vector<int>{ImageLoader::Loaded}), recorder.states);
    ASSERT_TRUE(loader.bitmap);
    EXPECT_EQ(url("/b.png"), loader.bitmap->url());
    EXPECT_EQ(Bitmap::Loaded, loader.bitmap->state());
    queue.runUntilIdle();
    // One after the other, never the one after the first that works.
    EXPECT_EQ((std::vector<std::string>{"/missing.png", "/broken.png", "/b.png"}), server.arrivals());
}

TEST_F(ImageLoaderTest, FailsWhenEveryCandidateFails)
{
    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    loader.loadUrls({url("/missing.png"), url("/broken.png")});
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ((std::vector<int>{ImageLoader::Failed}), recorder.states);
    EXPECT_FALSE(loader.bitmap);
    EXPECT_EQ(0.0f, loader.progress());

    // Failed URLs stay failed in the cache: a second loader fails at once.
    ImageLoader second;
    ChangeRecorder secondRecorder;
    secondRecorder.watch(second);
    // The order is reversed here, so the result cannot hang on which failed URL comes first. The
    // state is checked before the queue runs again.
    second.loadUrls({url("/broken.png"), url("/missing.png")});
    EXPECT_EQ((std::vector<int>{ImageLoader::Failed}), secondRecorder.states);
    queue.runUntilIdle();
    // Both arrivals belong to the first loader.
    EXPECT_EQ(2u, server.arrivalCount());
}

TEST_F(ImageLoaderTest, AnEmptyListFailsAtOnce)
{
    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    loader.loadUrls({});
    EXPECT_EQ((std::vector<int>{ImageLoader::Failed}), recorder.states);
}

TEST_F(ImageLoaderTest, ResetAndDestructionStopFollowingADownload)
{
    server.hold("/a.png");
    server.hold("/b.png");
    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    loader.loadUrls({url("/a.png")});
    // The test keeps its own reference, because reset() drops the loader's and the download's end
    // must still be observable.
    BitmapRef downloading = loader.bitmap;
    loader.reset();
    EXPECT_EQ(ImageLoader::Idle, loader.state);
    EXPECT_FALSE(loader.bitmap);

    auto destroyed = std::make_unique<ImageLoader>();
    destroyed->loadUrls({url("/b.png")});
    BitmapRef other = destroyed->bitmap;
    // This is unique_ptr's reset: it destroys the loader while its download is held, whereas the
    // line on loader above calls ImageLoader::reset.
    destroyed.reset();

    server.releaseAll();
    // Both downloads have to finish before the checks, since a loader that was still listening
    // would react at that point.
    ASSERT_TRUE(runQueueUntil(queue, [&] {
        return downloading->state() == Bitmap::Loaded && other->state() == Bitmap::Loaded;
    }));
    // Neither the late download nor reset() itself may signal a change.
    EXPECT_TRUE(recorder.states.empty());
    EXPECT_EQ(ImageLoader::Idle, loader.state);
}

TEST_F(ImageLoaderTest, FollowsAGivenBitmap)
{
    // Half of the body arrives, then the rest when released.
    std::vector<uint8_t> body = encodePng(2, 2, std::vector<Rgba>(4, Rgba{}));
    // Zeros after the PNG data bring the body to 32768 bytes, and the image still has to load with
    // them.
    body.resize(32 * 1024, 0);
    server.serve("/slow.png", body, "image/png");
    server.holdAfter("/slow.png", body.size() / 2);
    BitmapRef bitmap = Bitmap::load(url("/slow.png"));

    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    loader.loadBitmap(bitmap);
    EXPECT_EQ(ImageLoader::Loading, loader.state);
    EXPECT_EQ(0.0f, loader.progress());
    ASSERT_TRUE(runQueueUntil(queue, [&] { return loader.progress() >= 0.5f; }));
    // 16384 of 32768 bytes is exactly 0.5 in a float, so equality is fine here.
    EXPECT_EQ(0.5f, loader.progress());
    // Progress moves without a signal; changed reports states only.
    EXPECT_TRUE(recorder.states.empty());

    server.releaseAll();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ((std::vector<int>{ImageLoader::Loaded}), recorder.states);
    EXPECT_EQ(bitmap, loader.bitmap);
    EXPECT_EQ(1.0f, loader.progress());
}

TEST_F(ImageLoaderTest, ResetLetsGoOfAGivenBitmap)
{
    server.hold("/c.png");
    BitmapRef bitmap = Bitmap::load(url("/c.png"));
    ImageLoader loader;
    ChangeRecorder recorder;
    recorder.watch(loader);
    loader.loadBitmap(bitmap);
    // One reference is the test's and one the loader's; reset() must give back exactly the latter.
    EXPECT_EQ(2u, bitmap->refCount());
    loader.reset();
    EXPECT_EQ(1u, bitmap->refCount());
    server.releaseAll();
    ASSERT_TRUE(runQueueUntil(queue, [&] { return bitmap->state() == Bitmap::Loaded; }));
    EXPECT_TRUE(recorder.states.empty());

    // A null bitmap only resets.
    loader.loadBitmap(bitmap);
    // A bitmap that has finished loading takes the loader to Loaded within the call, with no turn
    // of the queue.
    EXPECT_EQ(ImageLoader::Loaded, loader.state);
    loader.loadBitmap(BitmapRef());
    EXPECT_EQ(ImageLoader::Idle, loader.state);
    EXPECT_FALSE(loader.bitmap);
    // The one entry comes from the finished bitmap. Falling back to Idle is silent.
    EXPECT_EQ((std::vector<int>{ImageLoader::Loaded}), recorder.states);
}

} // namespace
