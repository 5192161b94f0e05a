#pragma once

#include "core/msg/contact/ContactRoute.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/MessageBaseT.h"
#include "core/msg/net/TQServerRequest.h"

#include <string>
#include <vector>

namespace tesvara {

// A message the user sends. Recipients are known contacts (RecipientId) or
// e-mail addresses as entered; attachments are held ones (AttachmentId) or
// new ones sent in full. Before resolveRecipients the ids are local ids.
class SendMessageW : public MessageBaseT<SendMessageW> {
public:
    SendMessageW() {}
    SendMessageW(const std::wstring& body, const TQInt64& threadId, const std::vector<TQInt64>& recipientId,
                 const std::vector<TQInt64>& attachmentId, const std::vector<GenericRoute>& route,
                 const std::vector<EmailRoute>& emailRoutes,
                 const std::vector<tesvara::Attachment>& attachment);

    // The keys of every message, then "Route" and one nested "Attachment"
    // block per attachment.
    void marshall(Archive& archive) override;

    void addRoute(const EmailRoute& route);
    template <class Iterator>
    void addAttachments(Iterator first, Iterator last)
    {
        Attachment.insert(Attachment.end(), first, last);
    }

    // Turns the e-mail routes into known contacts or "Email:" routes, and
    // local ids into the service's ids, dropping what has none; held
    // attachments go by id, the others stay to be sent in full. True when
    // there is someone to send to; false, changing nothing, when any e-mail
    // route holds no address.
    bool resolveRecipients();
    // Hands a copy of this message to the message manager to send; true
    // when the request went out, and then `done` hears, on the program's
    // thread, whether the service took it.
    bool send(const TQServerRequest::Completion& done = TQServerRequest::Completion());

    const std::vector<EmailRoute>& emailRoutes() const { return emailRoutes_; }

    // Recipients that are not known contacts, as "Email:" routes.
    std::vector<GenericRoute> Route;
    // Attachments the service does not know yet.
    std::vector<tesvara::Attachment> Attachment;

private:
    std::vector<EmailRoute> emailRoutes_;
};

extern template class DsObjectT<SendMessageW, MessageManager>;
extern template class MessageBaseT<SendMessageW>;

} // namespace tesvara
