/*
 * Combines a span of source pixels with the frame. The constructor sorts the pair of factors into
 * a kind once, so that apply chooses its loop per span and not per pixel. Pairs without a loop of
 * their own go through blendGeneral, which works out the factors for each channel.
 */
#include "platform/shim/raster/BlendStage.h"

#include "platform/shim/raster/ArgbColor.h"
#include "platform/shim/raster/Rasterizer.h"

#include <cstring>

namespace tesvara::shim {

namespace {

// One channel's factor (0..255) for a blend factor.
uint32_t channelFactor(int factor, uint32_t srcChannel, uint32_t src, uint32_t dest)
{
    // srcChannel is the source's value in the channel being blended, also when the factor is for
    // the destination. BlendZero takes the default.
    switch (factor) {
    case BlendOne: return 255;
    case BlendSrcColor: return srcChannel;
    case BlendSrcAlpha: return argbAlpha(src);
    case BlendInvSrcAlpha: return 255 - argbAlpha(src);
    case BlendInvDestAlpha: return 255 - argbAlpha(dest);
    default: return 0;
    }
}

uint32_t blendGeneral(uint32_t src, uint32_t dest, int srcFactor, int destFactor)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = (src >> shift) & 0xFF;
        uint32_t d = (dest >> shift) & 0xFF;
        uint32_t value = mul255(s, channelFactor(srcFactor, s, src, dest)) +
                         mul255(d, channelFactor(destFactor, s, src, dest));
        // Two products of up to 255 can add up to 510, which without the clamp would spill into
        // the next channel.
        result |= (value > 255 ? 255 : value) << shift;
    }
    return result;
}

} // namespace

BlendStage::BlendStage(bool enabled, int srcFactor, int destFactor, SimdLevel simd)
    : srcFactor_(srcFactor), destFactor_(destFactor), simd_(simd)
{
    // Disabled blending is tested first, so the factors then play no part.
    if (!enabled || (srcFactor == BlendOne && destFactor == BlendZero))
        kind_ = Replace;
    else if (srcFactor == BlendOne && destFactor == BlendInvSrcAlpha)
        kind_ = PremultipliedOver;
    else if (srcFactor == BlendSrcAlpha && destFactor == BlendInvSrcAlpha)
        kind_ = StraightOver;
    else if (srcFactor == BlendOne && destFactor == BlendOne)
        kind_ = Additive;
    else if (srcFactor == BlendInvDestAlpha && destFactor == BlendZero)
        kind_ = InverseDestAlpha;
    else if (srcFactor == BlendZero && destFactor == BlendSrcColor)
        kind_ = Multiply;
    else
        kind_ = General;
}

void BlendStage::apply(uint32_t* dest, const uint32_t* src, int count) const
{
    switch (kind_) {
    case Replace:
        std::memcpy(dest, src, static_cast<size_t>(count) * 4);
        break;
    case PremultipliedOver:
        blendOverSpan(simd_, dest, src, count);
        break;
    case StraightOver:
        for (int i = 0; i < count; ++i) {
            // Alpha is scaled like the colours: a source alpha of 128 over a destination alpha of
            // 255 gives 64 + 127 = 191.
            uint32_t a = argbAlpha(src[i]);
            dest[i] = addArgbSaturated(scaleArgb(src[i], a), scaleArgb(dest[i], 255 - a));
        }
        break;
    case Additive:
        for (int i = 0; i < count; ++i)
            dest[i] = addArgbSaturated(src[i], dest[i]);
        break;
    case InverseDestAlpha:
        // The factor comes from the destination pixel before it is overwritten: a destination
        // alpha of 0 takes the source unchanged, one of 255 leaves 0 in every channel.
        for (int i = 0; i < count; ++i)
            dest[i] = scaleArgb(src[i], 255 - argbAlpha(dest[i]));
        break;
    case Multiply:
        // The source's own share is zero here, so a white source pixel with full alpha leaves the
        // destination as it was.
        for (int i = 0; i < count; ++i)
            dest[i] = modulateArgb(dest[i], src[i]);
        break;
    case General:
        for (int i = 0; i < count; ++i)
            dest[i] = blendGeneral(src[i], dest[i], srcFactor_, destFactor_);
        break;
    }
}

} // namespace tesvara::shim
