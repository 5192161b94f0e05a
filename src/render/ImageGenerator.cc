#include "render/ImageGenerator.h"

#include "render/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tesvara {

namespace {

uint32_t packComponent(float value)
{
    // Negative values are not expected; they count as 0.
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return std::min<uint32_t>(255u, static_cast<uint32_t>(scaled > 256.0f ? 256.0f : scaled));
}

// The numbers std::rand gives in a process that never seeds it (this C
// library's additive generator from seed 1), one stream for the process,
// without the lock std::rand takes for each number: a full-screen gradient
// asks for a million of them while the viewer starts.
class RandStream {
public:
    static RandStream& instance()
    {
        static RandStream stream;
        return stream;
    }

    std::mutex& mutex() { return mutex_; }

    int next()
    {
        const uint32_t value = uint32_t(state_[front_]) + uint32_t(state_[rear_]);
        state_[front_] = int32_t(value);
        front_ = front_ + 1 == size ? 0 : front_ + 1;
        rear_ = rear_ + 1 == size ? 0 : rear_ + 1;
        return int(value >> 1);
    }

private:
    static constexpr int size = 31;

    RandStream()
    {
        int32_t word = 1;
        state_[0] = word;
        for (int i = 1; i < size; ++i) {
            const int32_t high = word / 127773, low = word % 127773;
            word = 16807 * low - 2836 * high;
            if (word < 0)
                word += 2147483647;
            state_[i] = word;
        }
        for (int i = 0; i < 10 * size; ++i)
            next();
    }

    std::mutex mutex_;
    int32_t state_[size];
    int front_ = 3, rear_ = 0;
};

} // namespace

uint32_t packColor(float r, float g, float b, float a)
{
    return packComponent(a) << 24 | packComponent(r) << 16 | packComponent(g) << 8 | packComponent(b);
}

BitmapRef Bitmap::createGreyGradient(float width, float height, float top, float bottom)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return BitmapRef();
    // Each cell: its row's grey level plus the noise of its neighbours above
    // and to the left.
    std::vector<float> cells(static_cast<size_t>(w) * h, 0.0f);
    auto add = [&](int i, int j, float value) {
        if (i < h && j >= 0 && j < w)
            cells[static_cast<size_t>(i) * w + j] += value;
    };
    RandStream& stream = RandStream::instance();
    std::lock_guard<std::mutex> lock(stream.mutex());
    for (int i = 0; i < h; ++i) {
        const float grey = (top + (static_cast<float>(i) / h) * (bottom - top)) * 255.0f;
        for (int j = 0; j < w; ++j) {
            // Noise of 0 to 2 from 15 random bits (the stream gives 31).
            const float r = static_cast<float>(stream.next() & 0x7FFF) * (1.0f / 16383.5f);
            add(i, j + 1, r * 7.0f / 16.0f);
            add(i + 1, j - 1, r * 3.0f / 16.0f);
            add(i + 1, j, r * 5.0f / 16.0f);
            add(i + 1, j + 1, r * 1.0f / 16.0f);
            add(i, j, grey);
        }
    }
    int stride = 0;
    uint32_t* pixels = allocatePixels(w, h, true, stride);
    if (!pixels)
        return BitmapRef();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const float cell = std::min(255.0f, std::max(0.0f, cells[static_cast<size_t>(i) * w + j]));
            const uint32_t v = static_cast<uint32_t>(cell);
            pixels[static_cast<size_t>(i) * stride + j] = 0xFF000000u | v * 0x010101u;
        }
    return fromPixels(pixels, w, h, stride);
}

} // namespace tesvara
