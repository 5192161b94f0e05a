// test-labels: msg-objects
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/msg/message/Message.h"
#include "core/msg/message/SendMessageW.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// Puts a contact with this service id into the contact manager; its local id.
TQInt64 holdContact(uint64_t serverId, const std::wstring& nickname, const std::wstring& email = L"")
{
    // The manager is a singleton and the tests do not clear it, so each test uses service ids of
    // its own: the 500s for one, the 600s for the other.
    Contact contact;
    contact.Id = serverId;
    contact.Revision = 1;
    contact.Nickname = nickname;
    if (!email.empty())
        contact.addEmailRoute(EmailRoute(email));
    return ContactManager::getInstance()->handleDsObject(contact).id;
}

// Puts an attachment with this service id into the attachment manager and returns its local id,
// the one that resolved references are expressed in.
TQInt64 holdAttachment(uint64_t serverId)
{
    Attachment attachment;
    attachment.Id = serverId;
    attachment.Revision = 1;
    attachment.RoleType = 1;
    attachment.ContentType = 0;
    attachment.ContentSource = 30;
    attachment.ThumbnailUrls.push_back(L"http://example.com/t.jpg");
    return AttachmentManager::getInstance()->handleDsObject(attachment).id;
}

} // namespace

TEST(Message, ReferencesResolveAsTheirObjectsArrive)
{
    // The message names its sender, recipients and attachments by service id. With none of them
    // held yet, afterLoad() resolves nothing and the accessors return empty results.
    Message message;
    message.SenderId = 500;
    message.RecipientId = {501, 502, 0, 503};
    message.AttachmentId = {700, 701};
    message.afterLoad();
    EXPECT_EQ(message.sender(), TQInt64());
    EXPECT_EQ(message.senderName(), L"");
    EXPECT_TRUE(message.recipients().empty());
    EXPECT_TRUE(message.attachments().empty());

    // Contact 502 and attachment 700 are held back, to show that the ones that are missing do not
    // stop the others from resolving.
    const TQInt64 sender = holdContact(500, L"Ann");
    const TQInt64 first = holdContact(501, L"Bob");
    const TQInt64 third = holdContact(503, L"Cy");
    const TQInt64 attachment = holdAttachment(701);
    message.resolveReferences();
    EXPECT_EQ(message.sender(), sender);
    EXPECT_EQ(message.senderName(), L"Ann");
    // The order follows RecipientId, and both the 0 and the unknown 502 are skipped: {501, 502, 0,
    // 503} gives the local ids of 501 and 503.
    EXPECT_EQ(message.recipients(), (std::vector<TQInt64>{first, third}));
    EXPECT_EQ(message.resolvedAttachments(), (std::vector<TQInt64>{attachment}));
    ASSERT_EQ(message.attachments().size(), 1u);
    EXPECT_EQ(message.attachments()[0]->Id, TQInt64(701));

    // The two kinds now part ways. Recipients are worked out afresh, so 502 takes its place
    // between the others; the attachment list already has an entry, so 700 is not added to it.
    const TQInt64 second = holdContact(502, L"Dee");
    holdAttachment(700);
    message.resolveReferences();
    EXPECT_EQ(message.recipients(), (std::vector<TQInt64>{first, second, third})) << "recomputed";
    EXPECT_EQ(message.resolvedAttachments(), (std::vector<TQInt64>{attachment})) << "kept once filled";

    EXPECT_TRUE(message.involvesContact(sender));
    EXPECT_TRUE(message.involvesContact(second));
    EXPECT_FALSE(message.involvesContact(holdContact(504, L"Eve")));
    EXPECT_FALSE(message.isAddressedToMe()) << "nobody is signed in";

    const Message copy(message);
    EXPECT_EQ(copy.recipients(), message.recipients()) << "a copy keeps the resolved ids";
}

TEST(SendMessageW, ResolvesRecipientsAndAttachments)
{
    const TQInt64 known = holdContact(600, L"Fay", L"fay@example.com");
    // This contact has a local id but no service id, so there is nothing to name it by in a
    // request.
    const TQInt64 noServerId = holdContact(0, L"Gus");
    const TQInt64 heldAttachment = holdAttachment(800);

    // Only the local id is filled in, which is enough to find the held attachment and send its
    // service id 800. The one with a title alone is not held and stays in the message whole.
    Attachment held;
    held.LocalId = heldAttachment;
    Attachment fresh;
    fresh.Title = L"new";
    SendMessageW message(L"hello", 42, {noServerId, 999999}, {}, {}, {}, {held, fresh});
    // The address differs from Fay's only in letter case and still finds her, so she becomes
    // recipient 600. Nobody holds the second address, so it moves to Route with the prefix
    // "Email:".
    message.addRoute(EmailRoute(L"Fay@Example.com"));
    message.addRoute(EmailRoute(L"zed@example.com"));

    EXPECT_TRUE(message.resolveRecipients());
    EXPECT_EQ(message.RecipientId, (std::vector<TQInt64>{600})) << "unknown and id-less contacts dropped";
    ASSERT_EQ(message.Route.size(), 1u);
    EXPECT_EQ(message.Route[0].address(), L"Email:zed@example.com");
    EXPECT_TRUE(message.emailRoutes().empty());
    EXPECT_EQ(message.AttachmentId, (std::vector<TQInt64>{800}));
    ASSERT_EQ(message.Attachment.size(), 1u);
    EXPECT_EQ(message.Attachment[0].Title, L"new") << "sent in full";
    EXPECT_NE(known, TQInt64());

    SendMessageW nobody(L"hello", 42, {}, {}, {}, {}, {});
    EXPECT_FALSE(nobody.resolveRecipients());
    // A service id in place of a local id names nobody.
    SendMessageW serverIds(L"hello", 42, {600}, {}, {}, {}, {});
    EXPECT_FALSE(serverIds.resolveRecipients());
}
