/*
 * Maps rows of the Schema table to SchemaStore objects and builds the SQL for them. DsObjectDb
 * runs the statements and passes selectCallback to its query, which collects rows for the
 * comparison in checkSchema. The column order type, version is shared by the select, the insert
 * and the row constructor, so change them together.
 */
#include "core/msg/db/SchemaStore.h"

#include "core/utils/logging/LogStatement.h"

namespace tesvara {

namespace {

const char* const kTable = "Schema";
const char* const kType = "Type";
const char* const kVersion = "Version";

} // namespace

SchemaStore::SchemaStore(int columns, char** values)
{
    const std::vector<std::wstring> texts = columnTexts(columns, values);
    // Fields whose column is missing keep their default value.
    if (texts.size() > 0)
        type_ = texts[0];
    if (texts.size() > 1)
        version_.setFromString(texts[1]);
}

std::string SchemaStore::text() const
{
    return "type: " + toUtf8(type_) + ", version: " + std::to_string(version_.value()) + "\n";
}

DbStatement SchemaStore::createStmt()
{
    // Both columns are NOT NULL. SQLite does not enforce the length 16.
    const DbStatement statement(DbUtil::createTable(
        kTable, {DbUtil::Column(kType, false, "(16)", true), DbUtil::Column(kVersion, true, "", true)}));
    TLOG_DEBUG << "SchemaStore::createStmt: " << statement.sql();
    return statement;
}

DbStatement SchemaStore::selectStmt()
{
    const DbStatement statement(std::string(DbUtil::kSelect) + kType + DbUtil::kComma + kVersion + DbUtil::kFrom
                                + kTable);
    TLOG_DEBUG << "SchemaStore::selectStmt: " << statement.sql();
    return statement;
}

DbStatement SchemaStore::insertStmt(const SchemaStore& row)
{
    DbStatement statement(std::string(DbUtil::kInsertInto) + kTable + DbUtil::kOpen + kType + DbUtil::kComma
                          + kVersion + DbUtil::kValues + DbUtil::placeholder(1) + DbUtil::kComma
                          + DbUtil::placeholder(2) + DbUtil::kClose);
    // Bound in placeholder order: type to ?1, version to ?2. An empty type becomes NULL, which the
    // NOT NULL column rejects, so such a row is not stored.
    statement.bind(DbValue::textOrNull(row.type_)).bind(DbValue::integer(row.version_));
    TLOG_DEBUG << "SchemaStore::insertStmt: " << statement.sql();
    return statement;
}

int SchemaStore::selectCallback(void* target, int columns, char** values, char**)
{
    const SchemaStore row(columns, values);
    TLOG_DEBUG << "SchemaStore::selectCallback: " << row.text();
    // The target must be a std::vector<SchemaStore>; the cast cannot check it. The row is copied,
    // so it outlives the C strings.
    static_cast<std::vector<SchemaStore>*>(target)->push_back(row);
    return 0;
}

} // namespace tesvara
