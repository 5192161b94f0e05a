/*
 * Converts the login record to and from its row in the table Login. The statement builders bind
 * the keys as values and log the SQL, while text() reports only whether each key is there. On
 * reading, selectCallback builds a record from the columns in the order selectStmt names them and
 * overwrites its target.
 */
#include "core/msg/login/LoginStore.h"

#include "core/utils/logging/LogStatement.h"

namespace tesvara {

namespace {

const char* const kTable = "Login";
const char* const kUserId = "UserId";
const char* const kSessionKey = "SessionKey";
const char* const kSecretKey = "SecretKey";

// Stands in for a key in log text: tells whether there is one without giving its characters or
// length.
const char* presence(const std::wstring& key)
{
    return key.empty() ? "empty" : "set";
}

} // namespace

// Reads by position, in the order of selectStmt. Columns that are not there leave their field
// empty or 0, which isComplete then reports as an incomplete record.
LoginStore::LoginStore(int columns, char** values)
{
    const std::vector<std::wstring> texts = columnTexts(columns, values);
    if (texts.size() > 0)
        userId_.setFromString(texts[0]);
    if (texts.size() > 1)
        sessionKey_ = texts[1];
    if (texts.size() > 2)
        secretKey_ = texts[2];
}

std::string LoginStore::text() const
{
    return "userId: " + std::to_string(userId_.value()) + ", sessionKey: " + presence(sessionKey_)
        + ", secretKey: " + presence(secretKey_) + "\n";
}

DbStatement LoginStore::createStmt()
{
    const DbStatement statement(DbUtil::createTable(
        kTable, {DbUtil::Column(kUserId, true, "", true), DbUtil::Column(kSessionKey, false, "(128)", false),
                 DbUtil::Column(kSecretKey, false, "(128)", false)}));
    TLOG_DEBUG << "LoginStore::createStmt: " << statement.sql();
    return statement;
}

DbStatement LoginStore::selectStmt()
{
    const DbStatement statement(std::string(DbUtil::kSelect) + kUserId + DbUtil::kComma + kSessionKey
                                + DbUtil::kComma + kSecretKey + DbUtil::kFrom + kTable);
    TLOG_DEBUG << "LoginStore::selectStmt: " << statement.sql();
    return statement;
}

// Binding keeps the keys out of the SQL text, so a quote in a key needs no escaping. Unlike the
// texts of DsObjectStore, the keys are bound without a terminating zero byte.
DbStatement LoginStore::insertStmt(const LoginStore& row)
{
    DbStatement statement(std::string(DbUtil::kInsertInto) + kTable + DbUtil::kOpen + kUserId + DbUtil::kComma
                          + kSessionKey + DbUtil::kComma + kSecretKey + DbUtil::kValues + DbUtil::placeholder(1)
                          + DbUtil::kComma + DbUtil::placeholder(2) + DbUtil::kComma + DbUtil::placeholder(3)
                          + DbUtil::kClose);
    statement.bind(DbValue::integer(row.userId_))
        .bind(DbValue::textOrNull(row.sessionKey_))
        .bind(DbValue::textOrNull(row.secretKey_));
    TLOG_DEBUG << "LoginStore::insertStmt: " << statement.sql();
    return statement;
}

// There is no WHERE, which is right only while the table holds at most one row. The user id isn't
// among the columns set, so the row keeps the one it was inserted with. The keys take placeholders
// 1 and 2 here, but 2 and 3 in insertStmt.
DbStatement LoginStore::updateStmt(const LoginStore& row)
{
    DbStatement statement(std::string(DbUtil::kUpdate) + kTable + DbUtil::kSet + kSessionKey + DbUtil::kEquals
                          + DbUtil::placeholder(1) + DbUtil::kComma + kSecretKey + DbUtil::kEquals
                          + DbUtil::placeholder(2));
    statement.bind(DbValue::textOrNull(row.sessionKey_)).bind(DbValue::textOrNull(row.secretKey_));
    TLOG_DEBUG << "LoginStore::updateStmt: " << statement.sql();
    return statement;
}

// The target must point to a LoginStore. Each row replaces it whole, so with several rows the last
// would win; a query without rows never gets here and leaves the target as it was.
int LoginStore::selectCallback(void* target, int columns, char** values, char**)
{
    LoginStore* login = static_cast<LoginStore*>(target);
    *login = LoginStore(columns, values);
    TLOG_DEBUG << "LoginStore::selectCallback: " << login->text();
    return 0;
}

} // namespace tesvara
