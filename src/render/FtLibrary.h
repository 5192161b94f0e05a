#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tesvara {

// The process-wide FreeType library. Made on first use (by the first face
// opened or the first glyph rasterised) and kept until the process ends, as
// the cached fonts made with it are. Program's thread only.
class FtLibrary {
public:
    static FtLibrary& instance();

    virtual ~FtLibrary();

    FT_Library handle() const { return library_; }
    // The error of FT_Init_FreeType; 0 when the library is usable.
    FT_Error error() const { return error_; }

    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;

private:
    FtLibrary();

    FT_Library library_ = nullptr;
    FT_Error error_ = 0;
};

} // namespace tesvara
