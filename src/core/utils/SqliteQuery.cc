/*
 * Steps through the rows of one prepared statement and reads columns as wide text. Results are
 * recorded through the connection pointer, so the connection object must outlive the steps and
 * reads of its cursor.
 */
#include "core/utils/SqliteQuery.h"

#include "core/utils/SqliteDatabase.h"
#include "core/utils/TextUtils.h"

#include <sqlite3.h>

namespace tesvara {

SqliteQuery::SqliteQuery(SqliteDatabase* database, sqlite3_stmt* statement, bool atEnd)
    : database_(database), statement_(statement), atEnd_(atEnd),
      columnCount_(statement ? sqlite3_column_count(statement) : 0)
{
    // A statement without rows is released at once; the column count was taken before that and
    // stays readable.
    if (atEnd_)
        finalize();
}

SqliteQuery::~SqliteQuery()
{
    finalize();
}

void SqliteQuery::finalize()
{
    if (statement_) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

void SqliteQuery::nextRow()
{
    if (eof())
        return;
    int result = sqlite3_step(statement_);
    database_->setResult(result);
    if (result == SQLITE_ROW)
        return;
    // A failed step leaves atEnd_ false, yet eof() turns true through the null statement; the
    // connection's last result tells the two apart.
    if (result == SQLITE_DONE)
        atEnd_ = true;
    finalize();
}

bool SqliteQuery::getString(int index, std::wstring& value, const std::wstring& defaultValue)
{
    value = defaultValue;
    if (index < 0 || index >= columnCount_) {
        database_->setResult(SQLITE_RANGE);
        return true;
    }
    if (eof()) {
        // The statement is gone; there is nothing to read.
        database_->setResult(SQLITE_MISUSE);
        return true;
    }
    database_->setResult(SQLITE_OK);
    const unsigned char* text = sqlite3_column_text(statement_, index);
    if (text) {
        // The size is asked after the text, because fetching the text may convert the value and
        // change its length.
        int bytes = sqlite3_column_bytes(statement_, index);
        value = fromUtf8(std::string(reinterpret_cast<const char*>(text), bytes));
    }
    return true;
}

} // namespace tesvara
