#pragma once

namespace tesvara {

// The web-album service's host names: its album pages and its image servers.
// Kept in one place so that the adapter and the test fixtures agree.
struct PicasaSiteData {
    // The host of the album pages.
    static const wchar_t* const albumHost;
    // Its first label, by which its pages are supported.
    static const wchar_t* const albumHostFirstLabel;
    // Its first two labels, by which its pages and photos are known.
    static const wchar_t* const albumHostTwoLabels;
    // The start of the names of the image servers.
    static const wchar_t* const imageHostPrefix;
};

} // namespace tesvara
