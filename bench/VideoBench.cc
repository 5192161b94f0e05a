// Video pictures per second: a 640 x 360 clip of 50 pictures (made by the
// ffmpeg tool) served from loopback, demultiplexed, decoded and converted to
// 32-bit pictures by the player, taken as fast as they come. pictures/s
// counts the pictures the player decoded and converted, whether or not the
// clock showed them; taken/s those the clock showed, for comparison. Also the
// allocations of a steady picture (picture buffers from the pool, and every
// C++ allocation of the process while playing).
#include "platform/ie/ManualThreadQueue.h"
#include "render/MoviePlayerAVC.h"
#include "render/VideoFrame.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

using namespace tesvara;

namespace {

std::atomic<long> allocations{0};

std::string makeClip()
{
    char folder[] = "/tmp/tesvara-video-bench-XXXXXX";
    if (!mkdtemp(folder))
        return std::string();
    const std::string path = std::string(folder) + "/clip.mp4";
    const std::string command = "/usr/bin/ffmpeg -v error -nostdin -y -f lavfi -i "
                                "testsrc=size=640x360:rate=25:duration=2 -c:v mpeg4 -pix_fmt yuv420p "
                                "-movflags +faststart "
        + path;
    if (std::system(command.c_str()) != 0)
        return std::string();
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    rmdir(folder);
    return bytes;
}

void BM_PicturesDecodedAndConverted(benchmark::State& state)
{
    initAvLibraries();
    const std::string config = "<Tesvara><Sound><Output>none</Output></Sound></Tesvara>";
    ConfigManager::getInstance()->applyConfig(
        CXmlDomDocument::parse(std::vector<char>(config.begin(), config.end())));
    const std::string clip = makeClip();
    if (clip.empty()) {
        state.SkipWithError("the ffmpeg tool made no clip");
        return;
    }
    test::LoopbackServer server;
    server.server().Get("/clip.mp4", [&clip](const httplib::Request&, httplib::Response& res) {
        res.set_content(clip, "video/mp4");
    });
    server.start();
    ManualThreadQueue queue;
    test::TestClock clock;

    long pictures = 0;
    long takenPictures = 0;
    long steadyPictures = 0;
    long steadyAllocations = 0;
    long steadyBuffers = 0;
    for (auto _ : state) {
        MoviePlayer* player = MoviePlayerAVC::create(fromUtf8(server.url("/clip.mp4")));
        player->play();
        int taken = 0;
        long allocationsAtTen = 0;
        size_t buffersAtTen = 0;
        bool ended = false;
        struct EndListener : MoviePlayer::Listener {
            bool* ended;
            void playbackEnded(MoviePlayer*) override { *ended = true; }
        } listener;
        listener.ended = &ended;
        player->setListener(&listener);
        while (!ended) {
            queue.runPending();
            if (VideoFrame* frame = player->currentFrame()) {
                frame->release();
                ++taken;
                clock.step(0.04);
                if (taken == 10) {
                    allocationsAtTen = allocations;
                    buffersAtTen = static_cast<MoviePlayerAVC*>(player)->frameAllocationsForTesting();
                } else if (taken == 45) {
                    steadyPictures += 35;
                    steadyAllocations += allocations - allocationsAtTen;
                    steadyBuffers += static_cast<long>(
                        static_cast<MoviePlayerAVC*>(player)->frameAllocationsForTesting() - buffersAtTen);
                }
            } else {
                queue.waitForJobs(0.0005);
            }
        }
        takenPictures += taken;
        pictures += static_cast<MoviePlayerAVC*>(player)->picturesConvertedForTesting();
        player->close();
        while (MoviePlayerAVC::livePlayersForTesting() > 0) {
            queue.runPending();
            queue.waitForJobs(0.001);
        }
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    state.counters["taken/s"] = benchmark::Counter(static_cast<double>(takenPictures), benchmark::Counter::kIsRate);
    if (steadyPictures > 0) {
        state.counters["allocs/picture"] = static_cast<double>(steadyAllocations) / steadyPictures;
        state.counters["buffers/picture"] = static_cast<double>(steadyBuffers) / steadyPictures;
    }
}
BENCHMARK(BM_PicturesDecodedAndConverted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The process's own allocation functions, to count: GCC sees free() given
// what this operator new returned and takes the pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop
