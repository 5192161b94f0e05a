#pragma once

#include "feeds/ContentSource.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;
class ContentItem;
class PageElement;

// The properties every site parser gives an item, gathered before the item
// is made. Candidate lists keep their order: the most preferred URL first.
struct SiteItem {
    std::wstring id;
    std::wstring title;
    // Set only when not empty.
    std::wstring description;
    std::wstring weblink;
    // "image" or "video".
    std::wstring mimeType;
    std::vector<std::wstring> thumbnailUrls;
    std::vector<std::wstring> hiResContentUrls;
    // The detail page of a two-pass site; empty elsewhere.
    std::wstring hiResMeta;
    // 1 image, 2 video.
    int contentType = 1;
    ContentSource contentSource = ContentSourceBlank;

    // The part a video site's thumbnail gives when the video's detail page is
    // the thumbnail's link: the image's "alt" as title, the link resolved
    // against `base` (the page's scheme and authority) as weblink and detail
    // page, the source as the one thumbnail. False, with the item unfit,
    // when the source is no web address.
    bool setVideoThumbnail(const PageElement& element, const std::wstring& base, ContentSource source);

    // A new item bound to the feed, with these properties and role 1. Any
    // thread: the item is not yet in a feed.
    boost::shared_ptr<ContentItem> build(const boost::weak_ptr<ContentFeed>& feed) const;
};

} // namespace tesvara
