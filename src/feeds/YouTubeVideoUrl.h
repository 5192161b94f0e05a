#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class ContentItem;

// The site's main host, on which the video stream address lies.
extern const wchar_t* const youTubeMainHost;

// Reads the stream token of a watch page (the text between the first "&t="
// and the next "&") and appends the video's stream address, made of the
// item's "id" and the token, to the item's "hiResContentUrls"; of both, what
// a query cannot hold is percent-encoded, the rest kept. Without a
// token the item is left as it is. Used by every feed whose detail pages are
// watch pages; runs where the detail page is delivered.
void resolveYouTubeVideoUrl(const std::wstring& pageText, const boost::shared_ptr<ContentItem>& item);
// The same on another site's video host, which serves the same stream path:
// returns the address appended, empty when none was.
std::wstring resolveVideoStreamUrl(const std::wstring& host, const std::wstring& pageText,
                                   const boost::shared_ptr<ContentItem>& item);

} // namespace tesvara
