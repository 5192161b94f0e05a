/*
 * Finds or makes the font for a request and gives it glyphs on demand. The constructor opens the
 * face, notes which requested styles it lacks, sizes it and sets up the character map. advance and
 * drawGlyph both begin with loadGlyph, which looks up the character's slot and on a miss has
 * makeGlyph shape the glyph and append it. A face has one FreeType glyph slot, which the next load
 * overwrites, so makeGlyph finishes with it before returning.
 */
#include "render/FtFont.h"

#include "render/FontFiles.h"

#include FT_OUTLINE_H

#include <cmath>

namespace tesvara {

namespace {

// Never destroyed: FtLibrary empties it at process exit, before FreeType ends.
std::vector<std::unique_ptr<FtFont>>& fontCache()
{
    static auto* cache = new std::vector<std::unique_ptr<FtFont>>;
    return *cache;
}

// FreeType's FT_Err_Cannot_Render_Glyph: neither face has the character.
const FT_Error kNoGlyphError = 19;

// The slant of synthetic italic, 0.375 in 16.16.
const FT_Fixed kItalicShear = 0x6000;

// The same bits as FreeType's style flags, so requested, real and synthetic styles can be compared
// and combined directly.
const int kItalic = 1;
const int kBold = 2;

} // namespace

FtFont* FtFont::get(int faceId, int pixelSize, int style, FT_Encoding encoding)
{
    std::vector<std::unique_ptr<FtFont>>& cache = fontCache();
    for (const std::unique_ptr<FtFont>& font : cache)
        if (font->matches(faceId, pixelSize, style, encoding))
            return font.get();
    // Fonts are held by pointer, so growing the cache moves none of them, not even the one whose
    // loadGlyph is just asking for its fallback.
    cache.emplace_back(new FtFont(faceId, pixelSize, style, encoding));
    return cache.back().get();
}

void FtFont::releaseAll()
{
    fontCache().clear();
}

FtFont::FtFont(int faceId, int pixelSize, int style, FT_Encoding encoding)
    : faceId_(faceId),
      pixelSize_(pixelSize),
      requestedStyle_(style),
      requestedEncoding_(encoding),
      face_(findFontFile(faceId, style), style)
{
    error_ = face_.error();
    if (!face_.face())
        return;
    const int faceStyle = face_.styleFlags();
    if ((style & kBold) && !(faceStyle & kBold))
        synthetic_ |= kBold;
    if ((style & kItalic) && !(faceStyle & kItalic))
        synthetic_ |= kItalic;
    face_.setSize(pixelSize, 72, 72);
    // Copied after the sizing, because the copy takes over the pointer to the face's metrics;
    // before it, ascender and descender would read 0.
    size_ = face_.size();
    error_ = face_.error();
    if (error_)
        return;
    charMap_.reset(new FtCharMap(face_.face()));
    // A face without a Unicode map keeps its first map and the error.
    glyphs_.emplace_back(new FtGlyph);
    error_ = charMap_->error();
    if (error_)
        return;
    charMap_->select(encoding);
    error_ = charMap_->error();
}

FtFont::~FtFont() {}

bool FtFont::matches(int faceId, int pixelSize, int style, FT_Encoding encoding) const
{
    if (faceId != faceId_ || pixelSize != pixelSize_)
        return false;
    // A font always answers its own request, also when its face failed or
    // came out in another style, so that a request never makes a second font.
    return (style == this->style() && encoding == charMapEncoding())
           || (style == requestedStyle_ && encoding == requestedEncoding_);
}

int FtFont::style() const
{
    return face_.styleFlags() | synthetic_;
}

FT_Encoding FtFont::charMapEncoding() const
{
    return charMap_ ? charMap_->encoding() : FT_ENCODING_NONE;
}

bool FtFont::loadGlyph(uint32_t code)
{
    if (!charMap_)
        return false;
    if (charMap_->slotOf(code))
        return true;
    FT_UInt index = charMap_->glyphIndex(code);
    FtFont* source = this;
    // The fallback font itself skips this step, so the search ends there.
    if (index == 0 && faceId_ != 1) {
        source = get(1, pixelSize_, style(), charMapEncoding());
        if (!source->charMap_) {
            if (!error_)
                error_ = kNoGlyphError;
            return false;
        }
        // 0 stays: the fallback's shape for a missing character.
        index = source->charMap_->glyphIndex(code);
    }
    // The source shapes the glyph but this font stores it, so the slot counts in this font's list.
    // A glyph that failed to load gets a slot too and is not tried again.
    charMap_->setSlot(code, source->makeGlyph(index, *this));
    return true;
}

size_t FtFont::makeGlyph(FT_UInt glyphIndex, FtFont& owner)
{
    const bool loaded = face_.loadGlyphSlot(glyphIndex);
    error_ = face_.error();
    FT_GlyphSlot slot = face_.face()->glyph;
    if (loaded && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Each point moves right by 0.375 of its height: one 16 pixels above the baseline moves 6,
        // one on the baseline stays.
        if (synthetic_ & kItalic) {
            // Slants to the right as the outline rises.
            FT_Matrix shear = {0x10000, kItalicShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (synthetic_ & kBold) {
            FT_Face face = face_.face();
            // The em size in 26.6 pixels, divided by 24: at 24 pixels that is 1536 / 24 = 64, one
            // pixel of extra weight.
            const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
            FT_BBox before, after;
            FT_Outline_Get_CBox(&slot->outline, &before);
            FT_Outline_Embolden(&slot->outline, strength);
            FT_Outline_Get_CBox(&slot->outline, &after);
            // Adds what the outline gained at its right edge, so that heavier letters do not
            // crowd; a zero advance stays zero.
            if (slot->advance.x)
                slot->advance.x += after.xMax - before.xMax;
            if (slot->advance.y)
                slot->advance.y += after.yMax - before.yMax;
        }
    }
    owner.glyphs_.emplace_back(new FtGlyph(slot, loaded ? 0 : face_.error()));
    return owner.glyphs_.size() - 1;
}

const FtGlyph* FtFont::glyphOf(uint32_t code) const
{
    // Call after a successful loadGlyph: before that the slot is 0, the empty placeholder.
    return glyphs_[charMap_->slotOf(code)].get();
}

float FtFont::advance(uint32_t code, uint32_t next)
{
    if (!loadGlyph(code))
        return 0.0f;
    float kerning = 0.0f;
    // A character taken from the fallback has index 0 in this face and so gets no kerning.
    if (next)
        kerning = face_.kerning(charMap_->glyphIndex(code), charMap_->glyphIndex(next)).x;
    return std::round(glyphOf(code)->advanceX() + kerning);
}

void FtFont::drawGlyph(uint32_t code, uint32_t next, Bitmap& target, const Rect& clip, Vec2& pen,
                       const float colour[4])
{
    if (!loadGlyph(code))
        return;
    const Vec2 kerning = face_.kerning(charMap_->glyphIndex(code), charMap_->glyphIndex(next));
    Vec2 advance;
    if (face_.error() == 0) {
        const FtGlyph* glyph = glyphOf(code);
        const float top = pen.y - ascender();
        const float bottom = pen.y - descender();
        const float clipBottom = clip.y + clip.height;
        if ((top >= clip.y && top <= clipBottom) || (bottom >= clip.y && bottom <= clipBottom))
            glyph->render(target, clip, pen, -descender(), colour);
        advance = Vec2(glyph->advanceX(), glyph->advanceY());
    }
    // Rounds the sum as advance does, so that drawn and measured positions agree: 7.4 with kerning
    // -0.6 gives 7.
    pen.x += std::round(advance.x + kerning.x);
    pen.y -= std::round(advance.y + kerning.y);
}

} // namespace tesvara
