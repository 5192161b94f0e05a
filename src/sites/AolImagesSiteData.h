#pragma once

namespace tesvara {

// The image search engine's host, by which its result images are known.
struct AolImagesSiteData {
    static const wchar_t* const searchHost;
    // The first two labels of that host, looked for in a page URL.
    static const wchar_t* const searchHostLabels;
};

} // namespace tesvara
