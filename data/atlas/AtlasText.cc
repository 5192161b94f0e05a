/*
 * Sets short labels by rendering glyphs one at a time and blending their coverage onto a canvas.
 * Measuring and drawing both go through layOut, so the measured ink agrees with what is drawn.
 * drawCentred turns the ink width into a left edge for drawLeft, which works out the pen position
 * and baseline for draw. The two faces are shared state, and face() sets their pixel size anew for
 * each run. Check ok() after construction, since a failure leaves a face null.
 */
#include "AtlasText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace tesvara::atlas {

AtlasText::AtlasText(const std::string& regularPath, const std::string& boldPath)
{
    if (FT_Init_FreeType(&library_)) {
        library_ = nullptr;
        error_ = "cannot start FreeType";
        return;
    }
    if (FT_New_Face(library_, regularPath.c_str(), 0, &regular_)) {
        regular_ = nullptr;
        error_ = "cannot open font " + regularPath;
        return;
    }
    if (FT_New_Face(library_, boldPath.c_str(), 0, &bold_)) {
        bold_ = nullptr;
        error_ = "cannot open font " + boldPath;
    }
}

AtlasText::~AtlasText()
{
    // The faces go before the library, because FT_Done_FreeType also destroys the faces still open
    // in it.
    if (bold_)
        FT_Done_Face(bold_);
    if (regular_)
        FT_Done_Face(regular_);
    if (library_)
        FT_Done_FreeType(library_);
}

FT_Face AtlasText::face(int pixels, bool bold)
{
    FT_Face f = bold ? bold_ : regular_;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixels));
    return f;
}

void AtlasText::layOut(const std::string& text, int pixels, bool bold, long penX,
    const std::function<void(const FT_GlyphSlotRec_& glyph, long pen)>& visit)
{
    FT_Face f = face(pixels, bold);
    long pen = penX;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(f, ch);
        // Index 0 stands for a character the font lacks, so no kerning is asked for on either side
        // of one.
        if (previous && index && FT_HAS_KERNING(f)) {
            FT_Vector kern;
            if (!FT_Get_Kerning(f, previous, index, FT_KERNING_DEFAULT, &kern))
                pen += kern.x;
        }
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER))
            continue;
        // The glyph slot is reused by the next load, so visit has to finish with it before
        // returning and must not load a glyph itself; the advance is read from the same slot
        // afterwards.
        visit(*f->glyph, pen);
        pen += f->glyph->advance.x;
        previous = index;
    }
}

AtlasText::Ink AtlasText::measure(const std::string& text, int pixels, bool bold)
{
    Ink ink;
    bool any = false;
    layOut(text, pixels, bold, 0, [&](const FT_GlyphSlotRec_& g, long pen) {
        // Spaces have no bitmap: they move the pen but don't widen the ink. Text without ink
        // measures 0 to 0.
        if (g.bitmap.width == 0)
            return;
        const float left = static_cast<float>(pen >> 6) + g.bitmap_left;
        const float right = left + g.bitmap.width;
        ink.left = any ? std::min(ink.left, left) : left;
        ink.right = any ? std::max(ink.right, right) : right;
        any = true;
    });
    return ink;
}

float AtlasText::inkWidth(const std::string& text, int pixels, bool bold)
{
    const Ink ink = measure(text, pixels, bold);
    return ink.right - ink.left;
}

int AtlasText::fittingSize(const std::string& text, int pixels, bool bold, float maxWidth)
{
    // Size 6 is the floor, so a long text can still be wider than maxWidth there. A size of 6 or
    // less comes back unchanged.
    while (pixels > 6 && inkWidth(text, pixels, bold) > maxWidth)
        --pixels;
    return pixels;
}

float AtlasText::capHeight(int pixels, bool bold)
{
    FT_Face f = face(pixels, bold);
    if (FT_Load_Char(f, 'H', FT_LOAD_RENDER))
        return static_cast<float>(pixels) * 0.7f;
    return static_cast<float>(f->glyph->bitmap_top);
}

void AtlasText::draw(AtlasCanvas& canvas, const std::string& text, int pixels, bool bold, int penX,
    int baseline, const Rgba& colour)
{
    layOut(text, pixels, bold, static_cast<long>(penX) << 6, [&](const FT_GlyphSlotRec_& g, long pen) {
        const FT_Bitmap& bm = g.bitmap;
        const int x0 = static_cast<int>(pen >> 6) + g.bitmap_left;
        const int y0 = baseline - g.bitmap_top;
        for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
            for (int col = 0; col < static_cast<int>(bm.width); ++col) {
                const unsigned char v = bm.buffer[row * bm.pitch + col];
                if (v)
                    canvas.blend(x0 + col, y0 + row, colour, v / 255.0f);
            }
        }
    });
}

void AtlasText::drawCentred(AtlasCanvas& canvas, const std::string& text, int pixels, bool bold,
    float cx, float cy, const Rgba& colour)
{
    const Ink ink = measure(text, pixels, bold);
    const float width = ink.right - ink.left;
    drawLeft(canvas, text, pixels, bold, cx - width * 0.5f, cy, colour);
}

void AtlasText::drawLeft(AtlasCanvas& canvas, const std::string& text, int pixels, bool bold,
    float left, float cy, const Rgba& colour)
{
    const Ink ink = measure(text, pixels, bold);
    // Taking off the ink's own offset puts its first column at left: with ink starting at 1 and
    // left at 20, the pen starts at 19.
    const int penX = static_cast<int>(std::lround(left - ink.left));
    // With cy 14 and capitals 9 high, 18.5 rounds to baseline 19, so the capitals fill rows 10 to
    // 18.
    const int baseline = static_cast<int>(std::lround(cy + capHeight(pixels, bold) * 0.5f));
    draw(canvas, text, pixels, bold, penX, baseline, colour);
}

} // namespace tesvara::atlas
