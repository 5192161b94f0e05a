/*
 * Runs the login session as a small state machine whose changes go out through loginStateChanged.
 * A typed login goes from login through handleChallenge to handleLoginSuccess, a stored one from
 * resumeSession to handleReauthenticate; both end in setLoggedIn, which starts polling. The record
 * in credentials_ is written to the database whenever its keys change through these paths, so a
 * later process can resume. The attempt number rises with each login, resume and logout, which
 * makes replies to earlier requests recognizable.
 */
#include "core/msg/login/LoginManager.h"

#include "core/msg/contact/ContactManager.h"
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/net/TQServerApi.h"
#include "core/msg/poll/PollManager.h"
#include "core/utils/Digest.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

sigslot::signal1<const std::wstring&> loginStateChanged;

const wchar_t* const LoginManager::kNotLoggedIn = L"Not Logged In";
const wchar_t* const LoginManager::kAuthorizing = L"Authorizing";
const wchar_t* const LoginManager::kLoggedIn = L"Logged In";
const wchar_t* const LoginManager::kLoginFailed = L"Login Failed";
const wchar_t* const LoginManager::kLoginExpired = L"Login Expired";

namespace {

// One flag for the process, since postResumeSession is static; only restartForTesting clears it.
bool resumePosted = false;

} // namespace

// Created on first use and never deleted, so the raw pointer bound in postResumeSession stays
// valid however late the queue runs it.
LoginManager* LoginManager::getInstance()
{
    static LoginManager* manager = new LoginManager;
    return manager;
}

LoginManager::LoginManager()
{
    resetFields();
}

// Sets the state directly, so no listener hears of it. attempt_ is left out on purpose: back at an
// old number, it could match a late reply.
void LoginManager::resetFields()
{
    userName_.clear();
    password_.clear();
    state_ = kNotLoggedIn;
    credentials_ = LoginStore();
    myContactId_ = TQInt64();
}

void LoginManager::restartForTesting()
{
    resetFields();
    ++attempt_;
    resumePosted = false;
}

// Fields are changed before the signal goes out, so listeners see the new state and may call back
// into the manager. Code after a setState call can't assume that the state is still the one it
// set.
void LoginManager::setState(const std::wstring& state)
{
    if (state == state_)
        return;
    state_ = state;
    // The typed name and password serve one exchange: whatever ends it
    // forgets them.
    if (state_ != kAuthorizing) {
        userName_.clear();
        password_.clear();
    }
    // A listener may change the state again: it hears this one unchanged.
    const std::wstring announced = state;
    loginStateChanged.emit(announced);
}

bool LoginManager::isLoggedOut() const
{
    return state_ == kNotLoggedIn || state_ == kLoginFailed || state_ == kLoginExpired;
}

void LoginManager::updateMyContact()
{
    // Without a user there is no own contact: one made for id 0 could never
    // be found again.
    if (credentials_.userId() == 0) {
        myContactId_ = TQInt64();
        return;
    }
    // The contact has to exist before its local id can be looked up.
    ContactManager* contacts = ContactManager::getInstance();
    contacts->ensureMyContact(credentials_.userId());
    myContactId_ = contacts->localIdOf(credentials_.userId());
}

// Only A to Z are lowered, so the result doesn't depend on the locale. For the name "Ann", the
// password "pw" and the challenge "c1", the hashed text is "ann:" + sha256Hex("pw") + ":c1".
std::wstring LoginManager::challengeResponse(const std::wstring& userName, const std::wstring& password,
                                             const std::wstring& challenge)
{
    std::wstring lowered = userName;
    for (wchar_t& c : lowered)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return sha256Hex(lowered + L":" + sha256Hex(password) + L":" + challenge);
}

void LoginManager::login(const std::wstring& userName, const std::wstring& password)
{
    if (!isLoggedOut())
        logout();
    ++attempt_;
    setState(kAuthorizing);
    // Kept only now because the logout above ends in resetFields, which would empty them.
    userName_ = userName;
    password_ = password;
    TQServerApi::getInstance()->challenge();
}

void LoginManager::handleChallenge(const std::wstring& challenge)
{
    // Only a login under way answers a challenge.
    if (state_ != kAuthorizing)
        return;
    const std::wstring response = challengeResponse(userName_, password_, challenge);
    // A copy, because the member is emptied before the request goes out; the response above
    // likewise had to be computed first.
    const std::wstring userName = userName_;
    userName_.clear();
    password_.clear();
    TQServerApi::getInstance()->authenticate(userName, challenge, response);
}

void LoginManager::handleLoginSuccess(const LoginStore& login)
{
    // Without an id and both keys no signed request could ever be sent:
    // that is no session.
    if (!login.isComplete()) {
        TLOG_INFO << "Login failed: the service's login record is incomplete";
        setState(kLoginFailed);
        return;
    }
    // The record, the own contact and the stored row are in place before setLoggedIn announces the
    // state, so a listener can already use credentials() and myContactId().
    credentials_ = login;
    updateMyContact();
    DsObjectDb::getInstance()->store(credentials_);
    setLoggedIn();
    TLOG_INFO << "Login successful";
}

void LoginManager::setLoggedIn()
{
    setState(kLoggedIn);
    PollManager* poll = PollManager::getInstance();
    // Asked again because a listener may have ended the session during the signal.
    if (isLoggedIn())
        poll->startAfterLogin();
    poll->attachToLogin();
}

void LoginManager::postResumeSession()
{
    if (resumePosted)
        return;
    resumePosted = true;
    ThreadQueue::getInstance()->post(boost::bind(&LoginManager::resumeSession, getInstance()));
}

void LoginManager::resumeSession()
{
    // Without a service there is nothing to resume against; the stored
    // login waits for a start that has one.
    if (isLoggedIn() || !TQServerRequest::isServiceConfigured())
        return;
    DsObjectDb::getInstance()->retrieve(credentials_);
    // After a logout the stored keys are empty, so the resume stops here with the state unchanged.
    if (credentials_.sessionKey().empty() || credentials_.secretKey().empty())
        return;
    ++attempt_;
    setState(kAuthorizing);
    TQServerApi::getInstance()->reauthenticate();
}

void LoginManager::handleReauthenticate(const std::wstring& session)
{
    if (session.empty()) {
        setState(kLoginExpired);
        return;
    }
    // Comes before setLoggedIn so that polling starts with the new session key.
    keepSession(session);
    setLoggedIn();
}

void LoginManager::keepSession(const std::wstring& session)
{
    if (session.empty() || credentials_.userId() == 0 || credentials_.secretKey().empty())
        return;
    credentials_ = LoginStore(credentials_.userId(), session, credentials_.secretKey());
    updateMyContact();
    DsObjectDb::getInstance()->store(credentials_);
}

// Only the state changes: the record in memory and in the database stays as it was.
void LoginManager::handleLoginFailure(const std::wstring&, const TQServerError&)
{
    TLOG_INFO << "Login failed";
    setState(kLoginFailed);
}

// The user id stays, since the row is stored only for an id other than 0; with an id of 0 just the
// copy in memory is emptied.
void LoginManager::clearCredentials()
{
    credentials_ = LoginStore(credentials_.userId(), std::wstring(), std::wstring());
    if (credentials_.userId() != 0)
        DsObjectDb::getInstance()->store(credentials_);
}

void LoginManager::logout()
{
    TLOG_INFO << "LoginManager::logout";
    // Replies still under way belong to the session that ends here.
    ++attempt_;
    PollManager* poll = PollManager::getInstance();
    poll->detachFromLogin();
    // Sent before clearCredentials, while the record still holds its keys.
    TQServerApi::getInstance()->logout();
    clearCredentials();
    poll->reset();
    // Announces the end of a session or exchange under way. From "Login Failed" or "Login Expired"
    // the state returns to its first value in resetFields, without a signal.
    if (state_ == kAuthorizing || state_ == kLoggedIn)
        setState(kNotLoggedIn);
    resetFields();
}

} // namespace tesvara
