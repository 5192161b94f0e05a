// test-labels: msg-login threads
#include "core/msg/login/LoginManager.h"

#include "core/msg/net/TQServerError.h"
#include "core/utils/Digest.h"
#include "support/ConfigText.h"
#include "support/LogLines.h"
#include "support/LowSpeedWindow.h"
#include "support/MessagingServerTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tesvara;

namespace {

// Replies held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

typedef test::FakeMessagingService Service;
typedef std::vector<std::wstring> States;

LoginManager* manager()
{
    return LoginManager::getInstance();
}

// Logs in and runs the program's queue until the exchange has ended.
bool loginAndWait(test::ServerTestBed& bed, const std::wstring& name, const std::wstring& password)
{
    // A login over a live session leaves the logged-in state before login() returns, so the old
    // session cannot end the wait early. A failed login counts as logged out and ends it too: true
    // means that the exchange is over, and callers check the state for its outcome.
    manager()->login(name, password);
    return bed.runUntil([] { return manager()->isLoggedOut() || manager()->isLoggedIn(); });
}

// Ann's account, logged in with every reply of the login and its first
// poll handled; her user id, or 0 when that failed.
uint64_t logInAnn(test::ServerTestBed& bed)
{
    // The conditions run from left to right: the queue is settled only after a successful login,
    // and a failure at any step gives 0.
    const uint64_t user = bed.service.addAccount("ann", "pw");
    return loginAndWait(bed, L"ann", L"pw") && manager()->isLoggedIn() && bed.settle() ? user : 0;
}

// The correlation id of the first "Type/Method" request, as sent.
unsigned long long correlationOf(const test::ServerTestBed& bed, const std::string& kind, int skip = 0)
{
    // skip is lowered only when the kind matches, because && stops before it otherwise. With skip
    // 1 the first match is passed over and the second one returned.
    for (const Service::Request& request : bed.service.requests())
        if (request.type + "/" + request.method == kind && skip-- == 0)
            return std::strtoull(request.correlationId.c_str(), nullptr, 10);
    // A request that was not sent also reads as 0, so callers first wait until it has gone out.
    return 0;
}

LoginStore storedLogin()
{
    // The result of retrieve is not looked at: with nothing stored, callers see the row's user id
    // as 0.
    LoginStore row;
    DsObjectDb::getInstance()->retrieve(row);
    return row;
}

} // namespace

TEST(LoginManagerResponse, OnlyAToZAreLowered)
{
    const std::wstring challenge = L"c123";
    // The expected value is built by hand: the hash of the lowered name, the hash of the password
    // and the challenge, joined by colons. Changing the order, the separators or the inner hash
    // breaks agreement with the service.
    const std::wstring expected = sha256Hex(L"ann:" + sha256Hex(L"pw") + L":" + challenge);
    struct Case {
        const wchar_t* name;
        bool same;
    } cases[] = {
        {L"ann", true},
        {L"ANN", true},
        {L"aNn", true},
        {L"\u00c4nn", false}, // a capital outside A to Z stays as typed
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginManager::challengeResponse(c.name, L"pw", challenge) == expected, c.same) << toUtf8(c.name);
    // The capital and the small letter outside A to Z must give different responses, since neither
    // is folded into the other.
    EXPECT_NE(LoginManager::challengeResponse(L"\u00c4nn", L"pw", challenge),
              LoginManager::challengeResponse(L"\u00e4nn", L"pw", challenge));
    // The capitals NN are still lowered when the name also holds a letter outside A to Z.
    EXPECT_EQ(LoginManager::challengeResponse(L"\u00e4NN", L"pw", challenge),
              LoginManager::challengeResponse(L"\u00e4nn", L"pw", challenge));
    EXPECT_NE(LoginManager::challengeResponse(L"ann", L"PW", challenge), expected) << "the password keeps its case";
}

TEST(LoginManagerAtTheFake, ARealLoginAndAWrongPassword)
{
    test::ServerTestBed bed;
    const uint64_t user = bed.service.addAccount("ann", "pw");
    test::LoginStateLog log;
    // The account is "ann" but the name is typed as "ANN", so this login succeeds only if the
    // response is made from the lowered name.
    ASSERT_TRUE(loginAndWait(bed, L"ANN", L"pw"));
    EXPECT_EQ(log.states(), (States{LoginManager::kAuthorizing, LoginManager::kLoggedIn}));
    EXPECT_EQ(manager()->credentials().userId(), TQInt64(user));
    EXPECT_TRUE(manager()->credentials().isComplete());
    EXPECT_NE(manager()->myContactId(), TQInt64());
    EXPECT_FALSE(manager()->holdsTypedCredentialsForTesting());
    EXPECT_TRUE(storedLogin().isComplete());
    EXPECT_EQ(storedLogin().userId(), TQInt64(user));
    // The name goes out as typed; the fake checked the response.
    const std::vector<Service::Request> requests = bed.service.requests();
    // The second request is the one that carries the name; stopping here keeps the index below in
    // range.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_NE(requests[1].envelope.find("<Username>ANN</Username>"), std::string::npos);
    // The response is hexadecimal, and neither p nor w is a hexadecimal digit, so a hash cannot
    // match "pw" by chance.
    EXPECT_EQ(requests[1].envelope.find("pw"), std::string::npos) << "the password never leaves";
    // The first poll runs after the login is reported, so the queue has to settle before its
    // request is counted.
    ASSERT_TRUE(bed.settle());
    EXPECT_EQ(bed.sent("Contacts/List"), 1) << "the first poll";
    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());

    // A wrong password: the new login first ends the session.
    log.clear();
    // Logging in again from a live session shows up as kNotLoggedIn ahead of kAuthorizing in the
    // states below.
    ASSERT_TRUE(loginAndWait(bed, L"ann", L"nope"));
    EXPECT_EQ(log.states(), (States{LoginManager::kNotLoggedIn, LoginManager::kAuthorizing, LoginManager::kLoginFailed}));
    EXPECT_FALSE(manager()->holdsTypedCredentialsForTesting());
    EXPECT_FALSE(manager()->credentials().isComplete());
    EXPECT_NE(std::find(bed.notices.begin(), bed.notices.end(), "Login Failed [icon.servererr]"), bed.notices.end());
}

TEST(LoginManagerAtTheFake, LoginWhileLoggedInLogsOutFirst)
{
    test::ServerTestBed bed;
    // The first poll's List is answered before the session ends.
    ASSERT_NE(logInAnn(bed), 0u);
    test::LoginStateLog log;
    manager()->login(L"ann", L"pw");
    // Both changes happen inside login() itself, before the queue runs again.
    EXPECT_EQ(log.states(), (States{LoginManager::kNotLoggedIn, LoginManager::kAuthorizing}));
    // The challenge count includes the one from logInAnn, so 2 means that the new login has sent
    // its own.
    ASSERT_TRUE(bed.runUntil([&] { return bed.sent("Auth/Challenge") == 2 && bed.sent("Auth/Logout") == 1; }));
    // Sent in this order: the logout is signed with the old keys.
    EXPECT_LT(correlationOf(bed, "Auth/Logout"), correlationOf(bed, "Auth/Challenge", 1));
    ASSERT_TRUE(bed.runUntil([] { return manager()->isLoggedIn(); }));
    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
}

TEST(LoginManagerAtTheFake, TheSameStateIsAnnouncedOnce)
{
    test::ServerTestBed bed;
    test::LoginStateLog log;
    // The manager already is in this state, so the call adds nothing to the log; the expected list
    // at the end starts with the failure.
    manager()->setState(LoginManager::kNotLoggedIn);
    TQServerError error;
    error.errorCode = 1;
    manager()->handleLoginFailure(L"Authenticate", error);
    // The second failure finds the manager in kLoginFailed already and is not announced.
    manager()->handleLoginFailure(L"Authenticate", error);
    EXPECT_EQ(log.states(), States{LoginManager::kLoginFailed});
}

TEST(LoginManagerAtTheFake, LateRepliesBelongToTheirAttempt)
{
    test::ServerTestBed bed;
    bed.service.addAccount("ann", "pw");
    test::LoginStateLog log;

    // Logged out while the answer to the challenge is under way.
    bed.service.holdReplies("Auth/Authenticate");
    // Read before the login so that the replies to both the challenge and the held answer count
    // towards the two awaited below.
    unsigned before = TQServerApi::completedForTesting();
    manager()->login(L"ann", L"pw");
    ASSERT_TRUE(bed.runUntil([&] { return bed.sent("Auth/Authenticate") == 1; }));
    manager()->logout();
    bed.service.releaseReplies();
    ASSERT_TRUE(bed.waitForReplies(before, 2));
    bed.queue.runUntilIdle();
    // Neither kLoggedIn nor kLoginFailed follows the log-out: the released reply is dropped
    // because its attempt is over.
    EXPECT_EQ(log.states(), (States{LoginManager::kAuthorizing, LoginManager::kNotLoggedIn}));
    EXPECT_EQ(manager()->credentials().userId(), TQInt64());
    EXPECT_EQ(storedLogin().userId(), TQInt64()) << "nothing stored";
    EXPECT_EQ(bed.sent("Contacts/List"), 0);

    // A wrong password, then the right one before the first answer came
    // back: the late failure does not fail the new login.
    log.clear();
    bed.service.holdReplies("Auth/Authenticate");
    before = TQServerApi::completedForTesting();
    manager()->login(L"ann", L"wrong");
    ASSERT_TRUE(bed.runUntil([&] { return bed.sent("Auth/Authenticate") == 1; }));
    manager()->login(L"ann", L"pw");
    bed.service.releaseReplies();
    ASSERT_TRUE(bed.waitForReplies(before, 4));
    bed.queue.runUntilIdle();
    EXPECT_TRUE(manager()->isLoggedIn());
    // The second login ends the attempt in progress, hence kNotLoggedIn between the two
    // kAuthorizing entries. A late failure let through would add kLoginFailed.
    EXPECT_EQ(log.states(), (States{LoginManager::kAuthorizing, LoginManager::kNotLoggedIn,
                                    LoginManager::kAuthorizing, LoginManager::kLoggedIn}));
    // The streamed text is evaluated only when the check fails, and then there is a first notice
    // to show.
    EXPECT_TRUE(bed.notices.empty()) << bed.notices.front();
    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
}

TEST(LoginManagerAtTheFake, AnIncompleteRecordIsAFailedLogin)
{
    test::ServerTestBed bed;
    // Each record lacks one of the three parts, the user id or one of the two keys, so that every
    // part is shown to be required by itself.
    const LoginStore incomplete[] = {LoginStore(TQInt64(), L"s", L"k"), LoginStore(TQInt64(7), L"", L"k"),
                                     LoginStore(TQInt64(7), L"s", L"")};
    for (const LoginStore& record : incomplete) {
        // Set anew for each record, so that the kLoginFailed checked below comes from this record
        // and not from the one before.
        manager()->setState(LoginManager::kAuthorizing);
        manager()->handleLoginSuccess(record);
        EXPECT_EQ(manager()->state(), LoginManager::kLoginFailed) << record.text();
        EXPECT_EQ(manager()->myContactId(), TQInt64());
        EXPECT_EQ(storedLogin().userId(), TQInt64());
    }
}

TEST(LoginManagerAtTheFake, ASessionResumesInTheNextProcess)
{
    test::ServerTestBed bed;
    const uint64_t user = logInAnn(bed);
    ASSERT_NE(user, 0u);
    // Kept from before the restart, to compare with the key that the resumed session uses.
    const std::wstring secret = manager()->credentials().secretKey();

    bed.restartProcess();
    ASSERT_EQ(manager()->state(), LoginManager::kNotLoggedIn);
    test::LoginStateLog log;
    // Every launch asks; only the first posts.
    LoginManager::postResumeSession();
    LoginManager::postResumeSession();
    ASSERT_TRUE(bed.runUntil([] { return manager()->isLoggedIn(); }));
    bed.queue.runUntilIdle();
    LoginManager::postResumeSession();
    bed.queue.runUntilIdle();
    // The count covers the whole test: two calls before the login ended and one after it make a
    // single request.
    EXPECT_EQ(bed.sent("Auth/Reauthenticate"), 1);
    EXPECT_EQ(log.states(), (States{LoginManager::kAuthorizing, LoginManager::kLoggedIn}));
    EXPECT_EQ(manager()->credentials().userId(), TQInt64(user));
    EXPECT_EQ(manager()->credentials().secretKey(), secret);
    EXPECT_NE(manager()->myContactId(), TQInt64());

    // Logout keeps the user id and forgets the keys.
    ASSERT_TRUE(bed.settle());
    // The first poll of the resumed session is finished here, so that its replies do not mix with
    // the log-out that follows.
    log.clear();
    manager()->logout();
    EXPECT_EQ(log.states(), States{LoginManager::kNotLoggedIn});
    EXPECT_EQ(manager()->myContactId(), TQInt64());
    EXPECT_EQ(manager()->credentials().userId(), TQInt64());
    const LoginStore row = storedLogin();
    // The credentials in memory are back to user id 0 while the stored row still names the user
    // with both keys empty.
    EXPECT_EQ(row.userId(), TQInt64(user));
    EXPECT_TRUE(row.sessionKey().empty());
    EXPECT_TRUE(row.secretKey().empty());
    // The log-out request has to reach the service before the restart below ends this process's
    // exchange.
    ASSERT_TRUE(bed.runUntil([&] { return bed.sent("Auth/Logout") == 1; }));

    // Without keys there is nothing to resume.
    bed.restartProcess();
    LoginManager::postResumeSession();
    bed.queue.runUntilIdle();
    EXPECT_EQ(manager()->state(), LoginManager::kNotLoggedIn);
    // Still the one request from the first resume: a stored user id without keys is not enough to
    // ask the service.
    EXPECT_EQ(bed.sent("Auth/Reauthenticate"), 1);
    EXPECT_EQ(bed.service.problems(), std::vector<std::string>());
}

TEST(LoginManagerAtTheFake, ARefusedOrEmptySessionEndsTheResume)
{
    test::ServerTestBed bed;
    ASSERT_NE(logInAnn(bed), 0u);
    bed.restartProcess();
    bed.service.setFault(Service::Fault::Errors, 1, "5", "Session Expired");
    manager()->resumeSession();
    // resumeSession changes the state before it returns; the refusal arrives later through the
    // queue.
    EXPECT_EQ(manager()->state(), LoginManager::kAuthorizing);
    ASSERT_TRUE(bed.runUntil([] { return manager()->isLoggedOut(); }));
    EXPECT_EQ(manager()->state(), LoginManager::kLoginFailed);

    manager()->setState(LoginManager::kAuthorizing);
    // The handler is called directly with an empty session, which ends as kLoginExpired, unlike
    // the refusal above, which ends as kLoginFailed.
    manager()->handleReauthenticate(L"");
    EXPECT_EQ(manager()->state(), LoginManager::kLoginExpired);
    EXPECT_FALSE(PollManager::getInstance()->isTimerRunning());
}

TEST(LoginManagerAtTheFake, LogoutWithoutANetwork)
{
    test::ServerTestBed bed;
    ASSERT_NE(logInAnn(bed), 0u);
    test::LoginStateLog log;
    bed.service.setFault(Service::Fault::Drop);
    // Taken after the login has settled, so the one reply awaited below is that of the log-out.
    const unsigned before = TQServerApi::completedForTesting();
    manager()->logout();
    // The user is logged out at once, without waiting for the service; the lost connection is
    // announced afterwards as a second state.
    EXPECT_EQ(log.states(), States{LoginManager::kNotLoggedIn});
    ASSERT_TRUE(bed.waitForReplies(before, 1));
    EXPECT_EQ(log.states(), (States{LoginManager::kNotLoggedIn, LoginManager::kLoginFailed}));
    EXPECT_EQ(bed.notices, std::vector<std::string>{"Lost Connection to Server [icon.servererr]"});
}

TEST(LoginManagerAtTheFake, WithoutAServiceNothingIsSentAndSigningInSaysSo)
{
    test::ServerTestBed bed;
    ASSERT_NE(logInAnn(bed), 0u);
    bed.restartProcess();
    // The next start has no messaging service configured.
    test::applyConfigText("<Tesvara/>");
    // Both counts start after the first login's traffic. One is taken at the client and the other
    // at the fake, so a request is noticed whether or not it arrives.
    const unsigned posted = TQServerApi::postedForTesting();
    const size_t requests = bed.service.requests().size();
    test::LoginStateLog log;

    // The stored session is not resumed, and stays for a start with one.
    LoginManager::postResumeSession();
    // The posted and the direct way to resume are both tried, and neither may change the state or
    // show a notice.
    manager()->resumeSession();
    bed.queue.runUntilIdle();
    EXPECT_EQ(manager()->state(), LoginManager::kNotLoggedIn);
    EXPECT_FALSE(storedLogin().sessionKey().empty());
    EXPECT_TRUE(bed.notices.empty()) << "nobody asked";

    // Signing in says why it cannot.
    manager()->login(L"ann", L"pw");
    bed.queue.runUntilIdle();
    // Signing in still passes through kAuthorizing before it fails, although no request is posted.
    EXPECT_EQ(log.states(), (States{LoginManager::kAuthorizing, LoginManager::kLoginFailed}));
    EXPECT_EQ(bed.notices, std::vector<std::string>{"No messaging service is configured. [icon.servererr]"});
    EXPECT_EQ(TQServerApi::postedForTesting(), posted);
    EXPECT_EQ(bed.service.requests().size(), requests);
}
