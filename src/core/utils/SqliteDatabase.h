#pragma once

#include "core/utils/SqliteQuery.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

struct sqlite3;

namespace tesvara {

// SQLite's name of a primary result code ("SQLITE_OK" ... "SQLITE_RANGE",
// "SQLITE_ROW", "SQLITE_DONE"); "UNKNOWN_ERROR" for any other code.
std::wstring sqliteResultName(int code);
std::wstring sqliteWrapperVersion();

// A connection to one SQLite file. Every call records the engine's result
// code, its name and the engine's message; nothing raises or logs. A
// connection and its cursors are used by one thread at a time.
class SqliteDatabase {
public:
    SqliteDatabase() {}
    // Closes the connection.
    ~SqliteDatabase();

    // Whether the data file `name` (in the data folder) opens read-only,
    // that is whether it exists; never creates it.
    static bool existsReadOnly(const std::wstring& name);
    // Opens or creates the data file `name` in the data folder.
    bool open(const std::wstring& name);

    // The same on a full path. An empty path is refused: SQLite would open a
    // private temporary database that vanishes at close.
    static bool existsReadOnlyAtPath(const std::wstring& path);
    // Opens or creates the file at `path`, with a busy time-out of 5 s.
    bool openAtPath(const std::wstring& path);

    // A connection handle is held. SQLite hands one out for most failed opens
    // too; every statement on it then fails with a recorded error.
    bool isOpen() const { return db_ != nullptr; }
    void close();

    // Runs the UTF-8 text; `changes` receives the changed rows, -1 on failure.
    bool exec(const std::string& sql, int* changes = nullptr);
    // Prepares the text and steps to its first row; on success `query` is a
    // cursor on that row or already at the end.
    bool query(const std::string& sql, boost::shared_ptr<SqliteQuery>& query);

    void interrupt();
    void setBusyTimeout(int milliseconds);
    int64_t lastInsertRowId();

    // Records the result of an engine call on this connection.
    void setResult(int code);
    int lastResult() const { return result_; }
    const std::wstring& lastResultName() const { return resultName_; }
    const std::wstring& lastErrorMessage() const { return errorMessage_; }

private:
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* db_ = nullptr;
    int result_ = 0;
    std::wstring resultName_ = L"SQLITE_OK";
    std::wstring errorMessage_;
};

} // namespace tesvara
