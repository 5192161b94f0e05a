#pragma once

// A FreeType face and its character size. Metrics leave here in pixels
// (26.6 values times 1/64).

#include "render/Geometry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace tesvara {

// The character size of a face: the request and the face's live metrics.
class FtSize {
public:
    explicit FtSize(FT_Face face = nullptr) : face_(face) {}
    virtual ~FtSize() {}

    // FT_Set_Char_Size with the size in points at the given resolutions (at
    // 72 by 72 the size is in pixels). A request equal to the current one
    // does nothing and answers whether that one succeeded. A failure forgets
    // the metrics, so ascender and descender read 0.
    bool set(int size, int hdpi, int vdpi);

    float ascender() const { return metrics_ ? metrics_->ascender / 64.0f : 0.0f; }
    // Negative: below the baseline.
    float descender() const { return metrics_ ? metrics_->descender / 64.0f : 0.0f; }
    FT_Error error() const { return error_; }

private:
    FT_Face face_;
    // The face's active size metrics while a request holds.
    const FT_Size_Metrics* metrics_ = nullptr;
    int size_ = 0;
    int hdpi_ = 0;
    int vdpi_ = 0;
    FT_Error error_ = 0;
};

class FtFace {
public:
    // Opens face 0 of the file; when its style flags (1 italic, 2 bold)
    // differ from the requested style and the file holds more faces, the
    // first of those whose style matches exactly is taken instead. A failure
    // keeps its error and leaves no face.
    FtFace(const std::wstring& path, int style);
    virtual ~FtFace();

    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;

    FT_Face face() const { return face_; }
    FtSize& size() { return size_; }
    bool hasKerning() const { return hasKerning_; }
    // The face's own style flags; 0 without a face.
    int styleFlags() const;
    // The last FreeType error of an operation on the face.
    FT_Error error() const { return error_; }
    void setError(FT_Error error) { error_ = error; }

    // Sizes the face and records the result as the face's error.
    bool setSize(int size, int hdpi, int vdpi);
    // Loads a glyph into the face's slot with the default load flags.
    bool loadGlyphSlot(FT_UInt glyphIndex);
    // Unfitted kerning of two glyphs in pixels; (0, 0) unless the face has
    // kerning and both indices are non-zero.
    Vec2 kerning(FT_UInt left, FT_UInt right);

private:
    FT_Face face_ = nullptr;
    FtSize size_;
    bool hasKerning_ = false;
    FT_Error error_ = 0;
};

} // namespace tesvara
