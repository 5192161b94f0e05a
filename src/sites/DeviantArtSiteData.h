#pragma once

namespace tesvara {

// The art community's domain and its full-size image server.
// Kept in one place so that the adapter and the test fixtures agree.
struct DeviantArtSiteData {
    // The name every host of the site ends with.
    static const wchar_t* const domain;
    // The scheme, the full-size image server and "/"; an artwork's id follows
    // directly.
    static const wchar_t* const fullSizeServerPrefix;
    // The host of the site's search.
    static const wchar_t* const searchHost;
};

} // namespace tesvara
