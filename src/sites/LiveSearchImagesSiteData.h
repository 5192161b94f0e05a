#pragma once

namespace tesvara {

// The image search engine's hosts: its result pages and its thumbnails.
struct LiveSearchImagesSiteData {
    static const wchar_t* const searchHost;
    // One of the hosts the engine serves result thumbnails from.
    static const wchar_t* const thumbnailHost;
    // The two labels every thumbnail host shares, looked for in a src.
    static const wchar_t* const thumbnailHostLabels;
};

} // namespace tesvara
