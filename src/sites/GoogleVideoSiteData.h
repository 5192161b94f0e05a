#pragma once

namespace tesvara {

// The video search's host names. Its thumbnails lie on the video site's
// image servers (`YouTubeSiteData::imageHostFragment`). Kept in one place so
// that the adapter and the test fixtures agree.
struct GoogleVideoSiteData {
    // The host of the result pages and of the stream addresses.
    static const wchar_t* const videoHost;
};

} // namespace tesvara
