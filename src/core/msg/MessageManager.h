#pragma once

#include "core/msg/dsobject/DsObjectManagerT.h"
#include "core/msg/message/Message.h"
#include "core/msg/net/TQServerRequest.h"
#include "core/utils/sigslot.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace tesvara {

class SendMessageW;

// The messages of the signed-in user, with what the mail views show of
// them: ordered lists, conversations, the unread badge and the announcement
// of newly arrived unread messages, and the requests that send messages and
// change them at the service.
class MessageManager : public DsObjectSingletonManagerT<Message, MessageManager> {
public:
    // A snapshot of the messages of one kind, in its order; it keeps them
    // alive and does not follow later changes. Empty while nobody is logged
    // in. Messages whose sender is not a known contact are in no kind.
    class Iterator {
    public:
        enum Kind {
            // All messages, ascending local id; the key is ignored.
            SORT_ID = 0,
            // Messages addressed to the user, newest first.
            SORT_TIMESTAMP = 1,
            // Messages that involve the contact (key), newest first.
            SORT_CONTACT = 2,
            // The same, oldest first.
            SORT_CONTACT_ASCENDING = 3,
            // Messages of the thread (key), newest first.
            SORT_THREAD = 4,
            // The same, oldest first.
            SORT_THREAD_ASCENDING = 5,
            // Conversations with the other party, most recent first.
            SORT_TIMESTAMP_CONTACT = 6,
            // Conversations by thread id, most recent first.
            SORT_TIMESTAMP_THREAD = 7,
        };

        // Kinds 2 to 5 with key 0 stay empty. Any other kind takes every
        // message and does not sort.
        Iterator(int kind, const TQInt64& key);

        // The message at the cursor, which then advances; null at the end.
        Message* next();
        // The key of the conversation at the thread cursor, which then
        // advances; 0 at the end.
        TQInt64 nextThreadId();
        // The next message of the conversation with the key (key 0: of the
        // current conversation, then of the following ones); null when it
        // is done.
        Message* nextInThread(const TQInt64& key);
        // Every cursor back to its start.
        void reset();
        // The number of messages, or of conversations when there are none.
        unsigned count() const;

    private:
        // One conversation: its key (thread id, or the other party's local
        // id), the time it sorts by, its newest time, and its messages newest
        // first.
        struct Thread {
            TQInt64 key;
            TQInt64 sortTime;
            TQInt64 newestTime;
            std::vector<boost::shared_ptr<Message>> messages;
            size_t cursor = 0;
        };

        void group(int kind, const std::vector<boost::shared_ptr<Message>>& selected);

        std::vector<boost::shared_ptr<Message>> messages_;
        size_t messageCursor_ = 0;
        std::vector<Thread> threads_;
        size_t threadCursor_ = 0;
    };

    typedef std::vector<DsObjectManager::Notification> Notifications;

    // The "Add" notifications of unread messages, once the manager is loaded.
    static sigslot::signal1<const Notifications&> unreadMessagesAdded;

    // Resolves the references of every held message anew.
    void refreshReferences();
    // The number of conversations with unread messages addressed to the
    // user; 0 while nobody is logged in.
    unsigned unreadCount();

    // Sends copies of the messages that have someone to send to, as one
    // request; the caller's objects stay as they are. True when that
    // request was posted; `done` then hears how it ended.
    bool sendMessages(std::vector<SendMessageW>& messages,
                      const TQServerRequest::Completion& done = TQServerRequest::Completion());
    // Asks the service to set the status of the held messages whose status
    // differs; they change when the service sends them back.
    void setStatus(const std::vector<TQInt64>& localIds, const std::wstring& status);
    // Asks the service to delete the held messages it knows.
    void deleteMessages(const std::vector<TQInt64>& localIds);

private:
    friend class DsObjectSingletonManagerT<Message, MessageManager>;
    MessageManager();

    void onNotifications(const Notifications& notifications);
};

} // namespace tesvara
