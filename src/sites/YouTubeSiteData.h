#pragma once

namespace tesvara {

// The video site's host names, the values its thumbnails are recognised by
// and its images are fetched from. The stream address lies on the site's
// main host, `youTubeMainHost` (feeds/YouTubeVideoUrl.h), which the syndication
// feeds share.
struct YouTubeSiteData {
    // The part of a thumbnail's host name that every image server of the
    // site shares: its second-level label with a dot on each side.
    static const wchar_t* const imageHostFragment;
    // The host of the thumbnails a watch page's own video is shown with.
    static const wchar_t* const thumbnailHost;
};

} // namespace tesvara
