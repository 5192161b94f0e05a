#pragma once

#include <cstdint>

namespace tesvara {

// The login state, in its least form: nobody is ever signed in.
class LoginManager {
public:
    static LoginManager* getInstance();

    bool isLoggedIn() const { return false; }
    bool isLoggedOut() const { return true; }
    void logout() {}
    // The local id of the user's own contact; 0 while nobody is signed in.
    uint64_t myContactId() const { return 0; }
};

} // namespace tesvara
