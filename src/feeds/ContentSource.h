#pragma once

namespace tesvara {

// The kind of a feed. The numbers are stored in the feed history and copied
// into every item's "contentSource", so they never change.
enum ContentSource : int {
    ContentSourceGoogleImages = 1,
    ContentSourceYahooImages = 2,
    ContentSourceYouTube = 3,
    ContentSourceAskImages = 4,
    ContentSourceFacebook = 5,
    ContentSourceFlickr = 6,
    ContentSourceFriendster = 7,
    ContentSourcePhotobucket = 8,
    ContentSourcePicasa = 9,
    ContentSourceBebo = 10,
    ContentSourceRss = 11,
    ContentSourceDeviantArt = 13,
    ContentSourceLiveSearchImages = 14,
    ContentSourceAolImages = 15,
    ContentSourceMyspace = 17,
    ContentSourceHi5 = 18,
    ContentSourceXkcd = 19,
    ContentSourcePBase = 20,
    ContentSourceLocalFile = 21,
    ContentSourceFotoCommunity = 22,
    ContentSourceMetacafe = 23,
    ContentSourceGoogleVideo = 24,
    ContentSourceEtsy = 25,
    ContentSourceCurrentTv = 26,
    ContentSourceKodak = 29,
    ContentSourceAttachment = 30,
    // The history's blank entry; no feed has it.
    ContentSourceBlank = 31,
    ContentSourceHalvoranQuick = 32,
};

} // namespace tesvara
