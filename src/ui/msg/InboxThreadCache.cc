/*
 * Derives a conversation thread's summary from its messages on demand and shares it through a
 * registry of weak pointers keyed by thread id. getOrCreate hands out the shared object and can
 * fill it through rebuild, which walks the thread's messages once. Change batches arrive in
 * handleNotifications or refreshAll, and both end in invalidate. That only empties the summary and
 * emits changed; the next getOrCreate with build set does the work again.
 */
#include "ui/msg/InboxThreadCache.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/Attachment.h"
#include "core/utils/logging/LogStatement.h"
#include "ui/msg/InboxThreadCacheListener.h"
#include "ui/msg/WeakRegistry.h"

#include <deque>

namespace tesvara {

namespace {

typedef WeakRegistry<InboxThreadCache> Registry;

std::wstring contactName(const TQInt64& contactId)
{
    const boost::shared_ptr<Contact> contact = ContactManager::getInstance()->get(contactId);
    return contact ? contact->displayName() : std::wstring();
}

} // namespace

InboxThreadCache::InboxThreadCache(const TQInt64& threadId)
    : threadId_(threadId)
{
}

InboxThreadCache::~InboxThreadCache()
{
    // The registry's pointer is weak and keeps nothing alive, but its entry would stay behind
    // under this id without the erase.
    Registry::entries().erase(threadId_);
}

boost::shared_ptr<InboxThreadCache> InboxThreadCache::getOrCreate(const TQInt64& threadId, bool build)
{
    InboxThreadCacheListener::ensureCreated();
    boost::shared_ptr<InboxThreadCache> cache = Registry::find(threadId);
    if (!cache) {
        cache.reset(new InboxThreadCache(threadId));
        Registry::entries()[threadId] = cache;
    }
    // Also catches a live cache that was made with build unset or has been invalidated since.
    if (build && !cache->built_)
        cache->rebuild();
    return cache;
}

void InboxThreadCache::addParticipant(const TQInt64& contactId, bool unread)
{
    participants_.push_back(Participant{contactId, unread, contactName(contactId)});
}

void InboxThreadCache::rebuild()
{
    // Set even if no message turns up, so an empty thread is not walked again at each getOrCreate.
    built_ = true;
    participants_.clear();
    previewAttachmentIds_.clear();
    previewText_.clear();
    unread_ = false;

    // Participants are contacts by local id: the resolved sender, not the
    // service id the message names it by, so that nobody is listed twice and
    // a reply reaches the listed person. An unresolved sender waits.
    std::vector<TQInt64> added;
    const auto isAdded = [&added](const TQInt64& id) {
        for (const TQInt64& known : added)
            if (known == id)
                return true;
        return false;
    };
    boost::shared_ptr<Message> reference;
    bool referenceFixed = false;
    std::deque<TQInt64> ring;

    MessageManager::Iterator messages(MessageManager::Iterator::SORT_THREAD, threadId_);
    while (Message* message = messages.next()) {
        const bool unread = message->Status == L"Unread";
        const bool toMe = message->isAddressedToMe();
        if (unread && toMe)
            unread_ = true;
        // Each message replaces the reference until one addressed to the user fixes it. With
        // stamps 30, 20 and 10 in walking order and only 20 addressed to the user, time_ ends at
        // 20; with none addressed, at 10.
        if (!referenceFixed) {
            reference = MessageManager::getInstance()->get(message->LocalId);
            time_ = message->Timestamp;
            referenceFixed = toMe;
        }
        const TQInt64& sender = message->sender();
        // A sender is listed once, with the unread flag of the first message met from them.
        if (sender != 0 && !isAdded(sender)) {
            added.push_back(sender);
            addParticipant(sender, unread);
        }
        for (const boost::shared_ptr<Attachment>& attachment : message->attachments()) {
            // Unread attachments push out earlier ones, read ones only fill free places. Read a,
            // then unread b and c leave b and c; a read d after them is passed over.
            if (unread) {
                if (ring.size() == 2)
                    ring.pop_front();
                ring.push_back(attachment->LocalId);
            } else if (ring.size() < 2) {
                ring.push_back(attachment->LocalId);
            }
        }
        // An unread body replaces the text so far, a read one counts only while there is none.
        if (!message->Body.empty() && (unread || previewText_.empty()))
            previewText_ = message->Body;
    }
    if (!reference)
        return;
    previewAttachmentIds_.assign(ring.begin(), ring.end());
    // Recipients of the reference message follow the senders, so a thread with no resolved sender
    // can still name people.
    for (const TQInt64& recipient : reference->recipients()) {
        if (recipient == 0 || isAdded(recipient))
            continue;
        added.push_back(recipient);
        addParticipant(recipient, false);
    }
}

void InboxThreadCache::invalidate()
{
    // Several notifications for one thread thus emit changed once, until somebody rebuilds the
    // cache.
    if (!built_)
        return;
    time_ = TQInt64();
    participants_.clear();
    previewAttachmentIds_.clear();
    previewText_.clear();
    // Cleared before the signal, so that a listener asking for a built cache gets a fresh one.
    built_ = false;
    changed.emit(this);
}

void InboxThreadCache::handleNotifications(const std::vector<DsObjectManager::Notification>& notifications)
{
    for (const DsObjectManager::Notification& notification : notifications) {
        const boost::shared_ptr<Message> message = MessageManager::getInstance()->get(notification.id);
        if (!message)
            continue;
        // Held while it emits: a listener may let the cache go.
        const boost::shared_ptr<InboxThreadCache> cache = Registry::find(message->ThreadId);
        if (cache)
            cache->invalidate();
        else
            TLOG_DEBUG << "Thread not found";
    }
}

void InboxThreadCache::refreshAll()
{
    // Taken first: a listener of changed may let its cache go, which edits
    // the registry.
    std::vector<boost::shared_ptr<InboxThreadCache>> live;
    for (const Registry::Entries::value_type& entry : Registry::entries())
        if (const boost::shared_ptr<InboxThreadCache> cache = entry.second.lock())
            live.push_back(cache);
    for (const boost::shared_ptr<InboxThreadCache>& cache : live)
        cache->invalidate();
}

} // namespace tesvara
