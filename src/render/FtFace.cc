/*
 * Opens a font file through the shared FreeType library, settles on one of its faces and sizes it.
 * The constructor chooses the face before it binds the size and reads the kerning flag, because
 * both belong to the chosen face. Failures are kept as FreeType error codes. The destructor closes
 * the face; FtSize merely points into it.
 */
#include "render/FtFace.h"

#include "core/utils/TextUtils.h"
#include "render/FtLibrary.h"

namespace tesvara {

bool FtSize::set(int size, int hdpi, int vdpi)
{
    if (size == size_ && hdpi == hdpi_ && vdpi == vdpi_)
        return error_ == 0;
    size_ = size;
    hdpi_ = hdpi;
    vdpi_ = vdpi;
    // FreeType takes 26.6 values, so size 12 is passed as 768; the width 0 means the same as the
    // height.
    error_ = face_ ? FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(size) * 64, hdpi, vdpi)
                   : FT_Err_Invalid_Face_Handle;
    metrics_ = error_ ? nullptr : &face_->size->metrics;
    return error_ == 0;
}

FtFace::FtFace(const std::wstring& path, int style)
{
    FtLibrary& library = FtLibrary::instance();
    if (library.error()) {
        error_ = library.error();
        return;
    }
    const std::string file = toUtf8(path);
    error_ = FT_New_Face(library.handle(), file.c_str(), 0, &face_);
    if (error_) {
        face_ = nullptr;
        return;
    }
    if ((face_->style_flags & 3) != style && face_->num_faces > 1) {
        for (FT_Long index = 1; index < face_->num_faces; ++index) {
            FT_Face other = nullptr;
            // A face that cannot be opened is passed over without touching error_: face 0 is still
            // open and stays the choice when no other matches.
            if (FT_New_Face(library.handle(), file.c_str(), index, &other))
                continue;
            if ((other->style_flags & 3) == style) {
                FT_Done_Face(face_);
                face_ = other;
                break;
            }
            FT_Done_Face(other);
        }
    }
    hasKerning_ = FT_HAS_KERNING(face_);
    size_ = FtSize(face_);
}

FtFace::~FtFace()
{
    if (face_)
        FT_Done_Face(face_);
}

int FtFace::styleFlags() const
{
    return face_ ? static_cast<int>(face_->style_flags & 3) : 0;
}

bool FtFace::setSize(int size, int hdpi, int vdpi)
{
    size_.set(size, hdpi, vdpi);
    error_ = size_.error();
    return error_ == 0;
}

bool FtFace::loadGlyphSlot(FT_UInt glyphIndex)
{
    error_ = face_ ? FT_Load_Glyph(face_, glyphIndex, FT_LOAD_DEFAULT) : FT_Err_Invalid_Face_Handle;
    return error_ == 0;
}

Vec2 FtFace::kerning(FT_UInt left, FT_UInt right)
{
    if (!hasKerning_ || !left || !right)
        return Vec2();
    FT_Vector delta = {0, 0};
    error_ = FT_Get_Kerning(face_, left, right, FT_KERNING_UNFITTED, &delta);
    if (error_)
        return Vec2();
    // Unfitted values keep their fraction: -96 becomes -1.5 pixels.
    return Vec2(delta.x / 64.0f, delta.y / 64.0f);
}

} // namespace tesvara
