/*
 * Copies a message's fields once, at creation, and shares the copy among users of the same id:
 * getOrCreate returns the live one from the registry or enters a new one, and the destructor takes
 * the entry out again.
 */
#include "ui/msg/InboxMessageCache.h"

#include "core/msg/MessageManager.h"
#include "core/msg/message/Attachment.h"
#include "ui/msg/WeakRegistry.h"

namespace tesvara {

namespace {

typedef WeakRegistry<InboxMessageCache> Registry;

} // namespace

InboxMessageCache::InboxMessageCache(const TQInt64& messageId)
    : messageId_(messageId)
{
    const boost::shared_ptr<Message> message = MessageManager::getInstance()->get(messageId);
    // For an unknown id nothing but the id is stored, and getOrCreate still registers the cache.
    if (!message)
        return;
    time_ = message->Timestamp;
    senderId_ = message->SenderId;
    senderName_ = message->senderName();
    body_ = message->Body;
    attachments_ = message->attachments();
}

InboxMessageCache::~InboxMessageCache()
{
    Registry::entries().erase(messageId_);
}

boost::shared_ptr<InboxMessageCache> InboxMessageCache::getOrCreate(const TQInt64& messageId)
{
    if (const boost::shared_ptr<InboxMessageCache> live = Registry::find(messageId))
        return live;
    const boost::shared_ptr<InboxMessageCache> cache(new InboxMessageCache(messageId));
    Registry::entries()[messageId] = cache;
    return cache;
}

} // namespace tesvara
