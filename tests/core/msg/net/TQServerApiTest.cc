// test-labels: msg-server threads
#include "core/msg/net/TQServerApi.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/SendMessageW.h"
#include "core/msg/net/DsObjectRetrieveAsync.h"
#include "core/utils/Digest.h"
#include "support/ConfigText.h"
#include "support/LowSpeedWindow.h"
#include "support/MessagingServerTesting.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace tesvara;

namespace {

// Replies held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

typedef test::FakeMessagingService Service;

TQServerApi* api()
{
    return TQServerApi::getInstance();
}

// "Type/Method" -> number of requests.
std::map<std::string, int> kinds(const Service& service)
{
    // A kind that was not requested has no entry at all, so comparing whole maps also shows that
    // nothing unexpected was sent.
    std::map<std::string, int> out;
    for (const Service::Request& request : service.requests())
        ++out[request.type + "/" + request.method];
    return out;
}

// Returns the first request with this method, whatever its type, or null when there is none. The
// pointer leads into the given vector, so the caller must keep that vector alive while using it.
const Service::Request* find(const std::vector<Service::Request>& requests, const std::string& method)
{
    for (const Service::Request& request : requests)
        if (request.method == method)
            return &request;
    return nullptr;
}

LoginManager* login()
{
    return LoginManager::getInstance();
}

uint64_t knownRevision(const wchar_t* kind)
{
    return PollManager::getInstance()->knownRevision(kind);
}

// A message as the service would deliver it, already with an id and a revision. Only the id and
// status vary between uses.
boost::shared_ptr<Message> message(uint64_t id, const wchar_t* status)
{
    const boost::shared_ptr<Message> made = boost::make_shared<Message>();
    made->Id = id;
    made->Revision = 1;
    made->Status = status;
    made->Timestamp = 100;
    made->SenderId = 42;
    made->ThreadId = 9;
    made->RecipientId = {43};
    return made;
}

} // namespace

TEST(TQServerApiAtTheFake, EveryKindArrivesWithTheRightSigning)
{
    test::ServerTestBed bed;
    bed.logIn();
    // Kept because the restart below drops the login; the same keys are put back later to show
    // that signed requests work again.
    const LoginStore keys = login()->credentials();
    // The count of completed requests runs on for the whole process, so each wait is for a number
    // of completions beyond this starting value.
    const unsigned before = TQServerApi::completedForTesting();
    // Two contacts that differ only in the id. Adding both must send just the one without it.
    Contact fresh;
    fresh.Nickname = L"Fresh";
    Contact known(fresh);
    known.Id = 77;
    api()->challenge();
    api()->authenticate(L"Ann", L"never handed out", L"x");
    api()->reauthenticate();
    api()->list(L"Contacts", 0, false, 0, -1);
    api()->list(L"Messages", 3, true, 0, -1);
    api()->deleteObjects(L"Messages", {0, 12, 0, 7});
    api()->deleteObjects(L"Messages", {0, 0}); // nothing left to send
    api()->flagMessages({3}, L"Read");
    api()->addContacts({fresh, known});
    api()->editContacts({fresh, known}); // built, never posted
    api()->poll(PollManager::Revisions());
    api()->readContacts({4});
    // The only id is 0, which names no object, so no request is made and the ten replies awaited
    // below do not include one.
    api()->readMessages({0});
    // Logged out before the replies come: the login exchange's belong to an
    // earlier attempt, and nothing else is taken in.
    login()->restartForTesting();
    // Ten of the thirteen calls send something: the delete with zeros only, the edit and the read
    // of message 0 do not.
    ASSERT_TRUE(bed.waitForReplies(before, 10));

    // Without keys a signed request never leaves.
    login()->setCredentialsForTesting(LoginStore(keys.userId(), L"session", L""));
    // Logout and poll are both signed kinds. Neither is sent here, so the eleventh completion can
    // only come from the poll made after the keys are back.
    api()->logout();
    api()->poll(PollManager::Revisions());
    login()->setCredentialsForTesting(keys);
    api()->poll(PollManager::Revisions());
    ASSERT_TRUE(bed.waitForReplies(before, 11));

    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
    // Two polls, one before the restart and one after the keys came back. Auth/Logout,
    // Contacts/Edit and Messages/Read are missing because those calls sent nothing.
    const std::map<std::string, int> expected = {
        {"Auth/Challenge", 1},  {"Auth/Authenticate", 1}, {"Auth/Reauthenticate", 1}, {"Contacts/List", 1},
        {"Messages/List", 1},   {"Messages/Delete", 1},   {"Messages/Flag", 1},        {"Contacts/Add", 1},
        {"Object/Poll", 2},     {"Contacts/Read", 1}};
    EXPECT_EQ(kinds(bed.service), expected);
    const std::vector<Service::Request> requests = bed.service.requests();
    std::set<std::string> ids;
    for (const Service::Request& request : requests) {
        // These two come before a session exists, so they cannot be signed with one; the other
        // kinds must be.
        const bool unsignedKind = request.method == "Challenge" || request.method == "Authenticate";
        EXPECT_EQ(request.signedWithSession, !unsignedKind) << request.method;
        EXPECT_FALSE(request.gzip);
        // Repeated ids would collapse in the set, leaving it smaller than the list of requests.
        ids.insert(request.correlationId);
    }
    EXPECT_EQ(ids.size(), requests.size()) << "one correlation id each";

    // The Data as the builders wrote it, byte for byte.
    const Service::Request* deleted = find(requests, "Delete");
    ASSERT_TRUE(deleted);
    EXPECT_NE(deleted->envelope.find("\t<Data>\n\t\t<DsObjects>\n\t\t\t<Id>12</Id>\n\t\t\t<Id>7</Id>\n"
                                     "\t\t</DsObjects>\n\t</Data>\n</Request>\n"),
              std::string::npos)
        << deleted->envelope;
    const Service::Request* added = find(requests, "Add");
    ASSERT_TRUE(added);
    EXPECT_NE(added->envelope.find("<Nickname>Fresh</Nickname>"), std::string::npos);
    EXPECT_EQ(added->envelope.find("<Id>77</Id>"), std::string::npos) << "only contacts without an id";
    EXPECT_NE(find(requests, "Challenge")->envelope.find("\t<Data/>\n"), std::string::npos);
    EXPECT_EQ(login()->state(), LoginManager::kNotLoggedIn) << "the failed Authenticate was dropped";
}

TEST(TQServerApiAtTheFake, LoginExchangeWithASingleUseChallenge)
{
    test::ServerTestBed bed;
    const uint64_t user = bed.service.addAccount("Ann", "pw");
    unsigned done = TQServerApi::completedForTesting();
    // Outside a login the challenge is not answered.
    api()->challenge();
    ASSERT_TRUE(bed.waitForReplies(done, 1));
    // Lets queued work finish first, so that an answer to the challenge, had one been made, would
    // have been sent before the count is checked.
    bed.queue.runUntilIdle();
    EXPECT_EQ(bed.sent("Auth/Authenticate"), 0);
    const std::wstring challenge = fromUtf8(bed.service.lastChallenge());
    // The answer is a SHA-256 over the lower-case user name, the hash of the password and the
    // challenge, joined by colons. The account is "Ann" but "ann" goes into the hash.
    const std::wstring response = sha256Hex(L"ann:" + sha256Hex(L"pw") + L":" + challenge);
    api()->authenticate(L"Ann", challenge, response);
    ASSERT_TRUE(bed.runUntil([] { return login()->isLoggedIn(); }));
    EXPECT_EQ(login()->credentials().userId(), TQInt64(user));
    // The same answer again: the challenge is used up.
    api()->authenticate(L"Ann", challenge, response);
    ASSERT_TRUE(bed.runUntil([] { return login()->state() == LoginManager::kLoginFailed; }));
    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
}

TEST(TQServerApiAtTheFake, GzipBodiesCarryThePlainBodysSignature)
{
    test::ServerTestBed bed("<Gzip>true</Gzip>");
    bed.logIn();
    const unsigned before = TQServerApi::completedForTesting();
    // One signed and one unsigned request, since both kinds go out compressed.
    api()->flagMessages({3}, L"Read");
    api()->challenge();
    ASSERT_TRUE(bed.waitForReplies(before, 2));
    // The fake inflates the body (a broken header, stream or trailer is
    // refused before it is seen) and checks the HMAC over the plain one.
    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
    const std::vector<Service::Request> requests = bed.service.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Service::Request& request : requests) {
        EXPECT_TRUE(request.gzip);
        // The XML declaration is 21 characters long, so this compares exactly the start of the
        // inflated envelope.
        EXPECT_EQ(request.envelope.compare(0, 21, "<?xml version=\"1.0\"?>"), 0);
    }
    EXPECT_TRUE(bed.notices.empty());
}

TEST(TQServerApiAtTheFake, AThousandContactsListedOffTheProgramsThread)
{
    test::ServerTestBed bed("", true);
    const uint64_t user = bed.logIn();
    bed.service.addContacts(user, 500);
    // The unknown object sits between the two batches, so the second 500 contacts only arrive if
    // reading goes on after an element that is not understood.
    bed.service.addUnknownObject(user);
    bed.service.addContacts(user, 500);
    api()->list(L"Contacts", 0, false, 0, -1);
    // The list is taken in away from this thread, so the test waits for the recorded revision
    // instead of a reply count.
    ASSERT_TRUE(bed.runUntil([] { return knownRevision(L"Contacts") != 0; }));
    EXPECT_TRUE(TQServerApiAsync::getInstance()->isStartedForTesting());
    // The account's revision went up once for each object added: 500 + 1 + 500 = 1001. The unknown
    // object counts here although it is not kept.
    EXPECT_EQ(knownRevision(L"Contacts"), 1001u);
    ContactManager* contacts = ContactManager::getInstance();
    // The contact ids run from 70001 to 71000 without a gap, so the unknown object took none of
    // them.
    for (uint64_t id = 70001; id <= 70000 + 1000; ++id)
        ASSERT_NE(contacts->localIdOf(id), TQInt64()) << id;
    const boost::shared_ptr<Contact> first = contacts->get(contacts->localIdOf(70001));
    // The name contains characters that XML must escape, so an exact match shows that they were
    // unescaped once on the way in.
    EXPECT_EQ(first->Nickname, L"Friend <0> & co");
    ASSERT_EQ(first->emailRoutes().size(), 1u);
    EXPECT_EQ(first->emailRoutes().front().address(), L"friend0@example.com");
    EXPECT_EQ(DsObjectDb::getInstance()->readAllObjects().size(), 1000u) << "the unknown element is skipped";
    EXPECT_TRUE(bed.notices.empty());
}

TEST(TQServerApiAtTheFake, FailedRepliesShowALostConnection)
{
    const Service::Fault faults[] = {Service::Fault::Status500, Service::Fault::Drop, Service::Fault::NotXml};
    for (Service::Fault fault : faults) {
        test::ServerTestBed bed;
        bed.logIn();
        const unsigned before = TQServerApi::completedForTesting();
        // The fault covers three replies: the flag and the list here, and the challenge that
        // follows once both are reported.
        bed.service.setFault(fault, 3);
        api()->flagMessages({3}, L"Read");
        api()->list(L"Messages", 0, false, 0, -1); // reported from the worker
        ASSERT_TRUE(bed.waitForReplies(before, 2));
        // A completed reply does not mean its notice has been shown, since the list is reported
        // from another thread. The notices are therefore awaited separately.
        ASSERT_TRUE(bed.runUntil([&] { return bed.notices.size() == 2; }));
        // Only the Auth request ends the login.
        EXPECT_TRUE(login()->isLoggedIn());
        api()->challenge();
        ASSERT_TRUE(bed.runUntil([&] { return bed.notices.size() == 3; }));
        for (const std::string& notice : bed.notices)
            EXPECT_EQ(notice, "Lost Connection to Server [icon.servererr]");
        // The failed challenge does what the two other failures did not: it ends the login, and
        // the known revisions go with it.
        EXPECT_EQ(login()->state(), LoginManager::kLoginFailed);
        EXPECT_TRUE(PollManager::getInstance()->revisions().empty());
    }
}

TEST(TQServerApiAtTheFake, ServiceErrorCodes)
{
    // Pairs an error code with the login state expected after the reply. The request is not an
    // Auth one, so a failure alone leaves the user logged in and only code 5 ends the login.
    struct Case {
        const char* code;
        const wchar_t* state;
    } cases[] = {
        {"5", LoginManager::kLoginFailed},
        {"7", LoginManager::kLoggedIn},
        // No error code, or 0, still failed: an Errors reply has no Data.
        {"0", LoginManager::kLoggedIn},
        {"", LoginManager::kLoggedIn},
        {"x1", LoginManager::kLoggedIn},
    };
    for (const Case& c : cases) {
        test::ServerTestBed bed;
        bed.logIn();
        const unsigned before = TQServerApi::completedForTesting();
        bed.service.setFault(Service::Fault::Errors, 1, c.code, "Service & co say no");
        api()->flagMessages({3}, L"Read");
        ASSERT_TRUE(bed.waitForReplies(before, 1));
        // The service's own text is shown in place of the lost-connection message, exactly once
        // and with its ampersand unescaped.
        EXPECT_EQ(bed.notices, std::vector<std::string>{"Service & co say no [icon.servererr]"}) << c.code;
        EXPECT_EQ(login()->state(), c.state) << c.code;
    }
}

TEST(TQServerApiAtTheFake, ListWithoutRevisionOrAfterLogout)
{
    test::ServerTestBed bed;
    const uint64_t user = bed.logIn();
    bed.service.addContacts(user, 3);
    bed.service.setFault(Service::Fault::ListWithoutRevision);
    api()->list(L"Contacts", 0, false, 0, -1);
    ContactManager* contacts = ContactManager::getInstance();
    // 70003 is the last of the three contacts, so its arrival means the list was read to the end
    // even though it carried no revision.
    ASSERT_TRUE(bed.runUntil([&] { return contacts->localIdOf(70003) != 0; }));
    bed.queue.runUntilIdle();
    // Without a revision in the reply none is remembered, so the kind still counts as not listed.
    EXPECT_EQ(knownRevision(L"Contacts"), 0u);

    // Replies that arrive after the user logged out change nothing.
    bed.service.addContacts(user, 1);
    // Holding the replies fixes the order: both requests are sent while logged in, and their
    // answers can only come after the reset below.
    bed.service.holdReplies();
    const unsigned before = TQServerApi::completedForTesting();
    api()->list(L"Contacts", 3, false, 0, -1);
    api()->poll(PollManager::Revisions());
    test::MessagingReset::reset();
    bed.service.releaseReplies();
    ASSERT_TRUE(bed.waitForReplies(before, 2));
    // Runs whatever the late replies may have queued, so that the checks for no change are not
    // made too early.
    bed.queue.runUntilIdle();
    EXPECT_EQ(contacts->localIdOf(70004), TQInt64());
    EXPECT_TRUE(PollManager::getInstance()->revisions().empty());
    EXPECT_FALSE(PollManager::getInstance()->isTimerRunning());
    EXPECT_EQ(bed.sent("Messages/List"), 0);
    EXPECT_TRUE(bed.notices.empty());
}

TEST(TQServerApiAtTheFake, ManagersSendOneRequestOrNone)
{
    test::ServerTestBed bed;
    const uint64_t user = bed.logIn();
    MessageManager* messages = MessageManager::getInstance();
    DsObjectManager::Objects held = {message(3001, L"Unread"), message(3002, L"Read")};
    messages->handleDsObjects(held);
    const TQInt64 unread = messages->localIdOf(3001), read = messages->localIdOf(3002);
    // Both must be held, or setStatus() would send nothing for a different reason than the one
    // tested.
    ASSERT_TRUE(unread != 0 && read != 0);
    const unsigned before = TQServerApi::completedForTesting();

    messages->setStatus({read}, L"Read");          // nothing differs: no request
    messages->setStatus({unread, read}, L"Read");  // one request, one id
    std::vector<SendMessageW> nobody = {SendMessageW(L"to nobody", 0, {}, {}, {}, {}, {})};
    EXPECT_FALSE(messages->sendMessages(nobody));  // no recipient: no request
    std::vector<SendMessageW> mail = {
        SendMessageW(L"hello", 0, {}, {}, {}, {EmailRoute(L"new@example.com")}, {})};
    EXPECT_TRUE(messages->sendMessages(mail));
    ContactManager::getInstance()->deleteContacts({TQInt64(123456)}); // not held: none
    // Two replies stand for five calls: one flag and one send. The other three calls make no
    // request.
    ASSERT_TRUE(bed.waitForReplies(before, 2));

    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
    EXPECT_EQ(kinds(bed.service), (std::map<std::string, int>{{"Messages/Flag", 1}, {"Messages/Send", 1}}));
    const std::vector<Service::Request> requests = bed.service.requests();
    const std::string& flag = find(requests, "Flag")->envelope;
    EXPECT_NE(flag.find("<Id>3001</Id>"), std::string::npos);
    // The message that was already Read is left out of the request, not sent again with the same
    // status.
    EXPECT_EQ(flag.find("3002"), std::string::npos);
    // Resolving recipients moves an unknown address into Route. An empty Route here shows that
    // this was done on a copy.
    EXPECT_EQ(mail.front().Route.size(), 0u) << "the caller's message is not changed";
    // The service made a contact of the "Email:" recipient.
    EXPECT_EQ(bed.service.emailContacts(user), std::set<std::string>{"new@example.com"});
    // Sending the flag does not touch the held message. It stays Unread until the service reports
    // the change.
    EXPECT_EQ(messages->get(unread)->Status, L"Unread") << "the new status comes from the service";
}

TEST(TQServerApiAtTheFake, ARequestWithoutAUsableServerIsReportedAtOnce)
{
    test::ServerTestBed bed;
    bed.logIn();
    // A setting that is no host name is no service at all: no request is
    // made of it.
    test::applySetting("TQServerRequest", "Server", "no such\thost");
    const unsigned before = TQServerApi::completedForTesting();
    api()->flagMessages({3}, L"Read");
    api()->challenge();
    // Reported at once; nothing is left waiting (the leak check sees the
    // listener freed).
    EXPECT_EQ(bed.notices, (std::vector<std::string>{"No messaging service is configured. [icon.servererr]",
                                                     "No messaging service is configured. [icon.servererr]"}));
    // Both calls fail in the same way, but the challenge is an Auth request and so ends the login
    // as well.
    EXPECT_EQ(login()->state(), LoginManager::kLoginFailed);
    bed.queue.runUntilIdle();
    // A request that was refused before sending is not counted as completed, so waiting for a
    // reply to it would not end.
    EXPECT_EQ(TQServerApi::completedForTesting(), before);
    EXPECT_TRUE(bed.service.requests().empty());
}

TEST(TQServerApiAtTheFake, TheRetrievalWorkerLoadsTheStoreThenTicksThePoller)
{
    test::ServerTestBed bed("", true);
    const uint64_t user = bed.logIn();
    bed.service.addContacts(user, 3);
    api()->list(L"Contacts", 0, false, 0, -1);
    ASSERT_TRUE(bed.runUntil([] { return knownRevision(L"Contacts") != 0; }));
    ContactManager* contacts = ContactManager::getInstance();
    // Empties the manager but not the store. The contacts can then come back only by being loaded
    // from there.
    contacts->clear();
    ASSERT_EQ(contacts->localIdOf(70002), TQInt64());

    // The poll's reply waits until the tick's own interval is checked.
    bed.service.holdReplies();
    DsObjectRetrieveAsync::getInstance()->post(true);
    // The tick asks the service for changes; the objects reached the
    // manager before it.
    ASSERT_TRUE(bed.runUntil([&] { return bed.sent("Object/Poll") == 1; }));
    // The poll has been sent but its reply is held, so the contact cannot have come from the
    // service.
    EXPECT_NE(contacts->localIdOf(70002), TQInt64());
    // With the reply still held this is the interval set by the tick itself. It changes to 30 only
    // after the reply is released.
    EXPECT_EQ(PollManager::getInstance()->timerInterval(), 3600);
    bed.service.releaseReplies();
    ASSERT_TRUE(bed.settle());
    EXPECT_EQ(PollManager::getInstance()->timerInterval(), 30) << "the service's interval";
    DsObjectRetrieveAsync::getInstance()->restartForTesting();
}
