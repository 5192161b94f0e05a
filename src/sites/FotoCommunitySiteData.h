#pragma once

namespace tesvara {

// The photo community's host names. Kept in one place so that the adapter
// and the test fixtures agree.
struct FotoCommunitySiteData {
    // The host of the site's international pages.
    static const wchar_t* const mainHost;
    // The part of an image server's host name that every photo's source
    // holds.
    static const wchar_t* const imageHostFragment;
    // The country domains, each with the channel whose pages are not photo
    // pages.
    struct ExcludedChannel {
        const wchar_t* domain;
        const wchar_t* channelPath;
    };
    static const ExcludedChannel excludedChannels[5];
};

} // namespace tesvara
