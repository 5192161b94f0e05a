#pragma once

#include <string>

struct sqlite3_stmt;

namespace tesvara {

class SqliteDatabase;

// A cursor over the rows of one statement, made by SqliteDatabase::query and
// already on its first row (or at the end). Every step and read records its
// result on the connection. The statement is finalised at the end of the
// rows, on a failed step, or when the cursor goes.
class SqliteQuery {
public:
    SqliteQuery(SqliteDatabase* database, sqlite3_stmt* statement, bool atEnd);
    ~SqliteQuery();

    // No current row.
    bool eof() const { return atEnd_ || !statement_; }
    void nextRow();

    // Column `index` (from 0) of the current row as text; `defaultValue` for a
    // NULL column, an index out of range (result SQLITE_RANGE) or no row.
    bool getString(int index, std::wstring& value, const std::wstring& defaultValue);

    int columnCount() const { return columnCount_; }

private:
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    void finalize();

    SqliteDatabase* database_;
    sqlite3_stmt* statement_;
    bool atEnd_;
    int columnCount_;
};

} // namespace tesvara
