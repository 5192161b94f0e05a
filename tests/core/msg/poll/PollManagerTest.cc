// test-labels: msg-login threads
#include "core/msg/poll/PollManager.h"

#include "core/msg/contact/ContactManager.h"
#include "core/msg/net/DsObjectRetrieveAsync.h"
#include "support/LogLines.h"
#include "support/LowSpeedWindow.h"
#include "support/MessagingServerTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// Replies held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

typedef test::FakeMessagingService Service;

// Looks the singleton up on each call, so no pointer to it is kept between tests.
PollManager* poller()
{
    return PollManager::getInstance();
}

// The "PollManager" configuration domain with these keys.
std::string pollDomain(const std::string& keys)
{
    return "<PollManager>" + keys + "</PollManager>";
}

// The service and the client with the poller as the configuration makes it,
// on the test clock; the user's account is "ann".
class PollBed {
public:
    // Both defaults leave the bed with no extra configuration and no stored objects. The domains
    // text is handed on to the bed, so the configuration is there before a login starts the
    // poller.
    explicit PollBed(const std::string& domains = std::string(), bool storeObjects = false)
        : bed("", storeObjects, domains), user(bed.service.addAccount("ann", "pw"))
    {
    }

    // Logs in and waits until the first poll is answered.
    bool logIn()
    {
        // login() only starts the exchange, so the queue is run until the state is reached. If
        // that never happens, the && returns false without settling, and the caller's ASSERT_TRUE
        // stops the test.
        LoginManager::getInstance()->login(L"ann", L"pw");
        return bed.runUntil([] { return LoginManager::getInstance()->isLoggedIn(); }) && bed.settle();
    }

    // Ids count up from 90000 on each call, so nine messages get 90000 to 90008. A second call on
    // the same bed would repeat them.
    void addMessages(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            bed.service.addObject(user, "Messages",
                                  "<Message><Id>" + std::to_string(90000 + i) + "</Id><Body>hi</Body></Message>");
    }

    // Moves the clock on and handles what the timer set off.
    bool step(double seconds)
    {
        // The clock alone only makes the timer due. settle() then handles the tick and the
        // requests it sends, and its result is what the caller checks.
        clock.step(seconds);
        return bed.settle();
    }

    // The order of these members matters, as they are built from top to bottom: the clock is in
    // place before the bed, and the bed's service exists before the account is added to it.
    test::TestClock clock;
    test::ServerTestBed bed;
    uint64_t user;
};

} // namespace

TEST(PollManagerAtTheFake, TheFirstLoginListsThenTicksPollAndListWhatChanged)
{
    PollBed poll;
    poll.bed.service.addContacts(poll.user, 5);
    poll.addMessages(9);
    // Set before the login, yet the timer still starts at 1800 below: the service's interval only
    // arrives with the reply to an Object/Poll, and the login sends none.
    poll.bed.service.setPollInterval("600");
    ASSERT_TRUE(poll.logIn());
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 1);
    // Each added contact raises the revision by one, so five contacts give revision 5.
    EXPECT_EQ(poller()->knownRevision(L"Contacts"), 5u);
    EXPECT_TRUE(poller()->isTimerRunning());
    EXPECT_EQ(poller()->timerInterval(), 1800);

    // One second short of the 1800 s interval, so nothing may be sent yet. The single second added
    // below makes the tick due.
    ASSERT_TRUE(poll.step(1799));
    EXPECT_EQ(poll.bed.sent("Object/Poll"), 0);
    // The tick re-arms at an hour until the reply sets the service's 600 s.
    poll.bed.service.holdReplies("Object/Poll");
    // Clock and queue are moved by hand here, because the interval has to be read while the reply
    // is held back. PollBed::step() would go on to settle.
    poll.clock.step(1);
    poll.bed.queue.runUntilIdle();
    EXPECT_EQ(poller()->timerInterval(), 3600);
    poll.bed.service.releaseReplies();
    ASSERT_TRUE(poll.bed.settle());
    EXPECT_EQ(poll.bed.sent("Object/Poll"), 1);
    // The messages were never listed, so their revision 9 is news. The contacts' revision 5 equals
    // the one kept from the login.
    EXPECT_EQ(poll.bed.sent("Messages/List"), 1);
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 1) << "revision 5 is known";
    EXPECT_EQ(poller()->knownRevision(L"Messages"), 9u);
    EXPECT_EQ(poller()->timerInterval(), 600);
    EXPECT_TRUE(poller()->isTimerRunning());

    // New contacts: the next reply lists them, and only them.
    poll.bed.service.addContacts(poll.user, 2);
    // Counted from the reply that set 600 s. Two more contacts move the revision from 5 to 7,
    // while the messages stay at 9.
    ASSERT_TRUE(poll.step(600));
    EXPECT_EQ(poll.bed.sent("Object/Poll"), 2);
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 2);
    EXPECT_EQ(poll.bed.sent("Messages/List"), 1);
    EXPECT_EQ(poller()->knownRevision(L"Contacts"), 7u);
    // The poll carried the known revisions.
    const std::vector<Service::Request> requests = poll.bed.service.requests();
    // Searches from the back, since the first poll is in the list too. The last poll left before
    // its reply led to the new List, so it carries contacts revision 5 and not 7.
    const auto last = std::find_if(requests.rbegin(), requests.rend(),
                                   [](const Service::Request& r) { return r.method == "Poll"; });
    // The iterator is dereferenced next, so the test has to stop here if no poll was recorded.
    ASSERT_NE(last, requests.rend());
    EXPECT_NE(last->envelope.find("<ContactsRevision>5</ContactsRevision>"), std::string::npos);
    EXPECT_NE(last->envelope.find("<MessagesRevision>9</MessagesRevision>"), std::string::npos);
    EXPECT_EQ(poll.bed.service.problems(), std::vector<std::string>());
}

TEST(PollManagerAtTheFake, TheServicesIntervalIsKeptWithinBounds)
{
    // Numbers are held between 2 s and a day: 0.001 and -5 become 2, and 1e12 becomes 86400. Zero,
    // a word and an empty text all give 1800. That is set by the reply, since the tick itself had
    // left the timer at 3600.
    const struct {
        const char* interval;
        double timer;
    } cases[] = {
        {"600", 600},     {"0.001", 2},    {"-5", 2},        {"1e12", 86400},
        {"86400", 86400}, {"0", 1800},     {"soon", 1800},   {"", 1800},
    };
    for (const auto& c : cases) {
        // A fresh bed for each case starts the request counts at zero and the timer at its default
        // of 1800.
        PollBed poll;
        // The login's List makes revision 1 known, so the poll's reply has nothing new and the
        // count of Contacts/List stays at 1.
        poll.bed.service.addContacts(poll.user, 1);
        poll.bed.service.setPollInterval(c.interval);
        ASSERT_TRUE(poll.logIn());
        ASSERT_TRUE(poll.step(1800));
        EXPECT_EQ(poll.bed.sent("Object/Poll"), 1) << c.interval;
        EXPECT_EQ(poller()->timerInterval(), c.timer) << c.interval;
        EXPECT_TRUE(poller()->isTimerRunning()) << c.interval;
        // No messages: MessagesRevision 0 lists nothing.
        EXPECT_EQ(poll.bed.sent("Messages/List"), 0) << c.interval;
        EXPECT_EQ(poll.bed.sent("Contacts/List"), 1) << c.interval;
    }
}

TEST(PollManagerAtTheFake, ASecondPollDuringAListIsSkipped)
{
    PollBed poll;
    test::DebugLogging debug;
    test::LogLines log;
    // PollBed::logIn() would settle and so let the first List finish. Waiting for the logged-in
    // state alone leaves that List open.
    LoginManager::getInstance()->login(L"ann", L"pw");
    ASSERT_TRUE(poll.bed.runUntil([] { return LoginManager::getInstance()->isLoggedIn(); }));
    // The first poll's Contacts/List is still under way.
    poller()->poll();
    ASSERT_TRUE(poll.bed.settle());
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 1);
    // The count of requests shows that no second List went out; the log line shows that the skip
    // was the reason.
    EXPECT_EQ(log.matching("PollManager::list (Contacts) in progress, skipping").size(), 1u);
    // Answered: the next one goes out.
    poller()->poll();
    ASSERT_TRUE(poll.bed.settle());
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 2);
}

TEST(PollManagerAtTheFake, AListThatEndsWithoutARevisionIsAskedAgain)
{
    PollBed poll;
    poll.bed.service.addContacts(poll.user, 3);
    // Must be set before the login, whose List it is to spoil. The next List does bring revision
    // 3, so the fault is used up by then.
    poll.bed.service.setFault(Service::Fault::ListWithoutRevision);
    ASSERT_TRUE(poll.logIn());
    // The contacts did arrive, but without a revision the poller stays at 0 and so asks again at
    // the next tick.
    EXPECT_EQ(poller()->knownRevision(L"Contacts"), 0u);
    ASSERT_TRUE(poll.step(1800));
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 2) << "the next tick's poll lists again";
    EXPECT_EQ(poller()->knownRevision(L"Contacts"), 3u);

    // A List that failed outright.
    poll.addMessages(1);
    poll.bed.service.setFault(Service::Fault::Errors, 1, "7", "Busy");
    // Calls list() directly, with no tick or poll before it. The second call has to go out as
    // well, so a failed List must not leave its type marked as in progress. The count of 2
    // includes the failed one.
    poller()->list(L"Messages", false);
    ASSERT_TRUE(poll.bed.settle());
    poller()->list(L"Messages", false);
    ASSERT_TRUE(poll.bed.settle());
    EXPECT_EQ(poll.bed.sent("Messages/List"), 2);
    EXPECT_EQ(poller()->knownRevision(L"Messages"), 1u);
}

TEST(PollManagerAtTheFake, ActivityStatesSetTheInterval)
{
    PollBed poll;
    // Logged out: ignored.
    poller()->setActivityState(PollManager::kChatActive);
    EXPECT_EQ(poller()->activityState(), PollManager::kTesvaraActive);
    EXPECT_FALSE(poller()->isTimerRunning());

    ASSERT_TRUE(poll.logIn());
    poller()->setActivityState(PollManager::kChatActive);
    EXPECT_EQ(poller()->activityState(), PollManager::kChatActive);
    EXPECT_EQ(poller()->timerInterval(), 2);
    // The short interval is due after two seconds. The reply to this poll then replaces it.
    ASSERT_TRUE(poll.step(2));
    EXPECT_EQ(poll.bed.sent("Object/Poll"), 1);
    // The reply's 30 s stands until the state changes again.
    EXPECT_EQ(poller()->timerInterval(), 30);

    // An unknown state keeps the current one and restarts its interval.
    poller()->setActivityState(L"Busy");
    EXPECT_EQ(poller()->activityState(), PollManager::kChatActive);
    EXPECT_EQ(poller()->timerInterval(), 2);
    poller()->setActivityState(PollManager::kTesvaraInactive);
    EXPECT_EQ(poller()->timerInterval(), 3600);
    EXPECT_TRUE(poller()->isTimerRunning());

    // Logging out stops the timer; a later login starts it again.
    LoginManager::getInstance()->logout();
    // Checked before the queue runs again, so the timer must stop within the logout() call itself.
    EXPECT_FALSE(poller()->isTimerRunning());
    EXPECT_FALSE(poller()->isAttachedToLogin());
    EXPECT_EQ(poller()->activityState(), PollManager::kTesvaraActive);
    // Lets the logout finish before the same account logs in again.
    ASSERT_TRUE(poll.bed.settle());
    ASSERT_TRUE(poll.logIn());
    EXPECT_TRUE(poller()->isTimerRunning());
    EXPECT_TRUE(poller()->isAttachedToLogin());
}

TEST(PollManagerAtTheFake, ConfiguredIntervalsAndStyles)
{
    {
        // Each block has its own bed, which is gone at the closing brace, so no configuration is
        // carried into the next block.
        PollBed poll(pollDomain("<TesvaraActive>600</TesvaraActive>"));
        EXPECT_EQ(poller()->intervalFor(PollManager::kTesvaraActive), 600);
        EXPECT_EQ(poller()->intervalFor(PollManager::kChatActive), 2);
        EXPECT_EQ(poller()->intervalFor(PollManager::kTesvaraInactive), 3600);
        // An unknown state has interval 0, the value at which no timer runs.
        EXPECT_EQ(poller()->intervalFor(L"Busy"), 0);
        ASSERT_TRUE(poll.logIn());
        EXPECT_EQ(poller()->timerInterval(), 600);
    }
    {
        // No timer ever runs at an interval of 0, and nothing breaks.
        PollBed poll(pollDomain("<TesvaraActive>0</TesvaraActive>"));
        ASSERT_TRUE(poll.logIn());
        EXPECT_EQ(poll.bed.sent("Contacts/List"), 1);
        EXPECT_FALSE(poller()->isTimerRunning());
        // Longer than both the default 1800 s and the one-hour re-arm, so a timer running at
        // either would have polled.
        ASSERT_TRUE(poll.step(7200));
        EXPECT_EQ(poll.bed.sent("Object/Poll"), 0);
        poller()->setActivityState(PollManager::kChatActive);
        EXPECT_TRUE(poller()->isTimerRunning());
        EXPECT_EQ(poller()->timerInterval(), 2);
    }
    {
        PollBed poll(pollDomain("<Style>None</Style>"));
        EXPECT_EQ(PollManager::pollStyle(), PollManager::StyleNone);
        ASSERT_TRUE(poll.logIn());
        EXPECT_EQ(poll.bed.sent("Contacts/List"), 1) << "the login still lists";
        // Two steps, because a tick re-arms the timer at an hour: the first would be due at 1800
        // s, the second 3600 s later. With this style neither sends a request.
        ASSERT_TRUE(poll.step(1800));
        ASSERT_TRUE(poll.step(3600));
        EXPECT_EQ(poll.bed.service.requests().size(), 3u) << "Challenge, Authenticate, Contacts/List";
    }
    {
        PollBed poll(pollDomain("<Style>Heavy</Style>"));
        ASSERT_TRUE(poll.logIn());
        ASSERT_TRUE(poll.step(1800));
        ASSERT_TRUE(poll.step(3600));
        // One List from the login and one from each of the two ticks.
        EXPECT_EQ(poll.bed.sent("Contacts/List"), 3) << "every tick lists the contacts";
        EXPECT_EQ(poll.bed.sent("Object/Poll"), 0);
    }
    {
        // Case matters; an unknown style keeps the one before.
        PollBed poll(pollDomain("<Style>heavy</Style>"));
        // The misspelt style leaves the default in force.
        EXPECT_EQ(PollManager::pollStyle(), PollManager::StyleLight);
    }
}

TEST(PollManagerAtTheFake, TheNextProcessLoadsTheCacheThenPolls)
{
    // Objects are stored here, unlike in the other tests, so that the second process finds
    // something to load.
    PollBed poll("", true);
    poll.bed.service.addContacts(poll.user, 4);
    ASSERT_TRUE(poll.logIn());
    EXPECT_EQ(poller()->knownRevision(L"Contacts"), 4u);

    poll.bed.restartProcess();
    ContactManager* contacts = ContactManager::getInstance();
    // Nothing is in memory right after the restart, so the ids found further down can only have
    // come in after this point.
    ASSERT_EQ(contacts->localIdOf(70001), TQInt64());
    LoginManager::getInstance()->resumeSession();
    // The clock is not moved: resuming the session polls by itself. The service outlives the
    // restart, so its counts cover both processes.
    ASSERT_TRUE(poll.bed.runUntil([&] { return poll.bed.sent("Object/Poll") == 1; }));
    ASSERT_TRUE(poll.bed.settle());
    // The stored objects and revision, loaded on the retrieval worker.
    EXPECT_TRUE(DsObjectRetrieveAsync::getInstance()->isStartedForTesting());
    EXPECT_NE(contacts->localIdOf(70001), TQInt64());
    // Four contacts have ids 70001 to 70004; the first and the last stand for the whole set.
    EXPECT_NE(contacts->localIdOf(70004), TQInt64());
    EXPECT_EQ(poller()->knownRevision(L"Contacts"), 4u);
    EXPECT_EQ(poll.bed.sent("Contacts/List"), 1) << "nothing new to list";
    EXPECT_EQ(poll.bed.service.problems(), std::vector<std::string>());
    // The worker is a singleton shared by later tests, so it is restarted before this one ends.
    DsObjectRetrieveAsync::getInstance()->restartForTesting();
}
