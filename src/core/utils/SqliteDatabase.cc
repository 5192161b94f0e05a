#include "core/utils/SqliteDatabase.h"

#include "core/utils/AppData.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"

#include <sqlite3.h>

namespace tesvara {

namespace {

const int busyTimeoutMs = 5000;

} // namespace

std::wstring sqliteResultName(int code)
{
    static const wchar_t* const names[] = {
        L"SQLITE_OK", L"SQLITE_ERROR", L"SQLITE_INTERNAL", L"SQLITE_PERM",
        L"SQLITE_ABORT", L"SQLITE_BUSY", L"SQLITE_LOCKED", L"SQLITE_NOMEM",
        L"SQLITE_READONLY", L"SQLITE_INTERRUPT", L"SQLITE_IOERR", L"SQLITE_CORRUPT",
        L"SQLITE_NOTFOUND", L"SQLITE_FULL", L"SQLITE_CANTOPEN", L"SQLITE_PROTOCOL",
        L"SQLITE_EMPTY", L"SQLITE_SCHEMA", L"SQLITE_TOOBIG", L"SQLITE_CONSTRAINT",
        L"SQLITE_MISMATCH", L"SQLITE_MISUSE", L"SQLITE_NOLFS", L"SQLITE_AUTH",
        L"SQLITE_FORMAT", L"SQLITE_RANGE",
    };
    if (code >= 0 && code < static_cast<int>(sizeof(names) / sizeof(names[0])))
        return names[code];
    if (code == SQLITE_ROW)
        return L"SQLITE_ROW";
    if (code == SQLITE_DONE)
        return L"SQLITE_DONE";
    return L"UNKNOWN_ERROR";
}

std::wstring sqliteWrapperVersion()
{
    return L"3.5.7";
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::existsReadOnly(const std::wstring& name)
{
    return existsReadOnlyAtPath(AppData::getInstance()->getFilePath(name));
}

bool SqliteDatabase::open(const std::wstring& name)
{
    return openAtPath(AppData::getInstance()->getFilePath(name));
}

bool SqliteDatabase::existsReadOnlyAtPath(const std::wstring& path)
{
    if (path.empty())
        return false;
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(toUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_close(db);
    return result == SQLITE_OK;
}

bool SqliteDatabase::openAtPath(const std::wstring& path)
{
    close();
    if (path.empty()) {
        setResult(SQLITE_CANTOPEN);
        return false;
    }
    // The store holds the user's settings and statistics: the file is the
    // user's alone before the engine writes to it (its journals take the
    // same mode). Where it cannot be made so (a folder or a link of that
    // name), the engine opens what is there but creates nothing.
    const bool privateFile = createPrivateFile(path);
    int result = sqlite3_open_v2(toUtf8(path).c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | (privateFile ? SQLITE_OPEN_CREATE : 0), nullptr);
    setResult(result);
    if (result != SQLITE_OK)
        return false;
    setBusyTimeout(busyTimeoutMs);
    return true;
}

void SqliteDatabase::close()
{
    if (!db_)
        return;
    // A cursor still alive keeps the connection until it is finalised.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteDatabase::exec(const std::string& sql, int* changes)
{
    int result = db_ ? sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    setResult(result);
    if (changes)
        *changes = result == SQLITE_OK ? sqlite3_changes(db_) : -1;
    return result == SQLITE_OK;
}

bool SqliteDatabase::query(const std::string& sql, boost::shared_ptr<SqliteQuery>& query)
{
    query.reset();
    if (!db_) {
        setResult(SQLITE_MISUSE);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    setResult(result);
    if (result != SQLITE_OK)
        return false;
    if (!statement) {
        // Only white space or comments: there is no statement to run.
        setResult(SQLITE_MISUSE);
        return false;
    }
    result = sqlite3_step(statement);
    setResult(result);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        sqlite3_finalize(statement);
        return false;
    }
    query.reset(new SqliteQuery(this, statement, result == SQLITE_DONE));
    return true;
}

void SqliteDatabase::interrupt()
{
    if (db_)
        sqlite3_interrupt(db_);
}

void SqliteDatabase::setBusyTimeout(int milliseconds)
{
    if (db_)
        setResult(sqlite3_busy_timeout(db_, milliseconds));
}

int64_t SqliteDatabase::lastInsertRowId()
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

void SqliteDatabase::setResult(int code)
{
    result_ = code;
    resultName_ = sqliteResultName(code);
    // Codes the layer records itself (a column out of range, no connection)
    // are not the engine's last error: their message is the code's own.
    bool engineCode = db_ && sqlite3_errcode(db_) == code;
    errorMessage_ = fromUtf8(engineCode ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
}

} // namespace tesvara
