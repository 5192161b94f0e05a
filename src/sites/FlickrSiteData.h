#pragma once

namespace tesvara {

// The photo site's own host names and paths, the values its pages and image
// servers are recognised by. Kept in one place so that the adapter, the
// request layer and the test fixtures agree.
struct FlickrSiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The part of the host name that every image server of the site shares.
    static const wchar_t* const staticImageHostFragment;
    // The path, on the main host, of the image the site redirects to for a
    // photo it cannot serve.
    static const wchar_t* const unavailablePhotoPath;
};

} // namespace tesvara
