// test-labels: msg-store threads
#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/msg/message/SendMessageW.h"
#include "support/LogLines.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <thread>

using namespace tesvara;

namespace {

// A note pairs a local id with the name of an action; a batch is the list of notes announced
// together.
typedef DsObjectManager::Notification Note;
typedef DsObjectManager::Notifications Notes;

// Revision is 1 because a contact with revision 0 is invalid and would be answered with an "Error"
// note. The local id comes from the process counter.
boost::shared_ptr<Contact> contact(uint64_t serverId, const std::wstring& nickname)
{
    const boost::shared_ptr<Contact> made = boost::make_shared<Contact>();
    made->Id = serverId;
    made->Revision = 1;
    made->Nickname = nickname;
    return made;
}

// Sets the three kind numbers and a thumbnail because a new attachment's starting values count as
// not set and make it invalid.
boost::shared_ptr<Attachment> attachment(uint64_t serverId)
{
    const boost::shared_ptr<Attachment> made = boost::make_shared<Attachment>();
    made->Id = serverId;
    made->Revision = 1;
    made->RoleType = 1;
    made->ContentType = 0;
    made->ContentSource = 30;
    made->ThumbnailUrls.push_back(L"http://example.com/t.jpg");
    return made;
}

// Fills what a message needs to be valid: service id, thread, time stamp, sender and at least one
// recipient.
boost::shared_ptr<Message> message(uint64_t serverId, uint64_t sender, uint64_t recipient)
{
    const boost::shared_ptr<Message> made = boost::make_shared<Message>();
    made->Id = serverId;
    made->Revision = 1;
    made->ThreadId = 77;
    made->Timestamp = 1000;
    made->SenderId = sender;
    made->RecipientId.push_back(recipient);
    return made;
}

// Members are built in the order they are declared, so the manual queue and the reset are in place
// before the managers are looked up. Posted jobs wait in the queue until a test runs them, which
// lets it look at the state between two jobs. The manager pointers are not owned here.
class DsObjectManagerTest : public ::testing::Test {
protected:
    ManualThreadQueue queue;
    test::MessagingReset reset;
    ContactManager* contacts = ContactManager::getInstance();
    MessageManager* messages = MessageManager::getInstance();
    AttachmentManager* attachments = AttachmentManager::getInstance();
};

} // namespace

TEST_F(DsObjectManagerTest, TheFirstBatchIsAnnouncedOnceTheManagerIsLoaded)
{
    test::NotificationLogT<Contact> log;
    // Ann is made first and so has the lower local id, yet the batch below is handed over with Bob
    // in front.
    const boost::shared_ptr<Contact> ann = contact(1, L"Ann");
    const boost::shared_ptr<Contact> bob = contact(2, L"Bob");
    // The workers hand their objects over from their own threads.
    std::thread worker([&] { DsObjectManager::saveObjects({bob, ann}); });
    worker.join();

    // The worker has finished, but its call has only posted a job; the objects are applied when
    // this thread runs the queue.
    ASSERT_EQ(queue.pendingCount(), 1u);
    // Runs the jobs waiting now and not the one they post, so the state between applying the batch
    // and announcing it can be checked.
    queue.runPending();
    EXPECT_TRUE(log.batches().empty()) << "not announced before the manager is loaded";
    EXPECT_FALSE(contacts->isLoaded());
    ASSERT_EQ(queue.pendingCount(), 1u) << "the loaded announcement is a job of its own";
    queue.runPending();
    ASSERT_EQ(log.batches().size(), 1u);
    // The notes are ordered by local id, not by place in the batch, and the single announcement
    // covers both objects.
    const TQInt64 first = std::min(ann->LocalId, bob->LocalId);
    const TQInt64 second = std::max(ann->LocalId, bob->LocalId);
    EXPECT_EQ(log.batches()[0].size(), 2u);
    EXPECT_EQ(log.batches()[0][0].id, first);
    EXPECT_EQ(log.batches()[0][1].id, second);
    EXPECT_EQ(log.batches()[0][0].action, L"Add");
    EXPECT_EQ(log.batches()[0][1].action, L"Add");

    // Loaded: a later batch announces itself, and loading again says nothing.
    log.clear();
    DsObjectManager::saveObjects({contact(3, L"Cy")});
    queue.runUntilIdle();
    ASSERT_EQ(log.batches().size(), 1u);
    // One note for Cy alone: Ann and Bob, announced with the first batch, are not repeated.
    EXPECT_EQ(log.batches()[0].size(), 1u);
    EXPECT_EQ(log.batches()[0][0].action, L"Add");
}

TEST_F(DsObjectManagerTest, MergeRules)
{
    test::LogLines lines;
    Contact held;
    held.Id = 7;
    held.Revision = 1;
    held.Nickname = L"Old";
    const TQInt64 heldId = contacts->handleDsObject(held).id;

    // Each row sends a contact to a manager that already holds service id 7. Objects are matched
    // by that id, so the first row is an update although its local id is new, and its note carries
    // the id already held. The other two rows give a note with id 0.
    struct Case {
        const char* name;
        uint64_t serverId;
        uint64_t revision;
        bool deleted;
        const wchar_t* action;
        bool keepsHeldId;
    } cases[] = {
        {"a new copy of a held object under a fresh local id", 7, 2, false, L"Update", true},
        {"the deletion of an object not held", 99, 1, true, L"Delete", false},
        {"an invalid object (revision 0)", 8, 0, false, L"Error", false},
    };
    for (const Case& c : cases) {
        Contact arriving;
        arriving.Id = c.serverId;
        arriving.Revision = c.revision;
        arriving.Deleted = c.deleted;
        arriving.Nickname = L"New";
        // Guards the point of the first row: with equal local ids, a match would not prove that
        // the service id was used.
        ASSERT_NE(arriving.LocalId, heldId);
        const Note note = contacts->handleDsObject(arriving);
        EXPECT_EQ(note.action, c.action) << c.name;
        EXPECT_EQ(note.id, c.keepsHeldId ? heldId : TQInt64()) << c.name;
    }
    EXPECT_EQ(contacts->get(heldId)->Nickname, L"New");
    // The object keeps its old local id and takes the new content, so ids that others remember
    // stay good and the index needs no second entry.
    EXPECT_EQ(contacts->localIdOf(7), heldId);
    EXPECT_EQ(lines.matching("Invalid object").size(), 1u);

    // A deletion is applied whatever its validity says, and finds the object
    // by its server id.
    Contact gone;
    // Revision is left at 0, which earned the contact in the table above an "Error" note.
    gone.Id = 7;
    gone.Deleted = true;
    EXPECT_EQ(contacts->handleDsObject(gone).id, heldId);
    // The object and its index entry must go together, or the service id would still lead to a
    // local id that holds nothing.
    EXPECT_FALSE(contacts->get(heldId));
    EXPECT_EQ(contacts->localIdOf(7), TQInt64());

    // Without a server id an object is held but never indexed.
    Contact unnamed;
    unnamed.Revision = 1;
    const TQInt64 unnamedId = contacts->handleDsObject(unnamed).id;
    EXPECT_TRUE(contacts->get(unnamedId));
    // 0 stands for no id. Were the contact indexed under it, the next one without a service id
    // would be taken for a new copy of this one.
    EXPECT_EQ(contacts->localIdOf(0), TQInt64());
}

TEST_F(DsObjectManagerTest, AttachmentsAreAppliedBeforeTheMessagesThatNameThem)
{
    const boost::shared_ptr<Message> mail = message(500, 1, 2);
    // These are service ids; applying the message has to turn them into local ids.
    mail->AttachmentId = {700, 701};
    // Messages first in the list: the attachments must still come first.
    DsObjectManager::saveObjects({mail, contact(1, L"Ann"), attachment(700), contact(2, L"Bob"), attachment(701)});
    queue.runUntilIdle();
    const boost::shared_ptr<Message> held = messages->get(messages->localIdOf(500));
    ASSERT_TRUE(held);
    // The result follows the order of AttachmentId and holds local ids. Had the message been
    // applied first, there would have been no local ids to find for 700 and 701.
    EXPECT_EQ(held->resolvedAttachments(),
              (std::vector<TQInt64>{attachments->localIdOf(700), attachments->localIdOf(701)}));
    EXPECT_EQ(held->attachments().size(), 2u);
    EXPECT_TRUE(contacts->isLoaded());
    EXPECT_TRUE(messages->isLoaded());
    EXPECT_TRUE(attachments->isLoaded());
}

TEST_F(DsObjectManagerTest, LoggingOutEmptiesEveryManagerWithOneAnnouncementEach)
{
    DsObjectManager::saveObjects({contact(1, L"Ann"), message(500, 1, 1), attachment(700)});
    queue.runUntilIdle();
    // Leaves contacts unloaded while the other two managers stay loaded, so both states meet the
    // log-out.
    contacts->load(false); // loaded or not, the log-out is announced
    // The logs start after the batch has been announced, so they hold nothing but what the login
    // states cause.
    test::NotificationLogT<Contact> contactLog;
    test::NotificationLogT<Message> messageLog;
    test::NotificationLogT<Attachment> attachmentLog;

    LoginManager* login = LoginManager::getInstance();
    login->setState(LoginManager::kLoginFailed);
    EXPECT_TRUE(contactLog.batches().empty()) << "other states change nothing";
    login->setState(LoginManager::kNotLoggedIn);

    // Each manager sends a single note with id 0 for its whole content and not one deletion per
    // object.
    for (const std::vector<Notes>* batches : {&contactLog.batches(), &messageLog.batches(), &attachmentLog.batches()}) {
        ASSERT_EQ(batches->size(), 1u);
        ASSERT_EQ((*batches)[0].size(), 1u);
        EXPECT_EQ((*batches)[0][0].id, TQInt64());
        EXPECT_EQ((*batches)[0][0].action, L"LoggedOut");
    }
    EXPECT_EQ(contacts->localIdOf(1), TQInt64());
    EXPECT_EQ(messages->localIdOf(500), TQInt64());
    EXPECT_EQ(attachments->localIdOf(700), TQInt64());
}

TEST_F(DsObjectManagerTest, AnEmptyBatchAnnouncesAndPostsNothing)
{
    test::NotificationLogT<Contact> log;
    DsObjectManager::saveObjects({});
    // Even an empty list posts its job. Running it neither marks the manager as loaded nor posts
    // the loaded announcement that a first real batch causes.
    ASSERT_EQ(queue.pendingCount(), 1u);
    queue.runPending();
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_TRUE(log.batches().empty());
    EXPECT_FALSE(contacts->isLoaded());
}

TEST_F(DsObjectManagerTest, AnObjectOfAnotherTypeIsSkippedAndLogged)
{
    test::LogLines lines;
    // With the manager loaded beforehand, the batch is announced within the call itself; the queue
    // is never run here.
    messages->load(true);
    test::NotificationLogT<Message> log;
    // Both are "Message" on the wire; only a received Message may be held.
    const boost::shared_ptr<SendMessageW> outgoing = boost::make_shared<SendMessageW>();
    outgoing->Id = 900;
    outgoing->ThreadId = 1;
    outgoing->RecipientId.push_back(1);
    DsObjectManager::Objects batch{outgoing, message(501, 1, 1), contact(3, L"Cy")};
    messages->handleDsObjects(batch);

    ASSERT_EQ(log.batches().size(), 1u);
    // The two objects of the wrong type leave no note, not even an "Error"; the log is their only
    // trace.
    ASSERT_EQ(log.batches()[0].size(), 1u);
    EXPECT_EQ(log.batches()[0][0].id, messages->localIdOf(501));
    EXPECT_EQ(messages->localIdOf(900), TQInt64());
    EXPECT_EQ(lines.matching("skipped an object of type Message").size(), 1u);
    EXPECT_EQ(lines.matching("skipped an object of type Contact").size(), 1u);
}

TEST_F(DsObjectManagerTest, NotificationTextForm)
{
    EXPECT_EQ((Note{TQInt64(10001), L"Update"}).text(), "Notification: id=10001, action=Update");
}
