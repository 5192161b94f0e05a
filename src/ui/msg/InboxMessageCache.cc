#include "ui/msg/InboxMessageCache.h"

#include "core/msg/MessageManager.h"
#include "core/msg/message/Attachment.h"

#include <boost/weak_ptr.hpp>

#include <map>

namespace tesvara {

namespace {

typedef std::map<TQInt64, boost::weak_ptr<InboxMessageCache>> MessageRegistry;

MessageRegistry& registry()
{
    static MessageRegistry* caches = new MessageRegistry;
    return *caches;
}

} // namespace

InboxMessageCache::InboxMessageCache(const TQInt64& messageId)
    : messageId_(messageId)
{
    const boost::shared_ptr<Message> message = MessageManager::getInstance()->get(messageId);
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
    registry().erase(messageId_);
}

boost::shared_ptr<InboxMessageCache> InboxMessageCache::getOrCreate(const TQInt64& messageId)
{
    const MessageRegistry::iterator found = registry().find(messageId);
    if (found != registry().end())
        if (const boost::shared_ptr<InboxMessageCache> cache = found->second.lock())
            return cache;
    const boost::shared_ptr<InboxMessageCache> cache(new InboxMessageCache(messageId));
    registry()[messageId] = cache;
    return cache;
}

} // namespace tesvara
