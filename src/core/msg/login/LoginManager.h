#pragma once

namespace tesvara {

// The login state, in its least form: nobody is ever signed in.
class LoginManager {
public:
    static LoginManager* getInstance();

    bool isLoggedIn() const { return false; }
    bool isLoggedOut() const { return true; }
    void logout() {}
};

} // namespace tesvara
