/*
 * Answers the mail views from the held messages and passes changes on to the service. Building an
 * Iterator resolves references, selects messages by kind, then sorts them as a list or groups them
 * into conversations; afterwards only its cursors move. Grouped kinds fill threads_ and leave
 * messages_ empty, the other kinds do the opposite. Sending, flagging and deleting go out through
 * TQServerApi and change no held message here.
 */
#include "core/msg/MessageManager.h"

#include "core/msg/login/LoginManager.h"
#include "core/msg/message/SendMessageW.h"
#include "core/msg/net/TQServerApi.h"

#include <algorithm>
#include <map>
#include <set>

namespace tesvara {

sigslot::signal1<const MessageManager::Notifications&> MessageManager::unreadMessagesAdded;

namespace {

const wchar_t* const kUnread = L"Unread";

typedef boost::shared_ptr<Message> MessagePtr;

// Equal timestamps compare false both ways, as std::sort requires; the order among such messages
// is unspecified.
bool newerFirst(const MessagePtr& a, const MessagePtr& b)
{
    return a->Timestamp > b->Timestamp;
}

bool olderFirst(const MessagePtr& a, const MessagePtr& b)
{
    return a->Timestamp < b->Timestamp;
}

} // namespace

MessageManager::MessageManager()
{
    objectsChanged.connect(this, &MessageManager::onNotifications);
}

MessageManager::Iterator::Iterator(int kind, const TQInt64& key)
{
    if (!LoginManager::getInstance()->isLoggedIn())
        return;
    MessageManager* manager = MessageManager::getInstance();
    manager->refreshReferences();
    // Key 0 would otherwise make the thread kinds collect every message whose ThreadId is 0.
    if (kind >= SORT_CONTACT && kind <= SORT_THREAD_ASCENDING && key == 0)
        return;
    for (const ObjectMap::value_type& entry : manager->objects()) {
        const MessagePtr& message = entry.second;
        if (message->sender() == 0)
            continue;
        bool take = true;
        switch (kind) {
        case SORT_TIMESTAMP:
            take = message->isAddressedToMe();
            break;
        case SORT_CONTACT:
        case SORT_CONTACT_ASCENDING:
            take = message->involvesContact(key);
            break;
        case SORT_THREAD:
        case SORT_THREAD_ASCENDING:
            take = message->ThreadId == key;
            break;
        default:
            break;
        }
        if (take)
            messages_.push_back(message);
    }
    switch (kind) {
    case SORT_TIMESTAMP:
    case SORT_CONTACT:
    case SORT_THREAD:
        std::sort(messages_.begin(), messages_.end(), newerFirst);
        break;
    case SORT_CONTACT_ASCENDING:
    case SORT_THREAD_ASCENDING:
        std::sort(messages_.begin(), messages_.end(), olderFirst);
        break;
    case SORT_TIMESTAMP_CONTACT:
    case SORT_TIMESTAMP_THREAD:
        // With messages_ emptied afterwards, next() ends at once and count() falls through to the
        // number of conversations.
        group(kind, messages_);
        messages_.clear();
        break;
    default:
        break;
    }
    reset();
}

// Files messages under their keys, then orders each conversation and the conversations among
// themselves. By contact, a message addressed to the user goes under its sender only; any other
// with three different known recipients is shared by three conversations.
void MessageManager::Iterator::group(int kind, const std::vector<MessagePtr>& selected)
{
    std::map<TQInt64, Thread> byKey;
    auto add = [&byKey](const TQInt64& key, const MessagePtr& message) {
        // Key 0 cannot name a conversation: nextThreadId() returns it as the end mark and
        // nextInThread() reads it as no particular key.
        if (key == 0)
            return;
        Thread& thread = byKey[key];
        thread.key = key;
        thread.messages.push_back(message);
    };
    for (const MessagePtr& message : selected) {
        if (kind == SORT_TIMESTAMP_THREAD)
            add(message->ThreadId, message);
        else if (message->isAddressedToMe())
            add(message->sender(), message);
        else
            for (const TQInt64& recipient : message->recipients())
                add(recipient, message);
    }
    for (std::map<TQInt64, Thread>::value_type& entry : byKey) {
        Thread& thread = entry.second;
        std::sort(thread.messages.begin(), thread.messages.end(), newerFirst);
        // front() and back() need a message, and add() creates an entry only together with its
        // first one. sortTime starts as the oldest time and becomes that of the newest message
        // addressed to the user, if there is one: sent at 50, received at 40 and 30 gives
        // newestTime 50 and sortTime 40.
        thread.newestTime = thread.messages.front()->Timestamp;
        thread.sortTime = thread.messages.back()->Timestamp;
        for (const MessagePtr& message : thread.messages) {
            if (message->isAddressedToMe()) {
                thread.sortTime = message->Timestamp;
                break;
            }
        }
        threads_.push_back(thread);
    }
    // Conversations with a sortTime come first, latest on top; those with sortTime 0 follow by
    // newestTime. Sort times 40, 0, 70 end up as 70, 40, 0. Ties keep the ascending key order of
    // the map, because the sort is stable.
    std::stable_sort(threads_.begin(), threads_.end(), [](const Thread& a, const Thread& b) {
        if (a.sortTime != 0)
            return b.sortTime == 0 || a.sortTime > b.sortTime;
        return b.sortTime == 0 && a.newestTime > b.newestTime;
    });
}

Message* MessageManager::Iterator::next()
{
    return messageCursor_ < messages_.size() ? messages_[messageCursor_++].get() : nullptr;
}

TQInt64 MessageManager::Iterator::nextThreadId()
{
    return threadCursor_ < threads_.size() ? threads_[threadCursor_++].key : TQInt64();
}

Message* MessageManager::Iterator::nextInThread(const TQInt64& key)
{
    if (threadCursor_ >= threads_.size())
        return nullptr;
    if (key != 0 && threads_[threadCursor_].key != key) {
        threadCursor_ = 0;
        while (threadCursor_ < threads_.size() && threads_[threadCursor_].key != key)
            ++threadCursor_;
        if (threadCursor_ >= threads_.size())
            return nullptr;
    }
    // With key 0 this runs on into the next conversation, so after a reset conversations of two
    // and one messages give three messages, then null. It loops because a following conversation
    // may already have been read to its end.
    for (;;) {
        Thread& thread = threads_[threadCursor_];
        if (thread.cursor < thread.messages.size())
            return thread.messages[thread.cursor++].get();
        ++threadCursor_;
        if (key != 0 || threadCursor_ >= threads_.size())
            return nullptr;
    }
}

void MessageManager::Iterator::reset()
{
    // Each conversation keeps its own read position; without this, one already read would look
    // finished on the next walk.
    for (Thread& thread : threads_)
        thread.cursor = 0;
    threadCursor_ = 0;
    messageCursor_ = 0;
}

unsigned MessageManager::Iterator::count() const
{
    return messages_.empty() ? static_cast<unsigned>(threads_.size()) : static_cast<unsigned>(messages_.size());
}

void MessageManager::refreshReferences()
{
    for (const ObjectMap::value_type& entry : objects())
        entry.second->resolveReferences();
}

unsigned MessageManager::unreadCount()
{
    if (!LoginManager::getInstance()->isLoggedIn())
        return 0;
    refreshReferences();
    // The set counts a thread once: three unread messages in thread 7 and one in thread 9 make 2.
    std::set<TQInt64> threads;
    for (const ObjectMap::value_type& entry : objects()) {
        const Message& message = *entry.second;
        if (message.sender() != 0 && message.Status == kUnread && message.isAddressedToMe())
            threads.insert(message.ThreadId);
    }
    return static_cast<unsigned>(threads.size());
}

void MessageManager::onNotifications(const Notifications& notifications)
{
    Notifications added;
    for (const Notification& notification : notifications) {
        if (notification.action != kAdd)
            continue;
        const MessagePtr message = get(notification.id);
        if (message && message->Status == kUnread)
            added.push_back(notification);
    }
    // Additions that arrive before the manager is loaded are dropped here, not kept for a later
    // signal.
    if (isLoaded() && !added.empty())
        unreadMessagesAdded.emit(added);
}

bool MessageManager::sendMessages(std::vector<SendMessageW>& messages, const TQServerRequest::Completion& done)
{
    // resolveRecipients() works on a copy, which keeps the caller's messages unchanged. Messages
    // it rejects are left out; when none remains, nothing is posted and `done` is not passed on.
    std::vector<SendMessageW> resolved;
    for (const SendMessageW& message : messages) {
        SendMessageW copy(message);
        if (copy.resolveRecipients())
            resolved.push_back(copy);
    }
    return !resolved.empty() && TQServerApi::getInstance()->sendMessages(resolved, done);
}

void MessageManager::setStatus(const std::vector<TQInt64>& localIds, const std::wstring& status)
{
    std::vector<TQInt64> ids;
    for (const TQInt64& localId : localIds) {
        const MessagePtr message = get(localId);
        if (message && message->Status != status)
            ids.push_back(message->Id);
    }
    if (!ids.empty())
        TQServerApi::getInstance()->flagMessages(ids, status);
}

void MessageManager::deleteMessages(const std::vector<TQInt64>& localIds)
{
    const std::vector<TQInt64> ids = serverIdsOf(localIds);
    if (!ids.empty())
        TQServerApi::getInstance()->deleteObjects(L"Messages", ids);
}

} // namespace tesvara
