#pragma once

namespace tesvara {

// The photo-sharing site's host names: its pages and its image servers.
// Kept in one place so that the adapter and the test fixtures agree.
struct KodakSiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The part of a host name that every image server shares.
    static const wchar_t* const imageHostFragment;
};

} // namespace tesvara
