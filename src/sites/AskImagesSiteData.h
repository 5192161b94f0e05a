#pragma once

namespace tesvara {

// The picture search engine's hosts: the one its result pages lie on, and
// the one of its own page images (logos, buttons), which are no results.
struct AskImagesSiteData {
    static const wchar_t* const searchHost;
    // Named in the "src" of an image the results page shows that is no
    // result.
    static const wchar_t* const excludedImageHost;
};

} // namespace tesvara
