#include "render/ImageGenerator.h"

#include "render/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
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

    void restart()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int32_t word = 1;
        state_[0] = word;
        for (int i = 1; i < size; ++i) {
            const int32_t high = word / 127773, low = word % 127773;
            word = 16807 * low - 2836 * high;
            if (word < 0)
                word += 2147483647;
            state_[i] = word;
        }
        front_ = 3;
        rear_ = 0;
        for (int i = 0; i < 10 * size; ++i)
            next();
    }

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

    RandStream() { restart(); }

    std::mutex mutex_;
    int32_t state_[size];
    int front_ = 3, rear_ = 0;
};

} // namespace

uint32_t packColor(float r, float g, float b, float a)
{
    return packComponent(a) << 24 | packComponent(r) << 16 | packComponent(g) << 8 | packComponent(b);
}

void restartGradientNoiseForTesting()
{
    RandStream::instance().restart();
}

BitmapRef Bitmap::createGreyGradient(float width, float height, float top, float bottom)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return BitmapRef();
    int stride = 0;
    uint32_t* pixels = allocatePixels(w, h, true, stride);
    if (!pixels)
        return BitmapRef();
    // Each cell is its row's grey level plus the noise its neighbours spread
    // to it (7/16 from the left, 3/16, 5/16 and 1/16 from the row above),
    // summed in the order a cell-by-cell spread would add them, so that the
    // floats round the same way. Only two rows of noise are kept; a zero at
    // each end stands for the missing neighbours, and adding zero changes no
    // sum of these non-negative terms.
    std::vector<float> aboveNoise(static_cast<size_t>(w) + 2, 0.0f);
    std::vector<float> rowNoise(static_cast<size_t>(w) + 2, 0.0f);
    float* above = aboveNoise.data() + 1;
    float* row = rowNoise.data() + 1;
    RandStream& stream = RandStream::instance();
    std::lock_guard<std::mutex> lock(stream.mutex());
    for (int i = 0; i < h; ++i) {
        const float grey = (top + (static_cast<float>(i) / h) * (bottom - top)) * 255.0f;
        // Noise of 0 to 2 from 15 random bits (the stream gives 31).
        for (int j = 0; j < w; ++j)
            row[j] = static_cast<float>(stream.next() & 0x7FFF) * (1.0f / 16383.5f);
        uint32_t* out = pixels + static_cast<size_t>(i) * stride;
        for (int j = 0; j < w; ++j) {
            float cell = 0.0f;
            cell += above[j - 1] * 1.0f / 16.0f;
            cell += above[j] * 5.0f / 16.0f;
            cell += above[j + 1] * 3.0f / 16.0f;
            cell += row[j - 1] * 7.0f / 16.0f;
            cell += grey;
            const uint32_t v = static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, cell)));
            out[j] = 0xFF000000u | v * 0x010101u;
        }
        std::swap(above, row);
    }
    return fromPixels(pixels, w, h, stride);
}

} // namespace tesvara
