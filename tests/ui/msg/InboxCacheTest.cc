// test-labels: msg-account-ui
#include "ui/msg/InboxMessageCache.h"
#include "ui/msg/InboxThreadCache.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentManager.h"
#include "support/AttachmentTesting.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// Fills the contact, attachment and message managers with five small threads and checks what the
// inbox caches derive from them. The fixture logs in, then stores contacts, attachments and
// messages in that order, running the queue after the last two batches. Tests fetch a cache with
// getOrCreate and read it, or send a changed object and count the changed signals. Two kinds of id
// are in play: the service's, with which the data is written, and the local ones that contact()
// and attachment() look up.
const uint64_t kMe = 1000, kAnn = 1002, kBob = 1003;

// Counts the changed signals of the caches it listens to.
class ChangeCount : public sigslot::has_slots<> {
public:
    // sigslot drops a connection when either end is destroyed, so the counter and the cache may go
    // in either order. Listening to several caches would add their signals into the one count.
    void listen(InboxThreadCache& cache) { cache.changed.connect(this, &ChangeCount::onChanged); }
    int count = 0;

private:
    void onChanged(InboxThreadCache*) { ++count; }
};

class InboxCacheTest : public ::testing::Test {
protected:
    InboxCacheTest()
    {
        me = test::logIn(kMe);
        ContactManager::getInstance()->load(true);
        DsObjectManager::Objects people{test::sentContact(kAnn, L"Ann"), test::sentContact(kBob, L"Bob")};
        ContactManager::getInstance()->handleDsObjects(people);
        DsObjectManager::Objects attachments;
        for (uint64_t id : {31, 32, 33, 34})
            attachments.push_back(test::sentAttachment(id));
        receive(attachments);

        // 1: read mail from Ann. 2: an unread message the user sent. 3: three
        // unread messages with one attachment each, and a read one after
        // them. 4: bodies all empty. 5: Ann writes to the user and Bob, the
        // user answers both, Bob answers Ann only.
        receive({
            message(1, 1, 100, kAnn, {kMe}, L"Read", L"hello"),
            message(2, 1, 110, kAnn, {kMe}, L"Read", L"again"),
            message(3, 2, 100, kMe, {kAnn}, L"Unread", L"mine"),
            message(4, 3, 100, kAnn, {kMe}, L"Unread", L"first", {31}),
            message(5, 3, 110, kAnn, {kMe}, L"Unread", L"", {32}),
            message(6, 3, 120, kAnn, {kMe}, L"Unread", L"third", {33}),
            message(7, 3, 130, kMe, {kAnn}, L"Read", L"reply", {34}),
            message(8, 4, 100, kAnn, {kMe}, L"Unread", L""),
            message(9, 4, 110, kMe, {kAnn}, L"Read", L""),
            message(10, 5, 100, kAnn, {kMe, kBob}, L"Read", L"to both"),
            message(11, 5, 110, kMe, {kAnn, kBob}, L"Read", L"answer"),
            message(12, 5, 120, kBob, {kAnn}, L"Unread", L"aside"),
        });
    }

    // Calling this again with an id already received gives the changed state of that message,
    // which is how the tests produce updates: the whole message is restated, with one value
    // different.
    static boost::shared_ptr<Message> message(uint64_t id, uint64_t thread, uint64_t time, uint64_t sender,
                                              std::vector<TQInt64> recipients, const std::wstring& status,
                                              const std::wstring& body, std::vector<TQInt64> attachments = {})
    {
        const boost::shared_ptr<Message> made = test::sentMessage(id, thread, time, sender, 0, attachments);
        made->RecipientId = recipients;
        made->Status = status;
        made->Body = body;
        return made;
    }

    // Runs the queue after saving, so that work posted by the change is finished on return and
    // expectations can follow directly.
    void receive(const DsObjectManager::Objects& objects)
    {
        DsObjectManager::saveObjects(objects);
        queue.runUntilIdle();
    }

    static TQInt64 contact(uint64_t id) { return ContactManager::getInstance()->localIdOf(TQInt64(id)); }
    static TQInt64 attachment(uint64_t id) { return AttachmentManager::getInstance()->localIdOf(TQInt64(id)); }

    ManualThreadQueue queue;
    test::MessagingReset reset;
    // The id under which ContactManager finds the user; participants carry this one rather than
    // kMe.
    TQInt64 me;
};

} // namespace

TEST_F(InboxCacheTest, RebuildDerivesTheThread)
{
    struct Case {
        const char* what;
        uint64_t thread;
        // Set by unread mail addressed to the user. Thread 2's unread message was sent by the user
        // and thread 5's goes to Ann alone, so both count as read.
        bool unread;
        // In an unread thread the text comes from the oldest unread message, so thread 3 shows
        // message 4. The others show their newest message, which in thread 5 is Bob's aside,
        // though it does not go to the user.
        std::wstring previewText;
        // The unread messages of thread 3 carry 31, 32 and 33. The two oldest are kept, the newer
        // of them first, giving 32, 31; attachment 34 of the user's reply plays no part.
        std::vector<uint64_t> previewAttachments; // by service id
        // Taken from the newest message to the user: 120 in thread 3 although the reply stands at
        // 130, and 100 in thread 5 although later messages stand at 110 and 120. Thread 2 has no
        // such message and takes the 100 of its single one.
        uint64_t time;
    } cases[] = {
        {"read mail only", 1, false, L"again", {}, 110},
        {"unread mail the user sent", 2, false, L"mine", {}, 100},
        {"three unread with one attachment each", 3, true, L"first", {32, 31}, 120},
        {"empty bodies", 4, true, L"", {}, 100},
        {"one unread not to the user", 5, false, L"aside", {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing true returns the cache already built; with false a new one stays empty until
        // something rebuilds it.
        const boost::shared_ptr<InboxThreadCache> cache = InboxThreadCache::getOrCreate(TQInt64(c.thread), true);
        EXPECT_TRUE(cache->built());
        EXPECT_EQ(c.unread, cache->unread());
        EXPECT_EQ(c.previewText, cache->previewText());
        std::vector<TQInt64> expected;
        for (uint64_t id : c.previewAttachments)
            expected.push_back(attachment(id));
        EXPECT_EQ(expected, cache->previewAttachmentIds());
        EXPECT_EQ(TQInt64(c.time), cache->time());
    }
}

TEST_F(InboxCacheTest, ParticipantsAreContactsByLocalIdOnce)
{
    const boost::shared_ptr<InboxThreadCache> cache = InboxThreadCache::getOrCreate(TQInt64(5), true);
    // Senders newest first, then the reference message's other recipients.
    // The reference, Ann's message to the user, names Bob and the user.
    std::vector<std::pair<TQInt64, std::wstring>> seen;
    std::vector<bool> unread;
    for (const InboxThreadCache::Participant& participant : cache->participants()) {
        seen.push_back({participant.contactId, participant.name});
        unread.push_back(participant.unread);
    }
    // Messages 12, 11 and 10 give Bob, the user and Ann. The reference's recipients, the user and
    // Bob, are listed by then, so the list stays at three.
    const std::vector<std::pair<TQInt64, std::wstring>> expected{
        {contact(kBob), L"Bob"}, {me, ContactManager::getInstance()->get(me)->displayName()}, {contact(kAnn), L"Ann"}};
    EXPECT_EQ(expected, seen);
    // Bob is marked for his unread message 12 even though the thread as a whole is not unread for
    // the user.
    EXPECT_EQ((std::vector<bool>{true, false, false}), unread);
    // Shows that the two kinds of id differ for Ann; if they were equal, the comparison above
    // could not tell a local id from a service id.
    EXPECT_NE(TQInt64(kAnn), contact(kAnn));
}

TEST_F(InboxCacheTest, InvalidationFollowsChangesAndLogout)
{
    ChangeCount unbuiltCount, builtCount, otherCount;
    const boost::shared_ptr<InboxThreadCache> unbuilt = InboxThreadCache::getOrCreate(TQInt64(1), false);
    const boost::shared_ptr<InboxThreadCache> built = InboxThreadCache::getOrCreate(TQInt64(3), true);
    unbuiltCount.listen(*unbuilt);
    builtCount.listen(*built);

    // A change in thread 4, which no view holds, touches neither.
    receive({message(8, 4, 100, kAnn, {kMe}, L"Read", L"")});
    EXPECT_EQ(0, unbuiltCount.count);
    EXPECT_EQ(0, builtCount.count);
    EXPECT_TRUE(built->built());

    // A change in thread 1 finds its cache unbuilt: nothing is emitted.
    receive({message(1, 1, 100, kAnn, {kMe}, L"Unread", L"hello")});
    EXPECT_EQ(0, unbuiltCount.count);

    // One in thread 3 empties its cache once.
    receive({message(4, 3, 100, kAnn, {kMe}, L"Read", L"first", {31})});
    EXPECT_EQ(1, builtCount.count);
    EXPECT_FALSE(built->built());
    // After the signal the cache holds no values until rebuild(), so a listener has to rebuild
    // before it reads.
    EXPECT_TRUE(built->participants().empty());
    EXPECT_TRUE(built->previewText().empty());
    EXPECT_EQ(TQInt64(), built->time());

    // A contact batch invalidates every built cache.
    built->rebuild();
    // The rebuild just before is needed: an unbuilt cache emits nothing, and the count would stay
    // at 1.
    DsObjectManager::Objects renamed{test::sentContact(kAnn, L"Annie")};
    ContactManager::getInstance()->handleDsObjects(renamed);
    EXPECT_EQ(2, builtCount.count);

    // So does the log-out, and no other state.
    built->rebuild();
    // Created after the contact batch, so its counter sees the log-out alone and ends at 1.
    const boost::shared_ptr<InboxThreadCache> other = InboxThreadCache::getOrCreate(TQInt64(5), true);
    otherCount.listen(*other);
    LoginManager::getInstance()->setState(LoginManager::kAuthorizing);
    EXPECT_EQ(2, builtCount.count);
    LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
    EXPECT_EQ(3, builtCount.count);
    EXPECT_EQ(1, otherCount.count);
    EXPECT_EQ(0, unbuiltCount.count);
}

TEST_F(InboxCacheTest, ViewsShareOneCacheWhileOneHoldsIt)
{
    boost::shared_ptr<InboxThreadCache> first = InboxThreadCache::getOrCreate(TQInt64(3), true);
    const boost::shared_ptr<InboxThreadCache> second = InboxThreadCache::getOrCreate(TQInt64(3), false);
    EXPECT_EQ(first.get(), second.get());
    // Asking with false does not undo a build: the cache that the first holder built is returned
    // as it is.
    EXPECT_TRUE(second->built());

    boost::shared_ptr<InboxMessageCache> one = InboxMessageCache::getOrCreate(MessageManager::getInstance()->localIdOf(TQInt64(6)));
    EXPECT_EQ(one.get(), InboxMessageCache::getOrCreate(one->messageId()).get());

    // Once the last holder lets go, a new, unbuilt cache takes its place.
    first.reset();
    // The second pointer still holds thread 3's cache, so letting go is tried on thread 4, which
    // nothing but the pointer in the inner block keeps alive.
    const TQInt64 thread(4);
    {
        const boost::shared_ptr<InboxThreadCache> held = InboxThreadCache::getOrCreate(thread, true);
        EXPECT_TRUE(held->built());
    }
    // The released cache was built, so an unbuilt one here must be new.
    EXPECT_FALSE(InboxThreadCache::getOrCreate(thread, false)->built());
}

TEST_F(InboxCacheTest, MessageCacheTakesTheMessageOnce)
{
    // Message caches are looked up by local id, unlike the thread caches, which take the thread's
    // id as the service sent it.
    const TQInt64 local = MessageManager::getInstance()->localIdOf(TQInt64(6));
    const boost::shared_ptr<InboxMessageCache> cache = InboxMessageCache::getOrCreate(local);
    EXPECT_EQ(TQInt64(120), cache->time());
    // The sender is given by service id here, while a thread's participants are given by local id;
    // the two must not be compared directly.
    EXPECT_EQ(TQInt64(kAnn), cache->senderId());
    EXPECT_EQ(L"Ann", cache->senderName());
    EXPECT_EQ(L"third", cache->body());
    ASSERT_EQ(1u, cache->attachments().size());
    EXPECT_EQ(attachment(33), cache->attachments()[0]->LocalId);
    EXPECT_TRUE(cache->showHeader());

    // Later changes do not reach it.
    receive({message(6, 3, 120, kAnn, {kMe}, L"Unread", L"edited", {33})});
    EXPECT_EQ(L"third", cache->body());

    // An id that matches no message still gives a cache, with zero ids and empty contents, so
    // callers get an object and not a null pointer.
    const boost::shared_ptr<InboxMessageCache> unknown = InboxMessageCache::getOrCreate(TQInt64(987654));
    EXPECT_EQ(TQInt64(), unknown->time());
    EXPECT_EQ(TQInt64(), unknown->senderId());
    EXPECT_TRUE(unknown->body().empty());
    EXPECT_TRUE(unknown->attachments().empty());
}
