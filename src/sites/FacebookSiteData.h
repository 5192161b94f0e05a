#pragma once

namespace tesvara {

// The social network's host names: its pages, the servers of its album photos
// and profile pictures, and the host of its add-on applications.
// Kept in one place so that the adapter and the test fixtures agree.
struct FacebookSiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The name every page host ends with; a page URL's script page is folded
    // back to it.
    static const wchar_t* const domain;
    // The scheme and the start of the names of the album photo servers.
    static const wchar_t* const photoServerPrefix;
    // The scheme and the start of the names of the profile picture servers.
    static const wchar_t* const profileServerPrefix;
    // The part of a host name that marks the add-on application pages.
    static const wchar_t* const applicationHostFragment;
};

} // namespace tesvara
