/*
 * Hands out the attachment feed of a thread, sharing a live one and making one otherwise. The
 * callers own the feed; the map holds a weak pointer, and the feed's destructor calls forget to
 * drop the entry. createAttachmentFeed reaches the same feeds from the thread id's text.
 */
#include "core/msg/message/AttachmentFeedRegistry.h"

#include "core/msg/message/AttachmentContentFeed.h"
#include "feeds/ContentFeedState.h"

namespace tesvara {

AttachmentFeedRegistry* AttachmentFeedRegistry::instance()
{
    static AttachmentFeedRegistry* registry = new AttachmentFeedRegistry;
    return registry;
}

boost::shared_ptr<AttachmentContentFeed> AttachmentFeedRegistry::feedForThread(const TQInt64& threadId)
{
    const auto found = feeds_.find(threadId);
    if (found != feeds_.end()) {
        if (const boost::shared_ptr<AttachmentContentFeed> live = found->second.lock())
            return live;
    }
    const boost::shared_ptr<AttachmentContentFeed> feed(new AttachmentContentFeed(threadId.toString()));
    // Comes after the shared pointer is made, as the first fill calls shared_from_this.
    feed->connectSignals();
    feeds_[threadId] = feed;
    return feed;
}

void AttachmentFeedRegistry::forget(const TQInt64& threadId)
{
    const auto found = feeds_.find(threadId);
    if (found != feeds_.end() && found->second.expired())
        feeds_.erase(found);
}

boost::shared_ptr<ContentFeed> ContentFeedState::createAttachmentFeed(const std::wstring& feed)
{
    TQInt64 threadId;
    threadId.setFromString(feed);
    return AttachmentFeedRegistry::instance()->feedForThread(threadId);
}

} // namespace tesvara
