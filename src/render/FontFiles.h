#pragma once

// The interface's font files and the text-rendering library.

#include <string>

namespace tesvara {

// The path of a font file in the fonts folder (the folder "fonts" beside the
// module), or empty. Kind 0 is the interface face: "l_10646.ttf" when that
// file exists, for every style; otherwise the style's own file "arial.ttf"
// (0), "ariali.ttf" (1 italic), "arialbd.ttf" (2 bold) or "arialbi.ttf"
// (3 bold italic). Kind 1 is the wide-coverage fallback face "arialuni.ttf".
// Another kind or style, a missing file (a link that leads nowhere included)
// or an unknown module folder give an empty path. Nothing is opened.
std::wstring findFontFile(int kind, int style);

// Points findFontFile at another folder; an empty path restores the folder
// beside the module. For tests, before the first font is made.
void setFontsFolder(const std::wstring& folder);

// Makes sure the FreeType library the module was linked with is loaded, and
// keeps it loaded for the life of the process. A failure is tried again at
// the next call. Run before FreeType is initialised.
void loadFreeTypeLibrary();

} // namespace tesvara
