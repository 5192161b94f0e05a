// test-labels: msg-objects
#include "core/msg/contact/Contact.h"
#include "core/msg/dsobject/DsObjectFactory.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/Message.h"
#include "core/msg/message/SendMessageW.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <limits>

using namespace tesvara;

// Runs first: the process has made no object and handled no reply yet.
TEST(DsObject, FirstObjectsOfTheProcessAndTheFactoryBeforeRegistration)
{
    EXPECT_FALSE(DsObjectFactory::getInstance()->create(L"Message")) << "no type before registerTypes";

    // The order of these declarations matters. Contact and Message draw from one counter, so the
    // second gets 10002 although it is the first of its type. The copy draws nothing, which leaves
    // 10003 for the attachment below.
    Contact first;
    Message second;
    EXPECT_EQ(first.LocalId, TQInt64(10001));
    EXPECT_EQ(second.LocalId, TQInt64(10002));
    const Contact copy(first);
    EXPECT_EQ(copy.LocalId, TQInt64(10001)) << "a copy keeps the local id";
    EXPECT_EQ(Attachment().LocalId, TQInt64(10003)) << "a copy takes no new id";
}

TEST(DsObject, FactoryMakesTheThreeTypesWithTheirStartingValues)
{
    // Has to exist before registerTypes runs, since the registrations are counted by their log
    // lines. A type is logged once per process, so the count of 3 also relies on no earlier test
    // having registered them.
    test::LogLines log;
    DsObjectFactory* factory = DsObjectFactory::getInstance();
    factory->registerTypes();
    factory->registerTypes();
    EXPECT_EQ(log.matching("[debug] DsObjectFactory::registerDsObject ").size(), 3u) << "registered once";
    EXPECT_TRUE(log.contains("src/core/msg/dsobject/DsObjectFactory.cc:"));
    EXPECT_TRUE(log.contains("[debug] DsObjectFactory::registerDsObject Attachment"));

    const auto contact = boost::dynamic_pointer_cast<Contact>(factory->create(L"Contact"));
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->Visible);
    EXPECT_EQ(contact->Rank, 0);
    EXPECT_TRUE(contact->Nickname.empty() && contact->Alt.empty() && contact->Route.empty());
    // shared_from_this works only on an object that a shared pointer already owns, so this fails
    // if create hands the object out any other way.
    EXPECT_EQ(contact->shared_from_this(), contact) << "owned by its shared pointer from the start";

    const auto message = boost::dynamic_pointer_cast<Message>(factory->create(L"Message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Status, L"Unread");
    EXPECT_EQ(message->typeName(), L"Message");
    EXPECT_TRUE(message->Body.empty() && message->RecipientId.empty());
    EXPECT_EQ(message->Timestamp, TQInt64());

    const auto attachment = boost::dynamic_pointer_cast<Attachment>(factory->create(L"Attachment"));
    ASSERT_TRUE(attachment);
    // These three starting values mean "not set": an attachment fresh from the factory stays
    // invalid until its kinds are filled in.
    EXPECT_EQ(attachment->RoleType, 3);
    EXPECT_EQ(attachment->ContentType, 5);
    EXPECT_EQ(attachment->ContentSource, 31);

    EXPECT_FALSE(factory->create(L"contact")) << "names are matched exactly";
    // Going by its C++ name finds nothing. SendMessageW calls itself "Message", and that name
    // makes a plain Message.
    EXPECT_FALSE(factory->create(L"SendMessageW"));
    EXPECT_FALSE(factory->create(L""));
}

namespace {

// A second registration of "Contact" whose objects can be told apart.
class NamedContactRegistration : public DsObjectRegistration {
public:
    // Uses the same name as the built-in contact registration on purpose, so the two compete for
    // one place in the factory.
    NamedContactRegistration() : DsObjectRegistration(L"Contact") {}
    boost::shared_ptr<DsObject> create() const override
    {
        boost::shared_ptr<Contact> contact(new Contact);
        contact->Nickname = L"second";
        return contact;
    }
};

} // namespace

TEST(DsObject, FirstRegistrationOfANameStays)
{
    DsObjectFactory* factory = DsObjectFactory::getInstance();
    // Makes sure the built-in registration comes first even when this test runs alone; a repeated
    // call changes nothing.
    factory->registerTypes();
    factory->registerDsObject(boost::make_shared<const NamedContactRegistration>());
    const auto contact = boost::dynamic_pointer_cast<Contact>(factory->create(L"Contact"));
    ASSERT_TRUE(contact);
    // The rival would have set "second", so an empty nickname shows that the earlier registration
    // is still in use.
    EXPECT_EQ(contact->Nickname, L"");
}

TEST(TQInt, TextForms)
{
    // The largest value, 18446744073709551615, must survive both ways. One more, in a later row,
    // has to give 0 and not wrap round or stop at the limit.
    const std::wstring largest = std::to_wstring(std::numeric_limits<uint64_t>::max());
    struct Case {
        std::wstring text;
        uint64_t value;
        // What toString gives back, which need not be the text that was read: "0042" becomes 42
        // and is written "42", while 0 is written as empty text.
        std::wstring written;
    } cases[] = {
        {L"", 0, L""},
        {L"0", 0, L""},
        {L"000", 0, L""},
        {L"42", 42, L"42"},
        {L"0042", 42, L"42"},
        {L"12a", 0, L""},
        {L" 12", 0, L""},
        {L"+12", 0, L""},
        {L"-1", 0, L""},
        {largest, std::numeric_limits<uint64_t>::max(), largest},
        {L"18446744073709551616", 0, L""},
        {L"\u0661\u0662", 0, L""},
    };
    for (const Case& c : cases) {
        // Starts at 99 so that a 0 must come from the assignment; unreadable text resets the value
        // and does not keep the old one.
        TQInt64 id(99);
        id = c.text;
        EXPECT_EQ(id.value(), c.value) << toUtf8(c.text);
        EXPECT_EQ(id.toString(), c.written) << toUtf8(c.text);
    }

    // The signed form takes a leading minus, but 2147483648 is one past the largest int and gives
    // 0, as does a minus without digits.
    struct IntCase {
        std::wstring text;
        int value;
        std::wstring written;
    } intCases[] = {
        {L"-5", -5, L"-5"},
        {L"2147483647", 2147483647, L"2147483647"},
        {L"2147483648", 0, L""},
        {L"-", 0, L""},
    };
    for (const IntCase& c : intCases) {
        TQInt<int> number(7);
        number.setFromString(c.text);
        EXPECT_EQ(number.value(), c.value) << toUtf8(c.text);
        EXPECT_EQ(number.toString(), c.written) << toUtf8(c.text);
    }

    // Ordering goes by number; as texts, "10" would come before "9".
    EXPECT_LT(TQInt64(9), TQInt64(10));
    EXPECT_EQ(TQInt64(), TQInt64(0));
}

TEST(DsObject, AdoptLocalIdTakesOnlyTheLocalId)
{
    const boost::shared_ptr<Contact> held(new Contact);
    // Each field set here differs from the arriving contact's, so copying more than the local id
    // would show below.
    held->Id = 1;
    held->Revision = 2;
    held->Deleted = true;
    held->MemOnly = true;

    Contact arriving;
    arriving.Id = 5;
    arriving.Revision = 6;
    arriving.adoptLocalId(held);
    EXPECT_EQ(arriving.LocalId, held->LocalId);
    EXPECT_EQ(arriving.Id, TQInt64(5));
    EXPECT_EQ(arriving.Revision, TQInt64(6));
    EXPECT_FALSE(arriving.Deleted);
    EXPECT_FALSE(arriving.MemOnly);
}

namespace {

// The smallest message that passes: each case below spoils one of these fields, so a failure
// points to a single rule.
Message validMessage()
{
    Message m;
    m.Id = 1;
    m.Revision = 1;
    m.ThreadId = 2;
    m.Timestamp = 3;
    m.SenderId = 4;
    m.RecipientId.push_back(5);
    return m;
}

// The kinds must differ from the starting 3, 5 and 31. A ContentType of 0 counts as a real kind
// and not as missing.
Attachment validAttachment()
{
    Attachment a;
    a.Id = 1;
    a.Revision = 1;
    a.RoleType = 1;
    a.ContentType = 0;
    a.ContentSource = 2;
    a.ThumbnailUrls.push_back(L"http://example.com/t.jpg");
    return a;
}

} // namespace

TEST(DsObject, Validity)
{
    Contact contact;
    EXPECT_FALSE(contact.isValid()) << "revision 0";
    contact.Revision = 1;
    EXPECT_TRUE(contact.isValid()) << "a contact needs no service id or name";
    contact.LocalId = 0;
    EXPECT_FALSE(contact.isValid()) << "local id 0";

    EXPECT_TRUE(validMessage().isValid());
    struct MessageCase {
        const char* change;
        // The lambdas capture nothing, so they convert to plain function pointers, and each row
        // changes a fresh copy.
        void (*apply)(Message&);
    } messageCases[] = {
        {"no recipient", [](Message& m) { m.RecipientId.clear(); }},
        {"no service id", [](Message& m) { m.Id = 0; }},
        {"no thread", [](Message& m) { m.ThreadId = 0; }},
        {"no time stamp", [](Message& m) { m.Timestamp = 0; }},
        {"no sender", [](Message& m) { m.SenderId = 0; }},
    };
    for (const MessageCase& c : messageCases) {
        Message m = validMessage();
        c.apply(m);
        EXPECT_FALSE(m.isValid()) << c.change;
    }
    // A message is not held to the header's revision rule.
    Message noRevision = validMessage();
    noRevision.Revision = 0;
    EXPECT_TRUE(noRevision.isValid());

    SendMessageW outgoing;
    // Thread and recipient are still required, but SendMessageW drops the need for a time stamp
    // and sender. Its revision is left unset as well, and it passes once the service id is there.
    outgoing.ThreadId = 2;
    outgoing.RecipientId.push_back(5);
    EXPECT_FALSE(outgoing.isValid()) << "no service id";
    outgoing.Id = 9;
    EXPECT_TRUE(outgoing.isValid()) << "no time stamp or sender needed";
    EXPECT_EQ(outgoing.typeName(), L"Message");

    EXPECT_TRUE(validAttachment().isValid());
    struct AttachmentCase {
        const char* change;
        void (*apply)(Attachment&);
    } attachmentCases[] = {
        {"role type not set", [](Attachment& a) { a.RoleType = 3; }},
        {"content type not set", [](Attachment& a) { a.ContentType = 5; }},
        {"content source not set", [](Attachment& a) { a.ContentSource = 31; }},
        {"no thumbnail", [](Attachment& a) { a.ThumbnailUrls.clear(); }},
        {"no service id", [](Attachment& a) { a.Id = 0; }},
        {"no revision", [](Attachment& a) { a.Revision = 0; }},
        {"no local id", [](Attachment& a) { a.LocalId = 0; }},
    };
    for (const AttachmentCase& c : attachmentCases) {
        Attachment a = validAttachment();
        c.apply(a);
        EXPECT_FALSE(a.isValid()) << c.change;
    }
    // Has the ids, revision and thumbnail it needs, so the starting kinds alone make it invalid.
    Attachment fresh;
    fresh.Id = 1;
    fresh.Revision = 1;
    fresh.ThumbnailUrls.push_back(L"t");
    EXPECT_FALSE(fresh.isValid()) << "a new attachment's kind is not set";
}
