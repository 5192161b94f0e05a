#pragma once

namespace tesvara {

// The video site's host names. Kept in one place so that the adapter and the
// test fixtures agree.
struct CurrentTvSiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The site's image host name up to and including its second-level label,
    // the part a thumbnail's source holds.
    static const wchar_t* const imageHostFragment;
};

} // namespace tesvara
