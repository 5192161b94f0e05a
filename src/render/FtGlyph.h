#pragma once

#include "render/Geometry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace tesvara {

class Bitmap;

// One prepared character of a font: its advance in pixels and a copy of its
// outline, placed so that nothing lies left of the glyph origin.
class FtGlyph {
public:
    // The empty glyph: no outline, no advance.
    FtGlyph() {}
    // The glyph in the face's slot after a load that gave `loadError`; a
    // failed load gives the empty glyph with that error. A slot that is not
    // an outline keeps its advance and has nothing to draw.
    FtGlyph(FT_GlyphSlot slot, FT_Error loadError);
    virtual ~FtGlyph();

    FtGlyph(const FtGlyph&) = delete;
    FtGlyph& operator=(const FtGlyph&) = delete;

    float advanceX() const { return advanceX_; }
    float advanceY() const { return advanceY_; }
    FT_Error error() const { return error_; }

    // Rasterises the outline with its origin at the pen straight into the
    // target's pixels as premultiplied colour, overwriting them. The line
    // box's lower edge lies `baselineOffset` below the pen; rows that would
    // fall above the bitmap or below the line box land on its edge rows.
    // Nothing is drawn when neither end of the advance lies within the
    // clip's horizontal range.
    void render(Bitmap& target, const Rect& clip, const Vec2& pen, float baselineOffset,
                const float colour[4]) const;

private:
    float advanceX_ = 0.0f;
    float advanceY_ = 0.0f;
    FT_Error error_ = 0;
    FT_Glyph glyph_ = nullptr;
};

} // namespace tesvara
