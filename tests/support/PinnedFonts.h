#pragma once

#include "core/utils/TextUtils.h"
#include "render/FontFiles.h"
#include "support/Fixtures.h"

namespace tesvara::test {

// Points the font code at the fonts folder the build links in its output
// folder (Liberation Sans and Droid Sans Fallback under the interface's file
// names). Test programs are not the module, so the folder beside them would
// not be it.
inline void usePinnedFonts()
{
    setFontsFolder(fromUtf8(outputPath("fonts")));
}

} // namespace tesvara::test
