#include "core/msg/login/LoginManager.h"

#include "core/msg/contact/ContactManager.h"
#include "core/msg/net/TQServerError.h"
#include "core/utils/TextUtils.h"

namespace tesvara {

sigslot::signal1<const std::wstring&> loginStateChanged;

const wchar_t* const LoginManager::kNotLoggedIn = L"Not Logged In";
const wchar_t* const LoginManager::kAuthorizing = L"Authorizing";
const wchar_t* const LoginManager::kLoggedIn = L"Logged In";
const wchar_t* const LoginManager::kLoginFailed = L"Login Failed";
const wchar_t* const LoginManager::kLoginExpired = L"Login Expired";

LoginManager* LoginManager::getInstance()
{
    static LoginManager* manager = new LoginManager;
    return manager;
}

LoginManager::LoginManager() : state_(kNotLoggedIn) {}

void LoginManager::setState(const std::wstring& state)
{
    if (state == state_)
        return;
    state_ = state;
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
    ContactManager* contacts = ContactManager::getInstance();
    contacts->ensureMyContact(credentials_.userId());
    myContactId_ = contacts->localIdOf(credentials_.userId());
}

void LoginManager::handleChallenge(const std::wstring&)
{
    replies_.push_back("challenge");
}

void LoginManager::handleLoginSuccess(const LoginStore& login)
{
    replies_.push_back("success " + toUtf8(login.userId().toString()));
}

void LoginManager::handleReauthenticate(const std::wstring&)
{
    replies_.push_back("reauthenticate");
}

void LoginManager::handleLoginFailure(const std::wstring& method, const TQServerError& error)
{
    replies_.push_back("failure " + toUtf8(method) + " " + std::to_string(error.errorCode));
}

} // namespace tesvara
