/*
 * Resizes images of four bytes per pixel by averaging the source area under each target pixel.
 * Spans works out the weights once per axis. scale() then builds one target row at a time: it
 * narrows or widens the source rows beneath it, adds them up by row weight and rounds the sums to
 * bytes, so only two rows of floats are kept.
 */
#include "platform/shim/image/AreaScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tesvara::shim {

namespace {

// The source pixels under each target pixel along one axis, with weights
// that sum to 1.
struct Spans {
    std::vector<int> first;
    std::vector<int> count;
    // Where a target pixel's weights begin in the shared weights list; count tells how many
    // follow.
    std::vector<size_t> weightStart;
    std::vector<float> weights;

    Spans(int sourceLength, int targetLength)
    {
        // From 5 pixels to 2 the ratio is 2.5. Target 0 covers 0 to 2.5, with overlaps 1, 1 and
        // 0.5 and weights 0.4, 0.4 and 0.2; target 1 starts at source 2 with 0.2, 0.4 and 0.4.
        const double ratio = static_cast<double>(sourceLength) / targetLength;
        first.resize(targetLength);
        count.resize(targetLength);
        weightStart.resize(targetLength);
        for (int i = 0; i < targetLength; ++i) {
            const double start = i * ratio;
            const double end = std::min((i + 1) * ratio, static_cast<double>(sourceLength));
            // The limits here and below keep the span inside the source and at least one pixel
            // long, even if rounding pushes start or end slightly off.
            const int from = std::min(static_cast<int>(std::floor(start)), sourceLength - 1);
            const int to = std::max(std::min(static_cast<int>(std::ceil(end)), sourceLength),
                                    from + 1);
            first[i] = from;
            count[i] = to - from;
            weightStart[i] = weights.size();
            double total = 0.0;
            for (int j = from; j < to; ++j) {
                const double covered = std::min(end, j + 1.0) - std::max(start, double(j));
                const double weight = std::max(covered, 0.0);
                weights.push_back(static_cast<float>(weight));
                total += weight;
            }
            for (int j = 0; j < count[i]; ++j) {
                float& weight = weights[weightStart[i] + j];
                // Dividing by the total keeps a flat area at its brightness. With no overlap at
                // all, equal shares avoid a division by zero.
                weight = total > 0.0 ? static_cast<float>(weight / total) : 1.0f / count[i];
            }
        }
    }
};

uint8_t toByte(float value)
{
    // Rounds to nearest, so 127.5 gives 128; the limits come before the cast, which is undefined
    // for values a byte cannot hold.
    const float rounded = value + 0.5f;
    if (rounded <= 0.0f)
        return 0;
    if (rounded >= 255.0f)
        return 255;
    return static_cast<uint8_t>(rounded);
}

} // namespace

void AreaScaler::scale(const uint8_t* source, int sourceWidth, int sourceHeight,
                       size_t sourceStride, uint8_t* target, int targetWidth, int targetHeight,
                       size_t targetStride)
{
    // Target memory is left untouched for an empty size.
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return;
    // Copied row by row because the strides may differ; bytes past the pixels of a row are not
    // written.
    if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
        for (int y = 0; y < targetHeight; ++y)
            std::memcpy(target + y * targetStride, source + y * sourceStride,
                        static_cast<size_t>(targetWidth) * 4);
        return;
    }

    const Spans columns(sourceWidth, targetWidth);
    const Spans rows(sourceHeight, targetHeight);
    std::vector<float> filtered(static_cast<size_t>(targetWidth) * 4);
    std::vector<float> sum(static_cast<size_t>(targetWidth) * 4);

    for (int y = 0; y < targetHeight; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int r = 0; r < rows.count[y]; ++r) {
            const uint8_t* line = source + (rows.first[y] + r) * sourceStride;
            const float rowWeight = rows.weights[rows.weightStart[y] + r];
            // Horizontal pass over one source row, then added with its weight.
            for (int x = 0; x < targetWidth; ++x) {
                float b = 0.0f, g = 0.0f, red = 0.0f, a = 0.0f;
                const uint8_t* pixel = line + columns.first[x] * 4;
                const float* weight = &columns.weights[columns.weightStart[x]];
                for (int c = 0; c < columns.count[x]; ++c, pixel += 4) {
                    b += pixel[0] * weight[c];
                    g += pixel[1] * weight[c];
                    red += pixel[2] * weight[c];
                    a += pixel[3] * weight[c];
                }
                float* out = &filtered[x * 4];
                out[0] = b;
                out[1] = g;
                out[2] = red;
                out[3] = a;
            }
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += filtered[i] * rowWeight;
        }
        uint8_t* out = target + y * targetStride;
        for (int x = 0; x < targetWidth; ++x, out += 4) {
            // Rounded first because it caps the colours: a colour of 200 with alpha 128 is stored
            // as 128.
            const uint8_t alpha = toByte(sum[x * 4 + 3]);
            // Premultiplied colour never exceeds its alpha.
            out[0] = std::min(toByte(sum[x * 4]), alpha);
            out[1] = std::min(toByte(sum[x * 4 + 1]), alpha);
            out[2] = std::min(toByte(sum[x * 4 + 2]), alpha);
            out[3] = alpha;
        }
    }
}

} // namespace tesvara::shim
