/*
 * Turns local object rows into SQL and back. An object is spread over rows of the table DsObjects,
 * one per tag and text, and the statement builders here only build and log: running them is the
 * caller's part. Reading depends on a fixed column order: selectColumns sets it, selectCallback
 * hands each result row to the column constructor, and that one reads by position. Writing pairs
 * prepareStmt with insertValues, whose values must follow the order of its placeholders.
 */
#include "core/msg/dsobject/DsObjectStore.h"

#include "core/msg/dsobject/Archive.h"
#include "core/utils/logging/LogStatement.h"

#include <vector>

namespace tesvara {

namespace {

const char* const kTable = "DsObjects";
const char* const kIndex = "DsObjectId";
// createStmt doesn't list this column, yet both selects sort by it to get rows in the order
// written, so the table DbUtil::createTable makes has to have it.
const char* const kRowId = "Id";
const char* const kDsObjectId = "DsObjectId";
const char* const kDsObjectType = "DsObjectType";
const char* const kTag = "Tag";
const char* const kVal = "Val";

// The column constructor reads by position, so a change of order here must be made there too. The
// text ends with the table name, ready for a WHERE or ORDER BY.
std::string selectColumns()
{
    return std::string(DbUtil::kSelect) + kDsObjectType + DbUtil::kComma + kDsObjectId + DbUtil::kComma + kTag
        + DbUtil::kComma + kVal + DbUtil::kFrom + kTable;
}

// Rows written by this program hold the type with its zero byte, rows
// written by other tools without: both match.
std::string whereObject()
{
    // AND binds tighter than OR: without the parentheses the second type test would match rows of
    // every id.
    return std::string(DbUtil::kWhere) + kDsObjectId + DbUtil::kEquals + DbUtil::placeholder(1) + DbUtil::kAnd
        + "(" + kDsObjectType + DbUtil::kEquals + DbUtil::placeholder(2) + " OR " + kDsObjectType
        + DbUtil::kEquals + DbUtil::placeholder(3) + ")";
}

// Fills the three placeholders of whereObject in order: the id, then the type in both stored
// forms. For the type "Note" the second value has five bytes with the zero byte, the third the
// four letters alone.
void bindObject(DbStatement& statement, const TQInt64& id, const std::wstring& type)
{
    statement.bind(DbValue::integer(id)).bind(DbValue::zeroTerminated(type)).bind(DbValue::textOrNull(type));
}

} // namespace

DsObjectStore::DsObjectStore(const TQInt64& id, const std::wstring& type, const std::wstring& tag,
                             const std::wstring& val)
    : dsObjectId_(id), dsObjectType_(type), tag_(tag), val_(val)
{
}

// Takes type, id, tag and text by position. A shorter row leaves the rest at their defaults: with
// two columns, tag and text stay empty. An id text that isn't wholly a decimal number in range
// gives id 0.
DsObjectStore::DsObjectStore(int columns, char** values)
{
    const std::vector<std::wstring> texts = columnTexts(columns, values);
    if (texts.size() > 0)
        dsObjectType_ = texts[0];
    if (texts.size() > 1)
        dsObjectId_.setFromString(texts[1]);
    if (texts.size() > 2)
        tag_ = texts[2];
    if (texts.size() > 3)
        val_ = texts[3];
}

// The tag is the key in both directions, so it must be set before a load. The id and type take no
// part: they belong to the row and not to the archive.
void DsObjectStore::marshall(Archive& archive)
{
    if (archive.isStoring())
        archive.putText(tag_, val_);
    else
        archive.getText(tag_, val_);
}

// The id goes through value() and not toString(), so an id of 0 shows as "0" instead of an empty
// text.
std::string DsObjectStore::text() const
{
    return "DsObjectId: " + std::to_string(dsObjectId_.value()) + ", TypeTag: " + toUtf8(dsObjectType_)
        + ", Tag: " + toUtf8(tag_) + ", Val: " + toUtf8(val_) + "\n";
}

DbStatement DsObjectStore::createStmt()
{
    const DbStatement statement(DbUtil::createTable(
        kTable, {DbUtil::Column(kDsObjectId, true, "", true), DbUtil::Column(kDsObjectType, false, "(16)", true),
                 DbUtil::Column(kTag, false, "(32)", true), DbUtil::Column(kVal, false, "", true)}));
    TLOG_DEBUG << "DsObjectStore::createStmt: " << statement.sql();
    return statement;
}

// Both lookups by object test the id for equality, so an index on the id alone narrows them to a
// few rows before the type is compared. IF NOT EXISTS lets the statement run again on a database
// that has the index.
DbStatement DsObjectStore::createIndexStmt()
{
    const DbStatement statement(std::string(" CREATE INDEX IF NOT EXISTS ") + kIndex + " ON " + kTable
                                + DbUtil::kOpen + kDsObjectId + DbUtil::kClose);
    TLOG_DEBUG << "DsObjectStore::createIndexStmt: " << statement.sql();
    return statement;
}

// Sorting by id and type first keeps objects apart even when their rows were written in turns; the
// row id then restores the written order within each.
DbStatement DsObjectStore::selectStmt()
{
    const DbStatement statement(selectColumns() + DbUtil::kOrderBy + kDsObjectId + DbUtil::kComma + kDsObjectType
                                + DbUtil::kComma + kRowId);
    TLOG_DEBUG << "DsObjectStore::selectStmt: " << statement.sql();
    return statement;
}

DbStatement DsObjectStore::selectStmt(const TQInt64& id, const std::wstring& type)
{
    DbStatement statement(selectColumns() + whereObject() + DbUtil::kOrderBy + kRowId);
    bindObject(statement, id, type);
    TLOG_DEBUG << "DsObjectDb::selectStmt: " << statement.sql();
    return statement;
}

DbStatement DsObjectStore::deleteStmt(const TQInt64& id, const std::wstring& type)
{
    DbStatement statement(std::string(DbUtil::kDeleteFrom) + kTable + whereObject());
    bindObject(statement, id, type);
    TLOG_DEBUG << "DsObjectStore::deleteStmt: " << statement.sql();
    return statement;
}

// Left unbound so that one statement serves many rows. The order is id, type, tag, text, while
// selectColumns starts with the type.
DbStatement DsObjectStore::prepareStmt()
{
    const DbStatement statement(std::string(DbUtil::kInsertInto) + kTable + DbUtil::kOpen + kDsObjectId
                                + DbUtil::kComma + kDsObjectType + DbUtil::kComma + kTag + DbUtil::kComma + kVal
                                + DbUtil::kValues + DbUtil::placeholder(1) + DbUtil::kComma
                                + DbUtil::placeholder(2) + DbUtil::kComma + DbUtil::placeholder(3)
                                + DbUtil::kComma + DbUtil::placeholder(4) + DbUtil::kClose);
    TLOG_DEBUG << "DsObjectStore::prepareStmt: " << statement.sql();
    return statement;
}

// A DbStatement without SQL, used only to carry four values in the placeholder order of
// prepareStmt.
DbStatement DsObjectStore::insertValues(const DsObjectStore& row)
{
    DbStatement values;
    values.bind(DbValue::integer(row.dsObjectId_))
        .bind(DbValue::zeroTerminated(row.dsObjectType_))
        .bind(DbValue::zeroTerminated(row.tag_))
        .bind(DbValue::zeroTerminated(row.val_));
    return values;
}

// The target must point to a std::vector<DsObjectStore>, as the cast can't check it. Rows are
// appended without a search for duplicates, so repeated tags all stay, in result order.
int DsObjectStore::selectCallback(void* target, int columns, char** values, char**)
{
    static_cast<std::vector<DsObjectStore>*>(target)->push_back(DsObjectStore(columns, values));
    return 0;
}

} // namespace tesvara
