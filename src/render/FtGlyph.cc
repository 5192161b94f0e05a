#include "render/FtGlyph.h"

#include "render/Bitmap.h"
#include "render/FtLibrary.h"

#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>

namespace tesvara {

FtGlyph::FtGlyph(FT_GlyphSlot slot, FT_Error loadError) : error_(loadError)
{
    if (loadError)
        return;
    advanceX_ = slot->advance.x / 64.0f;
    advanceY_ = slot->advance.y / 64.0f;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    error_ = FT_Get_Glyph(slot, &glyph_);
    if (error_) {
        glyph_ = nullptr;
        return;
    }
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph_)->outline;
    FT_BBox box;
    FT_Outline_Get_BBox(&outline, &box);
    // A negative left bearing would put ink left of the pen, outside the
    // bitmap of a text that starts at its left edge.
    if (box.xMin < 0)
        FT_Outline_Translate(&outline, -box.xMin, 0);
}

FtGlyph::~FtGlyph()
{
    if (glyph_)
        FT_Done_Glyph(glyph_);
}

namespace {

// Where the spans of one glyph go: whole-pixel positions in the target.
struct SpanTarget {
    uint32_t* pixels;
    int stride;
    int width;
    int height;
    int penX;
    int penY;
    // The line box's lower edge.
    int bottom;
    const float* colour;
};

uint8_t toByte(float value)
{
    return static_cast<uint8_t>(std::min(value, 255.0f));
}

void writeSpans(int y, int count, const FT_Span* spans, void* user)
{
    const SpanTarget& target = *static_cast<const SpanTarget*>(user);
    // FreeType's rows count upwards from the baseline. Rows outside the
    // line box are pressed onto its edge rows rather than dropped.
    const int h = std::clamp(y + (target.bottom - target.penY), 0, target.bottom - 1);
    const int row = target.bottom - 1 - h;
    if (row >= target.height)
        return;
    uint32_t* pixels = target.pixels + static_cast<size_t>(row) * target.stride;
    for (int i = 0; i < count; ++i) {
        const FT_Span& span = spans[i];
        const float u = span.coverage / 255.0f * target.colour[3];
        const uint32_t word = static_cast<uint32_t>(toByte(u * 255.0f)) << 24
                              | static_cast<uint32_t>(toByte(target.colour[0] * u * 255.0f)) << 16
                              | static_cast<uint32_t>(toByte(target.colour[1] * u * 255.0f)) << 8
                              | toByte(target.colour[2] * u * 255.0f);
        const int from = std::max(target.penX + span.x, 0);
        const int to = std::min(target.penX + span.x + span.len, target.width);
        for (int x = from; x < to; ++x)
            pixels[x] = word;
    }
}

void ignoreSpans(int, int, const FT_Span*, void*) {}

} // namespace

void FtGlyph::render(Bitmap& target, const Rect& clip, const Vec2& pen, float baselineOffset,
                     const float colour[4]) const
{
    const float clipRight = clip.x + clip.width;
    const float end = pen.x + advanceX_;
    if (!(pen.x >= clip.x && pen.x <= clipRight) && !(end >= clip.x && end <= clipRight))
        return;
    if (!glyph_ || !target.pixels())
        return;
    FtLibrary& library = FtLibrary::instance();
    if (library.error())
        return;
    SpanTarget spans;
    spans.pixels = target.pixels();
    spans.stride = target.stride();
    spans.width = static_cast<int>(target.width());
    spans.height = static_cast<int>(target.height());
    spans.penX = static_cast<int>(pen.x);
    spans.penY = static_cast<int>(pen.y);
    spans.bottom = static_cast<int>(pen.y + baselineOffset);
    spans.colour = colour;
    // A line box wholly above the bitmap has no row to press its spans onto.
    if (spans.bottom <= 0)
        return;

    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph_)->outline;
    FT_Raster_Params params = {};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = writeSpans;
    params.black_spans = ignoreSpans;
    params.user = &spans;
    FT_Outline_Render(library.handle(), &outline, &params);
}

} // namespace tesvara
