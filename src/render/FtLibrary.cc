#include "render/FtLibrary.h"

#include "render/FontFiles.h"
#include "render/FtFont.h"

namespace tesvara {

FtLibrary& FtLibrary::instance()
{
    // Destroyed at process exit, after the fonts that were made with it:
    // the destructor releases them first.
    static FtLibrary library;
    return library;
}

FtLibrary::FtLibrary()
{
    loadFreeTypeLibrary();
    error_ = FT_Init_FreeType(&library_);
    if (error_)
        library_ = nullptr;
}

FtLibrary::~FtLibrary()
{
    FtFont::releaseAll();
    if (library_)
        FT_Done_FreeType(library_);
}

} // namespace tesvara
