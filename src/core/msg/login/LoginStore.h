#pragma once

#include "core/msg/db/DbUtil.h"
#include "core/msg/db/Persistable.h"
#include "core/msg/dsobject/TQInt.h"

#include <string>

namespace tesvara {

// The login record: the user's id and the two keys the service hands out at
// login. It is the login manager's credentials and the one row of the table
// Login, the only place the keys are kept (a resumed session needs them).
class LoginStore : public Persistable {
public:
    LoginStore() {}
    LoginStore(const TQInt64& userId, const std::wstring& sessionKey, const std::wstring& secretKey)
        : userId_(userId), sessionKey_(sessionKey), secretKey_(secretKey)
    {
    }
    // Columns user id, session key, secret key.
    LoginStore(int columns, char** values);
    LoginStore(const LoginStore&) = default;
    LoginStore& operator=(const LoginStore&) = default;

    const TQInt64& userId() const { return userId_; }
    const std::wstring& sessionKey() const { return sessionKey_; }
    const std::wstring& secretKey() const { return secretKey_; }
    // A user id and both keys.
    bool isComplete() const { return userId_ != 0 && !sessionKey_.empty() && !secretKey_.empty(); }

    // "userId: " + id + ", sessionKey: " + "set" or "empty" + ", secretKey: "
    // + "set" or "empty" + "\n": the keys are secrets and never reach a log.
    std::string text() const;

    static DbStatement createStmt();
    static DbStatement selectStmt();
    static DbStatement insertStmt(const LoginStore& row);
    // Sets both keys of every row (there is at most one).
    static DbStatement updateStmt(const LoginStore& row);

    // Copies the row into the LoginStore target.
    static int selectCallback(void* target, int columns, char** values, char** names);

private:
    TQInt64 userId_;
    std::wstring sessionKey_;
    std::wstring secretKey_;
};

} // namespace tesvara
