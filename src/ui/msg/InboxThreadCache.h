#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/msg/dsobject/TQInt.h"
#include "core/utils/sigslot.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// What the mail views show of one conversation thread: its participants,
// whether it holds unread mail to the user, a preview text and up to two
// preview attachments. One cache per thread id is shared by every view that
// holds it, and lives as long as one does. Built lazily; change
// notifications and the log-out invalidate it. Program's thread only.
class InboxThreadCache {
public:
    struct Participant {
        // A contact's local id.
        TQInt64 contactId;
        bool unread;
        // Empty when no contact has the id.
        std::wstring name;
    };

    ~InboxThreadCache();
    InboxThreadCache(const InboxThreadCache&) = delete;
    InboxThreadCache& operator=(const InboxThreadCache&) = delete;

    // The live cache of the thread or a new, unbuilt one; rebuilt first when
    // build is set and it is not built.
    static boost::shared_ptr<InboxThreadCache> getOrCreate(const TQInt64& threadId, bool build);

    // Derives every field from the thread's messages; emits nothing.
    void rebuild();
    // Empties a built cache and emits changed; an unbuilt one stays silent.
    void invalidate();

    // Invalidates the caches of the threads of the notified messages.
    static void handleNotifications(const std::vector<DsObjectManager::Notification>& notifications);
    // Invalidates every live cache.
    static void refreshAll();

    // Emitted by invalidate.
    sigslot::signal1<InboxThreadCache*> changed;

    const TQInt64& threadId() const { return threadId_; }
    // The time stamp of the newest message addressed to the user, else of
    // the oldest message.
    const TQInt64& time() const { return time_; }
    const std::vector<Participant>& participants() const { return participants_; }
    // Attachment local ids, oldest first.
    const std::vector<TQInt64>& previewAttachmentIds() const { return previewAttachmentIds_; }
    const std::wstring& previewText() const { return previewText_; }
    // An unread message of the thread is addressed to the user.
    bool unread() const { return unread_; }
    bool built() const { return built_; }

private:
    explicit InboxThreadCache(const TQInt64& threadId);

    void addParticipant(const TQInt64& contactId, bool unread);

    TQInt64 threadId_;
    TQInt64 time_;
    std::vector<Participant> participants_;
    std::vector<TQInt64> previewAttachmentIds_;
    std::wstring previewText_;
    bool unread_ = false;
    bool built_ = false;
};

} // namespace tesvara
