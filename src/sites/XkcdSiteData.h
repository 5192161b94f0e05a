#pragma once

namespace tesvara {

// The web comic's host names. Kept in one place so that the adapter and the
// test fixtures agree.
struct XkcdSiteData {
    // The host of the comic's pages.
    static const wchar_t* const mainHost;
    // The server of the comic images; only images in its "/comics/" folder
    // are comics.
    static const wchar_t* const imageHost;
};

} // namespace tesvara
