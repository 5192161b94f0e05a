/*
 * Turns character codes into glyph indices through a face's active character map and remembers,
 * per code, the glyph slot a caller has recorded, until the encoding changes.
 */
#include "render/FtCharMap.h"

#include <algorithm>

namespace tesvara {

FtCharMap::FtCharMap(FT_Face face) : face_(face)
{
    if (face_ && face_->charmap) {
        error_ = FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
        if (error_ && face_->num_charmaps > 0)
            FT_Set_Charmap(face_, face_->charmaps[0]);
    }
    encoding_ = face_ && face_->charmap ? face_->charmap->encoding : FT_ENCODING_NONE;
}

bool FtCharMap::select(FT_Encoding encoding)
{
    if (encoding == encoding_)
        return true;
    // The same code can mean another character in the new encoding, so its old slot must not be
    // found again.
    std::fill(std::begin(lowSlots_), std::end(lowSlots_), 0);
    slots_.clear();
    error_ = face_ ? FT_Select_Charmap(face_, encoding) : FT_Err_Invalid_Face_Handle;
    encoding_ = error_ ? FT_ENCODING_NONE : encoding;
    return error_ == 0;
}

FT_UInt FtCharMap::glyphIndex(uint32_t code) const
{
    return face_ ? FT_Get_Char_Index(face_, code) : 0;
}

size_t FtCharMap::slotOf(uint32_t code) const
{
    if (code < 256)
        return lowSlots_[code];
    // Uses find, so that asking about an unknown code adds no entry.
    auto found = slots_.find(code);
    return found == slots_.end() ? 0 : found->second;
}

void FtCharMap::setSlot(uint32_t code, size_t slot)
{
    if (code < 256)
        lowSlots_[code] = static_cast<uint32_t>(slot);
    else
        slots_[code] = slot;
}

} // namespace tesvara
