#include "render/FtLibrary.h"

#include "render/FontFiles.h"

namespace tesvara {

FtLibrary& FtLibrary::instance()
{
    // Never deleted, like the font cache: the program's thread runs until the
    // process ends and may still draw text while static objects are destroyed.
    static FtLibrary* library = new FtLibrary;
    return *library;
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
    if (library_)
        FT_Done_FreeType(library_);
}

} // namespace tesvara
