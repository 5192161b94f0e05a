#pragma once

namespace tesvara {

// The video site's host names. Kept in one place so that the adapter and the
// test fixtures agree.
struct MetacafeSiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The part of a thumbnail's host name that the site's static-content
    // servers share: their second-level label with a dot on each side.
    static const wchar_t* const staticHostFragment;
};

} // namespace tesvara
