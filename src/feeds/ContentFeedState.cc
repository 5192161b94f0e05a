/*
 * Reduces a feed to a small record of its kind and URL, and builds a feed from such a record
 * again. The kind number alone picks the way back: two kinds are constructed here, the others go
 * to static functions defined outside this code.
 */
#include "feeds/ContentFeedState.h"

#include "feeds/ContentFeed.h"
#include "feeds/HalvoranQuickContentFeed.h"
#include "feeds/RssContentFeed.h"

#include <boost/make_shared.hpp>

namespace tesvara {

ContentFeedState::ContentFeedState(const ContentFeed& feed_)
    : contentSource(feed_.source()), feed(feed_.url()), searchProviderIndex(-1)
{
}

ContentFeedState::ContentFeedState(int contentSource_, const std::wstring& feed_,
                                   const std::wstring& itemId_, const std::wstring& searchText_,
                                   int searchProviderIndex_)
    : contentSource(contentSource_), feed(feed_), itemId(itemId_), searchText(searchText_),
      searchProviderIndex(searchProviderIndex_)
{
}

boost::shared_ptr<ContentFeed> ContentFeedState::createFeed() const
{
    switch (contentSource) {
    case ContentSourceRss:
        return boost::make_shared<RssContentFeed>(feed);
    case ContentSourceHalvoranQuick:
        return boost::make_shared<HalvoranQuickContentFeed>(feed);
    case ContentSourceAttachment:
        return createAttachmentFeed(feed);
    default:
        // Any number without a case lands here, ContentSourceBlank included, so a caller must be
        // ready for an empty pointer.
        return createSiteFeed(contentSource, feed);
    }
}

bool ContentFeedState::differs(const ContentFeedState& other) const
{
    // Item, search text and provider are left out: two entries for one feed with different items
    // selected do not differ.
    return contentSource != other.contentSource || feed != other.feed;
}

} // namespace tesvara
