#pragma once

#include "core/msg/message/MessageBaseT.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class Attachment;

// A received or stored mail message. It names its sender, recipients and
// attachments by the service's ids and resolves them into the local ids of
// the objects the managers hold.
class Message : public MessageBaseT<Message> {
public:
    // Status "Unread"; everything else empty or 0.
    Message();
    // The resolved sender, recipients and attachments are given as local
    // ids; the service ids start empty.
    Message(const std::wstring& body, const TQInt64& threadId, const std::wstring& status,
            const TQInt64& timestamp, const TQInt64& sender, const std::vector<TQInt64>& recipients,
            const std::vector<TQInt64>& attachments);

    // The keys of every message, then "Status", "Timestamp" and "SenderId".
    void marshall(Archive& archive) override;
    // A time stamp, a sender and the rule of every message.
    std::vector<const char*> invalidFields() const override;
    // resolveReferences.
    void afterLoad() override;

    // Fills in the local ids of the sender, recipients and attachments that
    // the managers know by now; a later run finishes what this one could not.
    void resolveReferences();
    // The display name of the sender's contact; empty while it is not known.
    std::wstring senderName() const;
    // The user's own contact is among the recipients.
    bool isAddressedToMe() const;
    // The contact sent or received the message; the user's own contact only
    // when it sent the message to itself.
    bool involvesContact(const TQInt64& contactId) const;
    // The held attachments, in order; ids not held are skipped.
    std::vector<boost::shared_ptr<Attachment>> attachments() const;

    // Local ids, 0 or empty until resolved.
    const TQInt64& sender() const { return sender_; }
    const std::vector<TQInt64>& recipients() const { return recipients_; }
    const std::vector<TQInt64>& resolvedAttachments() const { return attachments_; }

    // "Unread" or "Read".
    std::wstring Status;
    // Seconds since 1970-01-01 UTC.
    TQInt64 Timestamp;
    // The sender's contact, by service id.
    TQInt64 SenderId;

private:
    TQInt64 sender_;
    std::vector<TQInt64> recipients_;
    std::vector<TQInt64> attachments_;
};

extern template class DsObjectT<Message, MessageManager>;
extern template class MessageBaseT<Message>;

} // namespace tesvara
