// Thumbnails per second: 200 JPEG photos of 1024x768 served from loopback,
// downloaded, decoded and scaled by the bitmap loader with a maximum decode
// size of 256, beside the platform decoder alone and the raw scaled-decode
// rate of libjpeg-turbo on the same files.
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/ImageDecode.h"
#include "render/Bitmap.h"
#include "render/BitmapManager.h"

#include "core/utils/TextUtils.h"
#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

const int kPhotos = 200;
const int kWidth = 1024;
const int kHeight = 768;
// Both the limit given to the decoders and, through kWidth / kThumbnailSize = 4, the scale of the
// raw decode.
const int kThumbnailSize = 256;

// A photo-like picture: smooth gradients with fine noise, different per photo.
std::string encodePhoto(int seed)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no return codes are
    // checked here.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer and zero size make jpeg_mem_dest allocate the memory itself and replace it as
    // the output grows. The final pointer and size are valid only after jpeg_finish_compress, and
    // the caller must free the buffer.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kWidth * 3);
    // Seeded from the photo's number alone, so every run encodes the same pictures and results can
    // be compared.
    unsigned noise = 2166136261u ^ static_cast<unsigned>(seed);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            // Unsigned arithmetic wraps, as this generator needs. The grain is taken from bits 24
            // to 27, giving 0 to 15, because the low bits of such a generator repeat after short
            // periods.
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>((noise >> 24) & 15);
            // The mask wraps the sum instead of clamping it: at x = 512 with seed 30 and grain 0,
            // 127 + 210 = 337 becomes 81.
            row[x * 3] = static_cast<unsigned char>((x * 255 / kWidth + seed * 7 + grain) & 255);
            row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / kHeight + grain) & 255);
            row[x * 3 + 2] = static_cast<unsigned char>(((x + y) / 8 + seed * 13) & 255);
        }
        JSAMPROW rows[1] = {row.data()};
        // Advances info.next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied out before the free below; jpeg_destroy_compress does not release this buffer.
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

const std::vector<std::string>& photos()
{
    // Encoded on first use and kept for the program. Initialisation of a local static is
    // thread-safe, and afterwards the server's threads only read it.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> encoded;
        for (int i = 0; i < kPhotos; ++i)
            encoded.push_back(encodePhoto(i));
        return encoded;
    }();
    return all;
}

// Serves /photo<N>.jpg on 127.0.0.1.
class PhotoServer {
public:
    PhotoServer()
    {
        // The server takes ownership of the pool. It is set before start(), so that up to 12
        // requests are answered at once.
        loopback_.server().new_task_queue = [] { return new httplib::ThreadPool(12); };
        loopback_.server().Get(R"(/photo(\d+)\.jpg)", [](const httplib::Request& request,
                                                          httplib::Response& response) {
            // The pattern lets only digits through to stoul; an index of 200 or more gets a 404.
            const size_t index = std::stoul(request.matches[1].str());
            if (index >= photos().size()) {
                response.status = 404;
                return;
            }
            response.set_content(photos()[index], "image/jpeg");
        });
        loopback_.start();
    }

    std::wstring url(int index, int round) const
    {
        // A new query each round, so nothing comes from the bitmap cache.
        return fromUtf8(loopback_.url("/photo" + std::to_string(index) + ".jpg?round=" +
                                      std::to_string(round)));
    }

private:
    test::LoopbackServer loopback_;
};

void BM_ThumbnailsFromLoopback(benchmark::State& state)
{
    // Encodes the photos now, so that the first request does not pay for it inside the timed loop.
    photos();
    PhotoServer server;
    startBitmapLoader();
    // The limit is a setting of the class, not of one bitmap, so it is set before any load and put
    // back after the loop for whatever runs next.
    Bitmap::setMaxDecodeSize(kThumbnailSize);
    ManualThreadQueue queue;
    int round = 0;
    int failed = 0;
    for (auto _ : state) {
        std::vector<BitmapRef> bitmaps;
        for (int i = 0; i < kPhotos; ++i)
            bitmaps.push_back(Bitmap::load(server.url(i, round)));
        // A cursor over the bitmaps in request order. One that finishes early is counted when the
        // cursor reaches it, so each is counted once, and the round ends when all have left the
        // New state.
        size_t done = 0;
        while (done < bitmaps.size()) {
            queue.waitForJobs(0.05);
            queue.runUntilIdle();
            while (done < bitmaps.size() && bitmaps[done]->state() != Bitmap::New) {
                failed += bitmaps[done]->state() == Bitmap::Failed;
                ++done;
            }
        }
        // The references are dropped and the queue run again inside the iteration, so jobs this
        // may queue are not left over for the next round.
        bitmaps.clear();
        queue.runUntilIdle();
        ++round;
    }
    Bitmap::setMaxDecodeSize(BitmapManager::defaultMaxDecodeSize);
    if (failed)
        state.SkipWithError("some thumbnails failed");
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
// Much of the work is done off this thread, whose CPU time would miss it, so wall-clock time is
// used.
BENCHMARK(BM_ThumbnailsFromLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The platform decoder alone on the same bytes and limit, one thread.
void BM_PlatformScaledDecode(benchmark::State& state)
{
    const std::vector<std::string>& all = photos();
    const Vec2 limit(kThumbnailSize, kThumbnailSize);
    for (auto _ : state) {
        for (const std::string& bytes : all) {
            Vec2 size;
            int stride = 0;
            uint32_t* pixels = decodeImageFromMemory(
                size, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limit, stride);
            if (!pixels) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(pixels);
            // The pixels come back as memory the caller owns and releases with free.
            std::free(pixels);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_PlatformScaledDecode)->Unit(benchmark::kMillisecond);

// libjpeg-turbo on its own: DCT-scaled decode at 1/4 (1024x768 to 256x192)
// straight into B, G, R, A.
void BM_RawLibjpegScaledDecode(benchmark::State& state)
{
    const std::vector<std::string>& all = photos();
    // One buffer serves every photo, so its allocation is not timed. It holds 256 x 256 x 4 =
    // 262144 bytes, and a decoded photo needs 256 x 192 x 4 = 196608.
    std::vector<unsigned char> pixels(kThumbnailSize * kThumbnailSize * 4);
    for (auto _ : state) {
        for (const std::string& bytes : all) {
            jpeg_decompress_struct info;
            jpeg_error_mgr error;
            info.err = jpeg_std_error(&error);
            jpeg_create_decompress(&info);
            // The source is read in place and not copied, so the bytes must outlive the decode;
            // they belong to the static list.
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned long>(bytes.size()));
            // Reading the header sets default decoding parameters, so the scale and colour space
            // are set after it, and before jpeg_start_decompress works out the output size from
            // them.
            jpeg_read_header(&info, TRUE);
            info.scale_num = 1;
            info.scale_denom = kWidth / kThumbnailSize;
            info.out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
            while (info.output_scanline < info.output_height) {
                // Rows are packed without padding: row 10 starts at byte 10 x 256 x 4 = 10240.
                JSAMPROW rows[1] = {pixels.data() + info.output_scanline * info.output_width * 4};
                jpeg_read_scanlines(&info, rows, 1);
            }
            // Valid only once every row has been read, which the loop above ensures.
            jpeg_finish_decompress(&info);
            jpeg_destroy_decompress(&info);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_RawLibjpegScaledDecode)->Unit(benchmark::kMillisecond);

} // namespace
