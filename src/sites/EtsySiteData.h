#pragma once

namespace tesvara {

// The shop site's host names. Kept in one place so that the adapter and the
// test fixtures agree.
struct EtsySiteData {
    // The host of the site's pages.
    static const wchar_t* const mainHost;
    // The part of an image server's host name that every listing picture's
    // source holds.
    static const wchar_t* const imageHostFragment;
};

} // namespace tesvara
