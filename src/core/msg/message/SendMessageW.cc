/*
 * Collects an outgoing message and hands it to the message manager. The constructor, addRoute and
 * addAttachments gather local ids, typed addresses and attachments; resolveRecipients rewrites
 * them in place into service ids and routes, and marshall writes the fields as they then stand.
 * Resolve once, after collecting: the ids are taken as local ones, so a second run would look up
 * service ids as if they were local.
 */
#include "core/msg/message/SendMessageW.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/AttachmentManager.h"

namespace tesvara {

template class DsObjectT<SendMessageW, MessageManager>;
template class MessageBaseT<SendMessageW>;

namespace {

// Local ids to the service ids of the objects held under them; ids with no
// held object or no service id yet are dropped.
template <class Manager>
void toServerIds(const Manager* manager, std::vector<TQInt64>& ids)
{
    // The order of the ids is kept. If 4, 5 and 6 come in and 5 has no service id, the service ids
    // of 4 and 6 remain.
    std::vector<TQInt64> serverIds;
    for (const TQInt64& id : ids) {
        const TQInt64 serverId = manager->serverIdOf(id);
        if (serverId != 0)
            serverIds.push_back(serverId);
    }
    ids.swap(serverIds);
}

} // namespace

// The class is written as tesvara::Attachment because the member named Attachment hides it in this
// scope.
SendMessageW::SendMessageW(const std::wstring& body, const TQInt64& threadId,
                           const std::vector<TQInt64>& recipientId, const std::vector<TQInt64>& attachmentId,
                           const std::vector<GenericRoute>& route, const std::vector<EmailRoute>& emailRoutes,
                           const std::vector<tesvara::Attachment>& attachment)
    : MessageBaseT<SendMessageW>(body, threadId), Route(route), Attachment(attachment), emailRoutes_(emailRoutes)
{
    // These members belong to the base class, so the initializer list cannot name them.
    RecipientId = recipientId;
    AttachmentId = attachmentId;
}

void SendMessageW::marshall(Archive& archive)
{
    MessageBaseT<SendMessageW>::marshall(archive);
    if (archive.isStoring()) {
        archive.putRouteList(L"Route", Route);
        archive.putObjectList(L"Attachment", Attachment);
    } else {
        archive.getRouteList(L"Route", Route);
        archive.getAttachmentList(L"Attachment", Attachment);
    }
}

void SendMessageW::addRoute(const EmailRoute& route)
{
    emailRoutes_.push_back(route);
}

bool SendMessageW::resolveRecipients()
{
    const ContactManager* contacts = ContactManager::getInstance();
    // An address that is no e-mail address would go out as a bare "Email:"
    // route that reaches nobody: the whole message stays unsent.
    for (const EmailRoute& route : emailRoutes_)
        if (!route.isValid())
            return false;
    // A second loop, begun after all routes have passed the check, so that a refusal leaves the
    // message unchanged. A contact found here adds its local id, which is why the conversion of
    // RecipientId has to come later.
    for (const EmailRoute& route : emailRoutes_) {
        const GenericRoute generic(GenericRoute::kEmailKind, route.address());
        if (const boost::shared_ptr<Contact> contact = contacts->findByRoute(generic))
            RecipientId.push_back(contact->LocalId);
        else
            Route.push_back(generic);
    }
    emailRoutes_.clear();
    toServerIds(contacts, RecipientId);

    const AttachmentManager* attachments = AttachmentManager::getInstance();
    std::vector<TQInt64> held;
    std::vector<tesvara::Attachment> remaining;
    for (const tesvara::Attachment& attachment : Attachment) {
        if (attachments->get(attachment.LocalId))
            held.push_back(attachment.LocalId);
        else
            remaining.push_back(attachment);
    }
    Attachment.swap(remaining);
    // The held attachments join as local ids and so must be added before the conversion below.
    AttachmentId.insert(AttachmentId.end(), held.begin(), held.end());
    toServerIds(attachments, AttachmentId);

    return !RecipientId.empty() || !Route.empty();
}

bool SendMessageW::send(const TQServerRequest::Completion& done)
{
    // The manager gets a copy, so nothing it does to the list changes this message.
    std::vector<SendMessageW> messages(1, *this);
    return MessageManager::getInstance()->sendMessages(messages, done);
}

} // namespace tesvara
