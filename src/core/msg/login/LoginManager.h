#pragma once

#include "core/msg/dsobject/TQInt.h"
#include "core/msg/login/LoginStore.h"
#include "core/utils/sigslot.h"

#include <cstdint>
#include <string>

namespace tesvara {

struct TQServerError;

// Carries the new login state whenever it changes: "Not Logged In",
// "Authorizing", "Logged In", "Login Failed" or "Login Expired". Lives for
// the whole process; listeners run on the thread that changes the state.
extern sigslot::signal1<const std::wstring&> loginStateChanged;

// The user's session with the messaging service: the login state, the login
// record and the user's own contact, and the challenge-response exchange
// that opens a session. Program's thread.
//
// One instance lives for the whole process: logout returns it to its first
// values, so nobody is left holding a deleted manager. Every login, session
// resume and logout starts a new attempt; the Auth replies of an earlier
// attempt are dropped (TQServerApi asks isCurrentAttempt), so a late reply
// can neither log a user back in nor fail a newer login.
class LoginManager {
public:
    static const wchar_t* const kNotLoggedIn;  // "Not Logged In"
    static const wchar_t* const kAuthorizing;  // "Authorizing"
    static const wchar_t* const kLoggedIn;     // "Logged In"
    static const wchar_t* const kLoginFailed;  // "Login Failed"
    static const wchar_t* const kLoginExpired; // "Login Expired"

    static LoginManager* getInstance();

    // Starts a login; a session or exchange under way is logged out first.
    void login(const std::wstring& userName, const std::wstring& password);
    // Ends the session: Auth/Logout, the keys cleared in the stored row,
    // polling reset, and the manager back at its first values.
    void logout();
    // The first call in the process posts resumeSession; later calls do
    // nothing.
    static void postResumeSession();
    // Continues the stored session when both keys are stored and a service
    // is configured.
    void resumeSession();

    // The server's answers to the login exchange; program's thread.
    void handleChallenge(const std::wstring& challenge);
    void handleLoginSuccess(const LoginStore& login);
    void handleReauthenticate(const std::wstring& session);
    void handleLoginFailure(const std::wstring& method, const TQServerError& error);

    const std::wstring& state() const { return state_; }
    // Changes the state and announces it; the same state again does nothing.
    void setState(const std::wstring& state);
    bool isLoggedIn() const { return state_ == kLoggedIn; }
    // "Not Logged In", "Login Failed" or "Login Expired"; "Authorizing" is
    // neither logged in nor logged out.
    bool isLoggedOut() const;

    const LoginStore& credentials() const { return credentials_; }
    // The local id of the user's own contact; 0 until a user logs in.
    const TQInt64& myContactId() const { return myContactId_; }
    // Makes sure the contact manager holds the user's own contact and keeps
    // its local id.
    void updateMyContact();

    // "Logged In", then the first poll and the poll timer.
    void setLoggedIn();
    // Takes a resumed session's key when the record has a user and a secret;
    // stores the row.
    void keepSession(const std::wstring& session);
    // Empties both keys; a row with a user id is stored so.
    void clearCredentials();

    // sha256Hex(L + ":" + sha256Hex(password) + ":" + challenge), L being the
    // name with A to Z lowered and every other character kept.
    static std::wstring challengeResponse(const std::wstring& userName, const std::wstring& password,
                                          const std::wstring& challenge);

    // The attempt Auth requests sent now belong to.
    uint64_t currentAttempt() const { return attempt_; }
    bool isCurrentAttempt(uint64_t attempt) const { return attempt == attempt_; }

    // Whether a typed name or password is still held.
    bool holdsTypedCredentialsForTesting() const { return !userName_.empty() || !password_.empty(); }
    // The record a successful login would keep.
    void setCredentialsForTesting(const LoginStore& credentials) { credentials_ = credentials; }
    // Back at the first values, and postResumeSession armed again, as in a
    // new process; nothing is sent, stored or announced.
    void restartForTesting();

private:
    LoginManager();

    // The first values, as a new manager has them.
    void resetFields();

    std::wstring userName_;
    std::wstring password_;
    std::wstring state_;
    LoginStore credentials_;
    TQInt64 myContactId_;
    uint64_t attempt_ = 0;
};

} // namespace tesvara
