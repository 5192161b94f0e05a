// Frames per second of the software back end: a 1280x800 frame of 60
// textured, blended quads in perspective drawn through WindowPixo (vertex
// streams, texture coordinates, world matrices), beside memcpy of the same
// number of bytes as the frame.
#include "platform/win/WindowPixo.h"
#include "render/Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace tesvara;

namespace {

const int kWidth = 1280;
const int kHeight = 800;
const int kQuads = 60;

class FrameScreen : public Screen {
public:
    Rect frame() override { return Rect(0, 0, kWidth, kHeight); }
};

// Makes an opaque picture in 0xAARRGGBB order. The seed shifts red and green, so the bitmaps
// differ: seed 40 at x 10, y 5 gives 0xFF32370F.
BitmapRef thumbnail(int seed)
{
    BitmapRef bitmap = Bitmap::create(256, 192);
    std::vector<uint32_t> pixels(256 * 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            pixels[y * 256 + x] = 0xFF000000u | static_cast<uint32_t>((x + seed) & 0xFF) << 16 |
                                  static_cast<uint32_t>((y * 3 + seed) & 0xFF) << 8 |
                                  static_cast<uint32_t>((x ^ y) & 0xFF);
    bitmap->setPixels(pixels.data(), 256);
    return bitmap;
}

void BM_PixoWallFrame(benchmark::State& state)
{
    WindowPixo window(boost::shared_ptr<Screen>(new FrameScreen));
    window.openFrameBuffer(kWidth, kHeight);
    window.setViewport(kWidth, kHeight);
    window.applyViewport();
    std::vector<BitmapRef> bitmaps;
    for (int i = 0; i < 6; ++i)
        bitmaps.push_back(thumbnail(i * 40));

    for (auto _ : state) {
        window.beginFrame();
        window.clear(0.0f, 0.0f, 0.0f, 1.0f);
        window.setBlendMode(Window::blendPremultipliedOver);
        // The pictures are opaque, so this alpha is what lets the background show through the
        // quads.
        window.setAlpha(0.9f);
        for (int i = 0; i < kQuads; ++i) {
            // A wall of 10 x 6 tiles turned away from the eye.
            Matrix4 matrix;
            // Tile 23 is column 3, row 2, and goes to about (-0.36, -0.14, -0.26). Columns are
            // 0.18 apart and tiles 0.16 wide, and z falls from -0.2 to -0.38 across a row.
            matrix.translate(-0.9f + 0.18f * (i % 10), -0.5f + 0.18f * (i / 10), -0.2f - 0.02f * (i % 10));
            matrix.rotate(0.5f, 0.0f, 1.0f, 0.0f);
            window.pushMatrix(matrix);
            // Consecutive quads use different bitmaps, and each of the six is drawn ten times a
            // frame.
            window.drawBitmap(Quad::fromRect(Rect(0.0f, 0.0f, 0.16f, 0.12f), 0.0f), bitmaps[i % 6]);
            // Balances the push, so one tile's matrix does not carry over into the next.
            window.popMatrix();
        }
        window.endFrame();
        benchmark::DoNotOptimize(window.frameBuffer->pixels());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Done while the bitmaps still exist: they are declared after the window and so are destroyed
    // before it.
    window.releaseTextures();
}
BENCHMARK(BM_PixoWallFrame)->Unit(benchmark::kMillisecond);

void BM_MemcpyFrameBytes(benchmark::State& state)
{
    // Four bytes a pixel, 4096000 in all. The cast comes first so that the product is computed in
    // size_t.
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 4;
    // Both buffers are filled here, so their memory has been written to before the timing starts.
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_MemcpyFrameBytes)->Unit(benchmark::kMillisecond);

} // namespace
