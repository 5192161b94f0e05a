#pragma once

namespace tesvara {

// The social network's host names: its pages and the host that lists a
// member's pictures.
// Kept in one place so that the adapter and the test fixtures agree.
struct MyspaceSiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The host that lists a member's pictures.
    static const wchar_t* const pictureBrowsingHost;
};

} // namespace tesvara
