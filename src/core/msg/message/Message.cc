/*
 * Reads, writes and checks mail messages and links them to the contacts and attachments held
 * locally. The archive carries service ids; the local ids in sender_, recipients_ and attachments_
 * are not archived but derived by resolveReferences, which afterLoad calls. The queries about
 * sender, recipients and attachments read the local ids, so they answer for what has been resolved
 * so far.
 */
#include "core/msg/message/Message.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/AttachmentManager.h"

#include <algorithm>

namespace tesvara {

// The header declares these instantiations extern, so they have to be provided here or the program
// does not link.
template class DsObjectT<Message, MessageManager>;
template class MessageBaseT<Message>;

namespace {

bool holds(const std::vector<TQInt64>& ids, const TQInt64& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

Message::Message() : Status(L"Unread") {}

Message::Message(const std::wstring& body, const TQInt64& threadId, const std::wstring& status,
                 const TQInt64& timestamp, const TQInt64& sender, const std::vector<TQInt64>& recipients,
                 const std::vector<TQInt64>& attachments)
    : MessageBaseT<Message>(body, threadId),
      Status(status),
      Timestamp(timestamp),
      sender_(sender),
      recipients_(recipients),
      attachments_(attachments)
{
}

void Message::marshall(Archive& archive)
{
    // Goes first, as the base sets the type name and handles the header and shared keys ahead of
    // the three below.
    MessageBaseT<Message>::marshall(archive);
    if (archive.isStoring()) {
        archive.putText(L"Status", Status);
        archive.putId(L"Timestamp", Timestamp);
        archive.putId(L"SenderId", SenderId);
    } else {
        archive.getText(L"Status", Status);
        archive.getId(L"Timestamp", Timestamp);
        archive.getId(L"SenderId", SenderId);
    }
}

std::vector<const char*> Message::invalidFields() const
{
    std::vector<const char*> fields;
    if (Timestamp == 0)
        fields.push_back("Timestamp");
    if (SenderId == 0)
        fields.push_back("SenderId");
    const std::vector<const char*> base = MessageBaseT<Message>::invalidFields();
    fields.insert(fields.end(), base.begin(), base.end());
    return fields;
}

void Message::afterLoad()
{
    resolveReferences();
}

void Message::resolveReferences()
{
    const ContactManager* contacts = ContactManager::getInstance();
    // A sender that is already resolved, or was given to the constructor, is left as it is.
    if (sender_ == 0 && SenderId != 0)
        sender_ = contacts->localIdOf(SenderId);

    // Runs again while some recipient is unresolved: with 3 service ids and 2 known contacts, 2 <
    // 3 holds and the next run tries all three anew. The list is rebuilt from the start and then
    // replaced, so repeated runs add no duplicates.
    if (!RecipientId.empty() && recipients_.size() < RecipientId.size()) {
        std::vector<TQInt64> resolved;
        for (const TQInt64& id : RecipientId) {
            const TQInt64 local = contacts->localIdOf(id);
            if (local != 0)
                resolved.push_back(local);
        }
        recipients_ = resolved;
    }

    if (attachments_.empty() && !AttachmentId.empty()) {
        const AttachmentManager* held = AttachmentManager::getInstance();
        for (const TQInt64& id : AttachmentId) {
            const TQInt64 local = held->localIdOf(id);
            if (local != 0)
                attachments_.push_back(local);
        }
    }
}

std::wstring Message::senderName() const
{
    if (sender_ == 0)
        return std::wstring();
    const boost::shared_ptr<Contact> contact = ContactManager::getInstance()->get(sender_);
    return contact ? contact->displayName() : std::wstring();
}

bool Message::isAddressedToMe() const
{
    return !recipients_.empty() && holds(recipients_, TQInt64(LoginManager::getInstance()->myContactId()));
}

bool Message::involvesContact(const TQInt64& contactId) const
{
    const bool received = holds(recipients_, contactId);
    const bool sent = sender_ == contactId;
    // The user's own contact needs both sides, or all mail the user sent or received would match.
    // If the user is 7, a message from 7 to 9 involves 9 but not 7; one from 7 to 7 and 9 involves
    // both.
    if (contactId == TQInt64(LoginManager::getInstance()->myContactId()))
        return received && sent;
    return received || sent;
}

std::vector<boost::shared_ptr<Attachment>> Message::attachments() const
{
    std::vector<boost::shared_ptr<Attachment>> result;
    const AttachmentManager* held = AttachmentManager::getInstance();
    for (const TQInt64& id : attachments_)
        if (const boost::shared_ptr<Attachment> attachment = held->get(id))
            result.push_back(attachment);
    return result;
}

} // namespace tesvara
