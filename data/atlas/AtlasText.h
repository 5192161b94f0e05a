#pragma once

#include "AtlasCanvas.h"

#include <functional>
#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
struct FT_GlyphSlotRec_;

namespace tesvara::atlas {

// Labels of the atlas pieces, set with FreeType in a regular and a bold face.
// Text is ASCII.
class AtlasText {
public:
    AtlasText(const std::string& regularPath, const std::string& boldPath);
    ~AtlasText();
    AtlasText(const AtlasText&) = delete;
    AtlasText& operator=(const AtlasText&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Width of the inked part of `text` at `pixels`.
    float inkWidth(const std::string& text, int pixels, bool bold);
    // The largest size up to `pixels` at which `text` is at most `maxWidth` wide.
    int fittingSize(const std::string& text, int pixels, bool bold, float maxWidth);

    // Draws `text` with its ink centred horizontally on `cx` and its capital
    // height centred vertically on `cy`.
    void drawCentred(AtlasCanvas& canvas, const std::string& text, int pixels, bool bold,
        float cx, float cy, const Rgba& colour);
    // Same, but with the ink starting at `left`.
    void drawLeft(AtlasCanvas& canvas, const std::string& text, int pixels, bool bold,
        float left, float cy, const Rgba& colour);

private:
    struct Ink {
        float left = 0, right = 0;
    };

    FT_Face face(int pixels, bool bold);
    // Renders each glyph of `text` in turn and hands it over with the pen
    // position (26.6 fixed point) it starts at.
    void layOut(const std::string& text, int pixels, bool bold, long penX,
        const std::function<void(const FT_GlyphSlotRec_& glyph, long pen)>& visit);
    Ink measure(const std::string& text, int pixels, bool bold);
    float capHeight(int pixels, bool bold);
    void draw(AtlasCanvas& canvas, const std::string& text, int pixels, bool bold, int penX,
        int baseline, const Rgba& colour);

    FT_Library library_ = nullptr;
    FT_Face regular_ = nullptr;
    FT_Face bold_ = nullptr;
    std::string error_;
};

} // namespace tesvara::atlas
