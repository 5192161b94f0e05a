#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace tesvara {

// The character map of a font's face, and which character codes already
// have a glyph in the font's glyph list (slot 0: not loaded).
class FtCharMap {
public:
    // Selects the Unicode map when the face has an active map; when that
    // fails the face's first map is set instead, and the failure stays as
    // the map's error.
    explicit FtCharMap(FT_Face face);
    virtual ~FtCharMap() {}

    FT_Error error() const { return error_; }
    // The active encoding; 0 when none.
    FT_Encoding encoding() const { return encoding_; }

    // Makes the encoding active. A change forgets every slot, also when it
    // fails.
    bool select(FT_Encoding encoding);
    FT_UInt glyphIndex(uint32_t code) const;

    size_t slotOf(uint32_t code) const;
    void setSlot(uint32_t code, size_t slot);

private:
    FT_Face face_;
    FT_Encoding encoding_ = FT_ENCODING_NONE;
    // Codes below 256 are looked up most: they go straight to a table.
    uint32_t lowSlots_[256] = {};
    std::unordered_map<uint32_t, size_t> slots_;
    FT_Error error_ = 0;
};

} // namespace tesvara
