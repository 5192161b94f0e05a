#pragma once

namespace tesvara {

// The image host's two servers whose images are the site's own furniture,
// never the members' pictures.
// Kept in one place so that the adapter and the test fixtures agree.
struct PhotobucketSiteData {
    // The server of the site's own images (buttons, logos).
    static const wchar_t* const staticAssetHost;
    // The server of the picture pages, whose images are page furniture.
    static const wchar_t* const picturePageHost;
};

} // namespace tesvara
