/*
 * Converts between revision entries and the SQL that stores them. The builders join DbUtil's
 * fragments with the table and column names below and leave the values as numbered placeholders,
 * which bind fills in order. Rows read with selectStmt come back through selectCallback, which
 * builds an entry from each by column position. The column order in selectStmt and in the row
 * constructor must therefore change together.
 */
#include "core/msg/poll/RevisionStore.h"

#include "core/utils/logging/LogStatement.h"

#include <vector>

namespace tesvara {

namespace {

const char* const kTable = "Revisions";
const char* const kDsObjectType = "DsObjectType";
const char* const kRevision = "Revision";

} // namespace

RevisionStore::RevisionStore(int columns, char** values)
{
    // Missing columns are tolerated: a row with just the kind keeps the default revision.
    const std::vector<std::wstring> texts = columnTexts(columns, values);
    if (texts.size() > 0)
        dsObjectType_ = texts[0];
    if (texts.size() > 1)
        revision_.setFromString(texts[1]);
}

std::string RevisionStore::text() const
{
    return "DsObjectType: " + toUtf8(dsObjectType_) + ", Revision: " + std::to_string(revision_.value())
        + ", listInProgress: " + (listInProgress_ ? "1" : "0");
}

DbStatement RevisionStore::createStmt()
{
    const DbStatement statement(DbUtil::createTable(
        kTable, {DbUtil::Column(kDsObjectType, false, "(16)", true), DbUtil::Column(kRevision, true, "", true)}));
    TLOG_DEBUG << "RevisionStore::createStmt: " << statement.sql();
    return statement;
}

DbStatement RevisionStore::selectStmt()
{
    // Kind first, revision second, as the row constructor expects.
    const DbStatement statement(std::string(DbUtil::kSelect) + kDsObjectType + DbUtil::kComma + kRevision
                                + DbUtil::kFrom + kTable);
    TLOG_DEBUG << "RevisionStore::selectStmt" << statement.sql();
    return statement;
}

DbStatement RevisionStore::countStmt(const RevisionStore& row)
{
    // Filters on the same column as updateStmt, so a count of 0 for a kind means an update would
    // change no row.
    DbStatement statement(std::string(DbUtil::kSelectCount) + kTable + DbUtil::kWhere + kDsObjectType
                          + DbUtil::kEquals + DbUtil::placeholder(1));
    statement.bind(DbValue::textOrNull(row.dsObjectType_));
    TLOG_DEBUG << "RevisionStore::countStmt: " << statement.sql();
    return statement;
}

DbStatement RevisionStore::insertStmt(const RevisionStore& row)
{
    DbStatement statement(std::string(DbUtil::kInsertInto) + kTable + DbUtil::kOpen + kDsObjectType
                          + DbUtil::kComma + kRevision + DbUtil::kValues + DbUtil::placeholder(1) + DbUtil::kComma
                          + DbUtil::placeholder(2) + DbUtil::kClose);
    // The binds follow the placeholder numbers: 1 is the kind, 2 the revision.
    statement.bind(DbValue::textOrNull(row.dsObjectType_)).bind(DbValue::integer(row.revision_));
    TLOG_DEBUG << "RevisionStore::insertStmt: " << statement.sql();
    return statement;
}

DbStatement RevisionStore::updateStmt(const RevisionStore& row)
{
    DbStatement statement(std::string(DbUtil::kUpdate) + kTable + DbUtil::kSet + kRevision + DbUtil::kEquals
                          + DbUtil::placeholder(1) + DbUtil::kWhere + kDsObjectType + DbUtil::kEquals
                          + DbUtil::placeholder(2));
    // The order is the reverse of insertStmt's, because SET comes before WHERE: 1 is the new
    // revision, 2 the kind it applies to.
    statement.bind(DbValue::integer(row.revision_)).bind(DbValue::textOrNull(row.dsObjectType_));
    TLOG_DEBUG << "RevisionStore::updateStmt: " << statement.sql();
    return statement;
}

int RevisionStore::selectCallback(void* target, int columns, char** values, char**)
{
    // Has the form of an sqlite3_exec callback. The target is cast unchecked, so the caller must
    // pass a std::vector<RevisionStore>. Returning 0 lets the query go on to the next row; any
    // other value would abort it.
    const RevisionStore row(columns, values);
    TLOG_DEBUG << "RevisionStore::selectCallback: " << row.text();
    static_cast<std::vector<RevisionStore>*>(target)->push_back(row);
    return 0;
}

} // namespace tesvara
