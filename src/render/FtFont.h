#pragma once

// Fonts of the interface: one face at one pixel size with its glyphs,
// taken from a process-wide cache, and the text layout drawn with them into
// bitmaps. Everything here runs on the program's thread; nothing is locked.
//
// Character codes are the code points of the text. Coordinates are pixels
// with y growing downwards; a pen is the baseline position of the next
// character. A colour is four floats red, green, blue, alpha in 0..1.

#include "render/FtCharMap.h"
#include "render/FtFace.h"
#include "render/FtGlyph.h"
#include "render/Geometry.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tesvara {

class Bitmap;
typedef boost::intrusive_ptr<Bitmap> BitmapRef;

class FtFont {
public:
    // Layout flags.
    enum {
        // Break long lines at word starts and go on with further lines.
        Wrap = 1,
        // Compute the extent without drawing.
        MeasureOnly = 2,
        // End the last line that fits with "..." when text remains.
        Ellipsis = 4
    };

    // Runs of differently coloured and styled text laid out one after
    // another, each continuing where the previous one stopped.
    class TextList {
    public:
        struct Run {
            std::wstring text;
            float colour[4];
            // Style flags: 1 italic, 2 bold.
            int style;
        };

        virtual ~TextList() {}

        void addRun(const std::wstring& text, const float colour[4], int style);
        const std::vector<Run>& runs() const { return runs_; }

    private:
        std::vector<Run> runs_;
    };

    // The cached font of face 0 (the interface face) or 1 (the fallback
    // face for characters face 0 lacks) at a pixel size, whose style (the
    // face's own style flags with the synthetic ones) and character-map
    // encoding are those asked for; the first such font made. Otherwise a
    // new font is made and kept, also when its face cannot be opened: it
    // then carries the error, draws nothing and is found again by the same
    // request. Fonts live until the process ends; callers keep the pointer.
    static FtFont* get(int faceId, int pixelSize, int style, FT_Encoding encoding);
    // Deletes every cached font, so the next `get` starts cold. For
    // measurements only: nothing may still hold a font.
    static void releaseAll();

    virtual ~FtFont();

    FtFont(const FtFont&) = delete;
    FtFont& operator=(const FtFont&) = delete;

    int faceId() const { return faceId_; }
    int pixelSize() const { return pixelSize_; }
    // The face's own style flags combined with the synthetic ones.
    int style() const;
    // Synthetic style made by transforming outlines: 1 slant, 2 embolden.
    int syntheticFlags() const { return synthetic_; }
    FT_Error error() const { return error_; }

    // Pixels above the baseline; 0 without a size.
    float ascender() const { return size_.ascender(); }
    // Pixels below the baseline, negative.
    float descender() const { return size_.descender(); }
    // Ascender minus descender.
    float lineHeight() const { return ascender() - descender(); }
    float height() const { return lineHeight(); }
    // The active encoding; 0 when the font has no character map.
    FT_Encoding charMapEncoding() const;

    // --- Glyphs -------------------------------------------------------------
    // Makes sure the character has a glyph in this font, taken from the
    // fallback face when this face lacks it. False without a character map
    // or when no glyph can be had.
    bool loadGlyph(uint32_t code);
    // The character's advance plus the kerning towards the next character
    // (0: none), rounded to whole pixels; 0 when it has no glyph.
    float advance(uint32_t code, uint32_t next);
    // Draws one character with its baseline at the pen and moves the pen on.
    void drawGlyph(uint32_t code, uint32_t next, Bitmap& target, const Rect& clip, Vec2& pen,
                   const float colour[4]);

    // --- Measuring and fitting ---------------------------------------------
    // The summed advances, kerning between neighbours included.
    float measureText(const wchar_t* begin, const wchar_t* end);
    // The end of the longest prefix that fits the width. With stopAtBreak
    // the prefix ends after the first line break (CR LF, CR or LF) reached
    // within the width. A character that does not fit is left out, even the
    // first: then the answer is `begin`.
    const wchar_t* fitText(const wchar_t* begin, const wchar_t* end, float width, bool stopAtBreak);
    // The character boundary nearest to x measured from `begin`: the number
    // of characters whose advances (kerning included) reach x, less one when
    // x lies before the middle of the last of them; a tie goes after it.
    size_t indexAtX(const wchar_t* begin, const wchar_t* end, float x);

    // --- Layout and rendering ----------------------------------------------
    // Lays the text out in the rectangle from the pen, breaking lines at line
    // breaks and, with Wrap, before words that do not fit; draws it into the
    // target unless MeasureOnly is set or there is no target. Moves the pen.
    // Answers the widest line measured from the rectangle's left edge and the
    // summed line heights.
    Vec2 layoutText(const wchar_t* begin, const wchar_t* end, Bitmap* target, const Rect& rect,
                    Vec2& pen, const float* colour, int flags);
    // layoutText with the pen at the rectangle's left edge, one ascender
    // below its top.
    Vec2 layoutTextInRect(const wchar_t* begin, const wchar_t* end, Bitmap* target,
                          const Rect& rect, const float* colour, int flags);
    Vec2 measureTextInRect(const wchar_t* begin, const wchar_t* end, const Rect& rect, int flags);
    // A new bitmap of the measured size with the text drawn into it; none
    // when nothing would show.
    BitmapRef renderToNewBitmap(const wchar_t* begin, const wchar_t* end, const Rect& rect,
                                const float colour[4], int flags);
    // One line at most, at most maxWidth wide (Wrap is ignored).
    BitmapRef renderRange(const wchar_t* begin, const wchar_t* end, int maxWidth,
                          const float colour[4], int flags);
    BitmapRef renderText(const std::wstring& text, const float colour[4], int flags);
    BitmapRef renderTextInWidth(const std::wstring& text, int maxWidth, const float colour[4],
                                int flags);
    Vec2 textExtent(const std::wstring& text, const Rect& rect, int flags);

    // One line of text into the target, the pen starting at x = -xOffset
    // and one ascender down; glyphs are drawn while the pen is left of the
    // clip's right edge (the text fields' line bitmaps, scrolled by xOffset).
    void drawTextLine(const wchar_t* begin, const wchar_t* end, Bitmap& target, float xOffset,
                      const Rect& clip, const float colour[4]);

    // Runs: each in this font's face, size and encoding with its own style.
    Vec2 layoutTextList(const TextList& list, Bitmap* target, const Rect& rect, Vec2& pen,
                        int flags);
    Vec2 measureTextList(const TextList& list, const Rect& rect, int flags);
    BitmapRef renderTextList(const TextList& list, const Rect& rect, int flags);
    // One line at most, at most maxWidth wide (Wrap is ignored).
    BitmapRef renderTextListInWidth(const TextList& list, int maxWidth, int flags);

private:
    FtFont(int faceId, int pixelSize, int style, FT_Encoding encoding);

    bool matches(int faceId, int pixelSize, int style, FT_Encoding encoding) const;
    // Loads the glyph into the face's slot, applies the synthetic style and
    // appends the prepared glyph to `owner`'s list; answers its slot.
    size_t makeGlyph(FT_UInt glyphIndex, FtFont& owner);
    const FtGlyph* glyphOf(uint32_t code) const;

    const int faceId_;
    const int pixelSize_;
    const int requestedStyle_;
    const FT_Encoding requestedEncoding_;
    FtFace face_;
    FtSize size_;
    // None when the face could not be opened or sized.
    std::unique_ptr<FtCharMap> charMap_;
    // Element 0 is an empty placeholder: slot 0 means "not loaded".
    std::vector<std::unique_ptr<FtGlyph>> glyphs_;
    int synthetic_ = 0;
    FT_Error error_ = 0;
};

// CR or LF.
bool isLineBreak(wchar_t c);
// The end of the character at `position` (before `end`), a CR LF pair
// counting as one.
const wchar_t* characterEnd(const wchar_t* position, const wchar_t* end);

// The start of the word at or before `position`, not going below `lower`:
// steps back over white space, then over letters, digits and punctuation,
// and answers the character after the white space it stopped at (or where
// it stopped, at `lower` or at another character).
const wchar_t* findWordStart(const wchar_t* lower, const wchar_t* position);
// The start of the next word after `position`, not going beyond `upper`:
// steps over letters, digits and punctuation, then over white space.
const wchar_t* findNextWordStart(const wchar_t* position, const wchar_t* upper);

} // namespace tesvara
