// test-labels: media-video threads
#include "render/VideoFrame.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tesvara;

TEST(VideoFramePoolTest, ReleasedFramesAreRecycledUpToTheLimit)
{
    VideoFramePool pool(16, 2);
    VideoFrame* first = pool.acquire();
    first->timeStamp = 3.0;
    first->release();
    EXPECT_EQ(1u, pool.freeCount());
    // The next acquisition hands the same frame out again, its stamp reset.
    VideoFrame* again = pool.acquire();
    EXPECT_EQ(first, again);
    EXPECT_EQ(-1.0, again->timeStamp);

    VideoFrame* second = pool.acquire();
    VideoFrame* third = pool.acquire();
    EXPECT_EQ(3u, pool.allocationCount());
    EXPECT_EQ(3u, pool.liveCount());
    again->release();
    second->release();
    // A third frame released while two are free is freed.
    third->release();
    EXPECT_EQ(2u, pool.freeCount());
    EXPECT_EQ(0u, pool.liveCount());
}

TEST(VideoFramePoolTest, AFrameHeldAfterThePoolGoesStaysValidUntilItsLastRelease)
{
    VideoFrame* held;
    {
        VideoFramePool pool(64 * 4, 2);
        held = pool.acquire();
        held->addRef();
        pool.acquire()->release();
    }
    // Written and read after the pool is gone: AddressSanitizer would see a
    // freed buffer.
    for (int i = 0; i < 64; ++i)
        held->pixels[i] = 0xFF00FF00u;
    EXPECT_EQ(0xFF00FF00u, held->pixels[63]);
    held->release();
    held->release();
}

TEST(VideoFramePoolTest, ThreadsAcquireAndReleaseConcurrently)
{
    VideoFramePool pool(256, 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool] {
            for (int i = 0; i < 500; ++i) {
                VideoFrame* frame = pool.acquire();
                frame->addRef();
                frame->pixels[0] = static_cast<uint32_t>(i);
                frame->release();
                frame->release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0u, pool.liveCount());
    EXPECT_LE(pool.freeCount(), 2u);
}
