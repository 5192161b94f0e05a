#pragma once

#include "core/msg/dsobject/TQInt.h"
#include "core/msg/login/LoginStore.h"
#include "core/utils/sigslot.h"

#include <string>
#include <vector>

namespace tesvara {

struct TQServerError;

// Carries the new login state whenever it changes: "Not Logged In",
// "Authorizing", "Logged In", "Login Failed" or "Login Expired". Lives for
// the whole process; listeners run on the thread that changes the state.
extern sigslot::signal1<const std::wstring&> loginStateChanged;

// The user's session with the messaging service: the login state, the login
// record and the user's own contact. Program's thread. Least form beyond
// these: the login exchange, session resume and polling come later, logout
// does nothing, and the server's replies (handleChallenge and the others)
// are only recorded.
class LoginManager {
public:
    static const wchar_t* const kNotLoggedIn;  // "Not Logged In"
    static const wchar_t* const kAuthorizing;  // "Authorizing"
    static const wchar_t* const kLoggedIn;     // "Logged In"
    static const wchar_t* const kLoginFailed;  // "Login Failed"
    static const wchar_t* const kLoginExpired; // "Login Expired"

    static LoginManager* getInstance();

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

    void logout() {}

    // The server's answers to the login exchange; program's thread.
    void handleChallenge(const std::wstring& challenge);
    void handleLoginSuccess(const LoginStore& login);
    void handleReauthenticate(const std::wstring& sessionKey);
    void handleLoginFailure(const std::wstring& method, const TQServerError& error);

    // What the server's replies handed over, one line each: "challenge",
    // "success <user id>", "reauthenticate", "failure <method> <code>". The
    // keys and the challenge are secrets and not kept.
    const std::vector<std::string>& repliesForTesting() const { return replies_; }
    void clearRepliesForTesting() { replies_.clear(); }

    // The record a successful login would keep.
    void setCredentialsForTesting(const LoginStore& credentials) { credentials_ = credentials; }

private:
    LoginManager();

    std::wstring state_;
    LoginStore credentials_;
    TQInt64 myContactId_;
    std::vector<std::string> replies_;
};

} // namespace tesvara
