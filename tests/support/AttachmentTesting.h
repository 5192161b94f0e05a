#pragma once

// Messaging objects as the service sends them, for tests of the attachment
// feed (benchmarks use them too):
//   test::sentContact(1002, L"Ann");
//   test::sentAttachment(31);              // titled "a31", a Flickr photo
//   test::sentMessage(50, 7, 100, 1002, 1000, {TQInt64(31)});

#include "core/msg/MessageManager.h"
#include "core/msg/contact/Contact.h"
#include "core/msg/message/Attachment.h"
#include "feeds/ContentSource.h"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace tesvara::test {

inline boost::shared_ptr<Contact> sentContact(uint64_t id, const std::wstring& nickname)
{
    const boost::shared_ptr<Contact> made = boost::make_shared<Contact>();
    made->Id = id;
    made->Revision = 1;
    made->Nickname = nickname;
    return made;
}

// Titled "a<id>", content id "content-<id>", one thumbnail; without a detail
// page it has a full-size URL of its own.
inline boost::shared_ptr<Attachment> sentAttachment(uint64_t id, int source = ContentSourceFlickr,
                                                    const std::wstring& detailPage = L"")
{
    const std::wstring name = std::to_wstring(id);
    const boost::shared_ptr<Attachment> made = boost::make_shared<Attachment>();
    made->Id = id;
    made->Revision = 1;
    made->Title = L"a" + name;
    made->ContentId = L"content-" + name;
    made->RoleType = 1;
    made->ContentType = 1;
    made->ContentSource = source;
    made->ThumbnailUrls = {L"http://img.example.test/" + name + L".jpg"};
    made->HiResMeta = detailPage;
    if (detailPage.empty())
        made->HiResContentUrls = {L"http://img.example.test/" + name + L"-large.jpg"};
    return made;
}

// Unread; attachments by service id.
inline boost::shared_ptr<Message> sentMessage(uint64_t id, uint64_t thread, uint64_t time, uint64_t sender,
                                              uint64_t recipient, const std::vector<TQInt64>& attachments)
{
    const boost::shared_ptr<Message> made = boost::make_shared<Message>();
    made->Id = id;
    made->Revision = 1;
    made->ThreadId = thread;
    made->Timestamp = time;
    made->SenderId = sender;
    made->RecipientId = {TQInt64(recipient)};
    made->Status = L"Unread";
    made->AttachmentId = attachments;
    return made;
}

} // namespace tesvara::test
