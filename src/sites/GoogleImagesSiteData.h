#pragma once

namespace tesvara {

// The image search engine's host, by which its result pages are known.
struct GoogleImagesSiteData {
    static const wchar_t* const imageSearchHost;
    // The first two labels of that host, looked for in a page URL.
    static const wchar_t* const imageSearchHostLabels;
};

} // namespace tesvara
