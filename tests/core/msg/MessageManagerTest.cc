// test-labels: msg-store failures-shown
#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/msg/message/SendMessageW.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using namespace tesvara;

namespace {

// Server ids, by which messages and contacts name people. Contact iterators and resolved
// references use local ids instead, which come from local() or logIn.
const uint64_t kMe = 1000;
const uint64_t kAnn = 1002, kBob = 1003, kCy = 1004, kDee = 1005, kEve = 1006;

// Fills in the server id only; the local id is looked up through the manager. Without an email the
// contact gets no route.
boost::shared_ptr<Contact> contact(uint64_t serverId, const std::wstring& nickname, const std::wstring& email = L"")
{
    const boost::shared_ptr<Contact> made = boost::make_shared<Contact>();
    made->Id = serverId;
    made->Revision = 1;
    made->Nickname = nickname;
    if (!email.empty())
        made->Route.push_back(GenericRoute(GenericRoute::kEmailKind, email));
    return made;
}

// sender and recipients hold server ids. time becomes the body too, so an expected list shows
// which messages came and in what order.
struct Canned {
    uint64_t thread;
    uint64_t time;
    uint64_t sender;
    std::vector<TQInt64> recipients;
    bool unread;
};

// Fifteen messages in seven conversations; Eve is not a contact yet. The
// times are the bodies.
const Canned kCanned[] = {
    {501, 100, kAnn, {kMe}, true},   {501, 110, kMe, {kAnn}, false}, {501, 120, kAnn, {kMe}, true},
    {501, 130, kAnn, {kMe}, true},   {502, 200, kBob, {kMe}, true},  {502, 210, kMe, {kBob}, false},
    {503, 300, kMe, {kAnn, kCy}, false}, {503, 310, kCy, {kMe}, false}, {504, 50, kMe, {kDee}, false},
    {504, 60, kMe, {kDee}, false},   {505, 400, kEve, {kMe}, true},  {506, 150, kCy, {kBob}, false},
    {507, 250, kDee, {kMe}, false},  {507, 260, kMe, {kDee}, false}, {507, 270, kDee, {kMe}, false},
};

// Makes a new object at each call, so a test may change its Id. The rows get 2001 to 2015, which
// leaves 3000 and 3001 free.
boost::shared_ptr<Message> cannedMessage(size_t index)
{
    const Canned& canned = kCanned[index];
    const boost::shared_ptr<Message> made = boost::make_shared<Message>();
    made->Id = 2001 + index;
    made->Revision = 1;
    made->ThreadId = canned.thread;
    made->Timestamp = canned.time;
    made->SenderId = canned.sender;
    made->RecipientId = canned.recipients;
    made->Status = canned.unread ? L"Unread" : L"Read";
    made->Body = std::to_wstring(canned.time);
    return made;
}

std::vector<std::wstring> bodies(MessageManager::Iterator iterator)
{
    std::vector<std::wstring> result;
    while (Message* message = iterator.next())
        result.push_back(message->Body);
    return result;
}

// Every conversation as "key: body body ...", in order.
std::vector<std::wstring> conversations(MessageManager::Iterator& iterator)
{
    std::vector<std::wstring> result;
    // Key 0 marks the end. The keys are gathered in a first pass and the bodies in a second, after
    // a reset.
    for (TQInt64 key = iterator.nextThreadId(); key != 0; key = iterator.nextThreadId())
        result.push_back(key.toString() + L":");
    iterator.reset();
    for (std::wstring& line : result) {
        // The key is read back before any body is added: "502:" without its last character gives
        // 502.
        const TQInt64 key(std::stoull(line.substr(0, line.size() - 1)));
        while (Message* message = iterator.nextInThread(key))
            line += L" " + message->Body;
    }
    // A conversation is walked only once until a reset, so this lets the caller use the iterator
    // again.
    iterator.reset();
    return result;
}

// Logs the user in, stores four contacts and the fifteen messages, and records each unread
// announcement. Eve is left out, so a test starts with one message, 400, whose sender is
// unresolved.
class MessageManagerTest : public ::testing::Test, public sigslot::has_slots<> {
protected:
    void SetUp() override
    {
        // Connected before login and loading, so that the first announcement is caught as well.
        MessageManager::unreadMessagesAdded.connect(this, &MessageManagerTest::onUnread);
        me = test::logIn(kMe);
        contacts->load(true);
        DsObjectManager::Objects batch{contact(kAnn, L"Ann"), contact(kBob, L"Bob"), contact(kCy, L"Cy"),
                                       contact(kDee, L"Dee")};
        contacts->handleDsObjects(batch);
        // Stored in a shuffled order, so that local ids do not follow time.
        DsObjectManager::Objects mail;
        // Each of the fifteen rows appears once. 310 is stored first and 120 second, so sorting by
        // local id cannot pass for sorting by time.
        for (size_t index : {7, 2, 12, 0, 14, 5, 10, 3, 9, 1, 13, 6, 11, 4, 8})
            mail.push_back(cannedMessage(index));
        DsObjectManager::saveObjects(mail);
        queue.runUntilIdle();
    }

    void TearDown() override { MessageManager::unreadMessagesAdded.disconnect(this); }

    TQInt64 local(uint64_t contactServerId) { return contacts->localIdOf(contactServerId); }

    // Keeps each announcement as its own batch, so a test can tell one announcement of five
    // messages from five of one.
    void onUnread(const DsObjectManager::Notifications& added) { unreadBatches.push_back(added); }

    ManualThreadQueue queue;
    test::MessagingReset reset;
    ContactManager* contacts = ContactManager::getInstance();
    MessageManager* messages = MessageManager::getInstance();
    TQInt64 me;
    std::vector<DsObjectManager::Notifications> unreadBatches;
};

} // namespace

// Contact kinds take a local contact id as key, thread kinds the thread id of the messages.
// SORT_TIMESTAMP lists only mail received by the user: 150, from Cy to Bob, and the user's own 300
// are absent, and so is 400, whose sender is unknown.
TEST_F(MessageManagerTest, OrderedKinds)
{
    typedef MessageManager::Iterator It;
    struct Case {
        int kind;
        TQInt64 key;
        std::vector<std::wstring> bodies;
    } cases[] = {
        {It::SORT_TIMESTAMP, TQInt64(), {L"310", L"270", L"250", L"200", L"130", L"120", L"100"}},
        {It::SORT_CONTACT, local(kAnn), {L"300", L"130", L"120", L"110", L"100"}},
        {It::SORT_CONTACT_ASCENDING, local(kAnn), {L"100", L"110", L"120", L"130", L"300"}},
        {It::SORT_CONTACT, local(kBob), {L"210", L"200", L"150"}},
        {It::SORT_CONTACT, me, {}}, // the own contact: only mail to oneself
        {It::SORT_THREAD, TQInt64(501), {L"130", L"120", L"110", L"100"}},
        {It::SORT_THREAD_ASCENDING, TQInt64(501), {L"100", L"110", L"120", L"130"}},
        {It::SORT_THREAD, TQInt64(505), {}}, // Eve is not known
        {It::SORT_CONTACT, TQInt64(), {}},
        {It::SORT_THREAD_ASCENDING, TQInt64(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bodies(It(c.kind, c.key)), c.bodies) << "kind " << c.kind << " key " << c.key.value();

    // Kind 0 keeps the local-id order and ignores the key.
    std::vector<std::wstring> byId = bodies(It(It::SORT_ID, TQInt64(501)));
    // Fifteen stored less the one from Eve. The key 501 would leave four if it were applied.
    EXPECT_EQ(byId.size(), 14u);
    std::vector<TQInt64> ids;
    It iterator(It::SORT_ID, TQInt64());
    while (Message* message = iterator.next())
        ids.push_back(message->LocalId);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(iterator.count(), 14u);
}

TEST_F(MessageManagerTest, ConversationsByThreadAndByContact)
{
    typedef MessageManager::Iterator It;
    It threads(It::SORT_TIMESTAMP_THREAD, TQInt64());
    // This kind counts conversations, not messages: seven threads less Eve's 505.
    EXPECT_EQ(threads.count(), 6u);
    // Threads are ordered by their newest message, 310, 270, 210, 150, 130 and 60, and the
    // messages inside each run from new to old.
    EXPECT_EQ(conversations(threads),
              (std::vector<std::wstring>{L"503: 310 300", L"507: 270 260 250", L"502: 210 200", L"506: 150",
                                         L"501: 130 120 110 100", L"504: 60 50"}));
    // Key 0 walks every conversation in order, then ends.
    std::vector<std::wstring> all;
    while (Message* message = threads.nextInThread(TQInt64()))
        all.push_back(message->Body);
    EXPECT_EQ(all.size(), 14u);
    EXPECT_EQ(all.front(), L"310");
    EXPECT_EQ(all.back(), L"50");
    EXPECT_EQ(threads.nextInThread(TQInt64()), nullptr);
    threads.reset();
    EXPECT_EQ(threads.nextInThread(TQInt64(999)), nullptr) << "no such conversation";
    threads.reset();
    ASSERT_NE(threads.nextInThread(TQInt64(502)), nullptr);
    ASSERT_NE(threads.nextInThread(TQInt64(502)), nullptr);
    EXPECT_EQ(threads.nextInThread(TQInt64(502)), nullptr);
    EXPECT_EQ(threads.nextInThread(TQInt64(502)), nullptr) << "walked once until reset";

    // By the other party: a message the user sent to two contacts is in both
    // conversations; a received one only in its sender's.
    It people(It::SORT_TIMESTAMP_CONTACT, TQInt64());
    const std::wstring ann = local(kAnn).toString(), bob = local(kBob).toString(), cy = local(kCy).toString(),
                       dee = local(kDee).toString();
    // 300 went to Ann and Cy and is listed twice, so the four lists hold 15 bodies for 14
    // messages. 150, from Cy to Bob, stands under Bob alone. Dee's threads 504 and 507 merge into
    // one list.
    EXPECT_EQ(conversations(people),
              (std::vector<std::wstring>{cy + L": 310 300", dee + L": 270 260 250 60 50", bob + L": 210 200 150",
                                         ann + L": 300 130 120 110 100"}));
}

TEST_F(MessageManagerTest, UnreadCountAndAnnouncements)
{
    // Three unread in one thread and one in another; Eve's is not counted
    // while she is unknown.
    EXPECT_EQ(messages->unreadCount(), 2u);
    // The first announcement after loading reports every unread message held.
    ASSERT_EQ(unreadBatches.size(), 1u);
    // 100, 120, 130, 200 and 400: the announcement holds messages and includes Eve's, while
    // unreadCount counts conversations and leaves hers out.
    EXPECT_EQ(unreadBatches[0].size(), 5u);

    // A late contact: Eve's message is resolved and counted now.
    DsObjectManager::Objects late{contact(kEve, L"Eve")};
    contacts->handleDsObjects(late);
    // Threads 501, 502 and now 505, without another run of the queue.
    EXPECT_EQ(messages->unreadCount(), 3u);
    EXPECT_EQ(bodies(MessageManager::Iterator(MessageManager::Iterator::SORT_THREAD, TQInt64(505))),
              (std::vector<std::wstring>{L"400"}));

    // A new unread message is announced; a new copy of a held one is not.
    unreadBatches.clear();
    // Both are unread. The first gets an Id not held yet, the second keeps Id 2003 and Revision 1,
    // so only the first may be announced.
    const boost::shared_ptr<Message> fresh = cannedMessage(0);
    fresh->Id = 3000;
    const boost::shared_ptr<Message> again = cannedMessage(2);
    DsObjectManager::saveObjects({fresh, again});
    queue.runUntilIdle();
    ASSERT_EQ(unreadBatches.size(), 1u);
    ASSERT_EQ(unreadBatches[0].size(), 1u);
    EXPECT_EQ(unreadBatches[0][0].id, messages->localIdOf(3000));

    // Once the login has expired, the manager must show neither unread mail nor messages, although
    // the test deleted none.
    LoginManager::getInstance()->setState(LoginManager::kLoginExpired);
    EXPECT_EQ(messages->unreadCount(), 0u);
    EXPECT_EQ(MessageManager::Iterator(MessageManager::Iterator::SORT_ID, TQInt64()).count(), 0u);
}

// Follows one message while its contacts arrive in two steps. held is fetched once and read after
// each step, so refreshReferences must update that same object.
TEST_F(MessageManagerTest, ReceivedReferencesResolveAsContactsArrive)
{
    const boost::shared_ptr<Message> mail = cannedMessage(0);
    mail->Id = 3001;
    mail->SenderId = 1100;
    // 1101 and 1102 are unknown at first. 0 names nobody, so it appears in none of the lists
    // expected below.
    mail->RecipientId = {kMe, 1101, 0, 1102};
    DsObjectManager::Objects batch{mail};
    messages->handleDsObjects(batch);
    const boost::shared_ptr<Message> held = messages->get(messages->localIdOf(3001));
    EXPECT_EQ(held->sender(), TQInt64());
    EXPECT_EQ(held->senderName(), L"");
    EXPECT_EQ(held->recipients(), (std::vector<TQInt64>{me}));

    DsObjectManager::Objects some{contact(1100, L"Fay"), contact(1102, L"Gus")};
    contacts->handleDsObjects(some);
    messages->refreshReferences();
    EXPECT_EQ(held->senderName(), L"Fay");
    EXPECT_EQ(held->recipients(), (std::vector<TQInt64>{me, local(1102)}));
    EXPECT_TRUE(held->isAddressedToMe());

    DsObjectManager::Objects last{contact(1101, L"Hal")};
    contacts->handleDsObjects(last);
    messages->refreshReferences();
    // 1101 arrives last but stands between the others, because recipients keep the message's order
    // and not that of arrival.
    EXPECT_EQ(held->recipients(), (std::vector<TQInt64>{me, local(1101), local(1102)}));
}

TEST_F(MessageManagerTest, OutgoingRecipientsResolve)
{
    DsObjectManager::Objects known{contact(1200, L"Ivy", L"ivy@example.com")};
    contacts->handleDsObjects(known);
    const TQInt64 ivy = local(1200);
    Contact unnamed; // held, but the service has not named it yet
    unnamed.Revision = 1;
    const TQInt64 unnamedId = contacts->handleDsObject(unnamed).id;

    struct Case {
        const char* name;
        std::vector<std::wstring> routes;
        std::vector<TQInt64> recipientIds;
        std::vector<TQInt64> serverIds;
        std::vector<std::wstring> genericRoutes;
        bool result;
    } cases[] = {
        {"a known and an unknown address", {L"Ivy@Example.com", L"new@example.com"}, {}, {TQInt64(1200)},
         {L"Email:new@example.com"}, true},
        {"nobody", {}, {}, {}, {}, false},
        {"local ids: held, not held, without a service id", {}, {ivy, TQInt64(999999), unnamedId}, {TQInt64(1200)},
         {}, true},
        {"a service id in place of a local id", {}, {TQInt64(1200)}, {}, {}, false},
        // An address that is none would go as a bare "Email:" route to
        // nobody: the message is refused, beside good recipients too.
        {"a mistyped address", {L"not an address"}, {}, {}, {}, false},
        {"a mistyped address beside a known one", {L"ivy@example.com", L"ivy@examplecom"}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SendMessageW outgoing;
        outgoing.RecipientId = c.recipientIds;
        for (const std::wstring& route : c.routes)
            outgoing.addRoute(EmailRoute(route));
        EXPECT_EQ(outgoing.resolveRecipients(), c.result) << c.name;
        EXPECT_EQ(outgoing.RecipientId, c.serverIds) << c.name;
        std::vector<std::wstring> generic;
        for (const GenericRoute& route : outgoing.Route)
            generic.push_back(route.address());
        EXPECT_EQ(generic, c.genericRoutes) << c.name;
        // Success uses up the email routes. A refusal keeps them, so the row with one good and one
        // mistyped address still has two.
        EXPECT_EQ(outgoing.emailRoutes().size(), c.result ? 0u : c.routes.size()) << c.name;
    }

    // A late contact: the address that went as a route goes by id now.
    SendMessageW before;
    before.addRoute(EmailRoute(L"kim@example.com"));
    // Copied before the first resolve, since resolving turns the email route into a generic one
    // and the copy must still hold the plain address.
    SendMessageW after(before);
    before.resolveRecipients();
    EXPECT_TRUE(before.RecipientId.empty());
    DsObjectManager::Objects late{contact(1201, L"Kim", L"kim@example.com")};
    contacts->handleDsObjects(late);
    EXPECT_TRUE(after.resolveRecipients());
    EXPECT_EQ(after.RecipientId, (std::vector<TQInt64>{TQInt64(1201)}));
    EXPECT_TRUE(after.Route.empty());
}
