/*
 * Turns values and columns into the pieces of SQL statements. The DbValue factories tag a value as
 * integer, text or NULL and hold texts as UTF-8, ready for binding. The DbUtil side joins constant
 * fragments, numbered placeholders and column definitions into statement text, so values travel
 * apart from the SQL.
 */
#include "core/msg/db/DbUtil.h"

#include "core/utils/TextUtils.h"

namespace tesvara {

DbValue DbValue::integer(const TQInt64& value)
{
    DbValue result;
    result.kind_ = Integer;
    result.number_ = value.value();
    return result;
}

DbValue DbValue::textOrNull(const std::wstring& text)
{
    DbValue result;
    if (!text.empty()) {
        // An empty text skips this branch and keeps the kind Null that a new DbValue starts with.
        result.kind_ = Text;
        result.bytes_ = toUtf8(text);
    }
    return result;
}

DbValue DbValue::zeroTerminated(const std::wstring& text)
{
    DbValue result;
    result.kind_ = Text;
    result.bytes_ = toUtf8(text);
    // The zero counts in bytes().size(), so "ab" is bound as three bytes.
    result.bytes_.push_back('\0');
    return result;
}

const char* const DbUtil::kSelect = " SELECT ";
const char* const DbUtil::kSelectCount = " SELECT COUNT(*) FROM ";
const char* const DbUtil::kInsertInto = " INSERT INTO ";
const char* const DbUtil::kUpdate = " UPDATE ";
const char* const DbUtil::kDeleteFrom = " DELETE FROM ";
const char* const DbUtil::kFrom = " FROM ";
const char* const DbUtil::kWhere = " WHERE ";
const char* const DbUtil::kAnd = " AND ";
const char* const DbUtil::kSet = " SET ";
const char* const DbUtil::kOrderBy = " ORDER BY ";
const char* const DbUtil::kEquals = " = ";
const char* const DbUtil::kComma = " , ";
const char* const DbUtil::kOpen = " ( ";
// Closes the column list begun by kOpen and opens the value list that kClose ends.
const char* const DbUtil::kValues = ") VALUES (";
const char* const DbUtil::kClose = " ) ";

std::string DbUtil::placeholder(int n)
{
    return "?" + std::to_string(n);
}

std::string DbUtil::Column::text() const
{
    std::string result = name_;
    // Column("Type", false, "(16)", true) gives "Type text (16) NOT NULL ".
    result += isInteger_ ? " integer " : " text ";
    result += size_;
    if (notNull_)
        result += " NOT NULL ";
    return result;
}

std::string DbUtil::createTable(const char* table, const std::vector<Column>& columns)
{
    // This part already ends in a comma, so at least one column must follow for the SQL to be
    // valid.
    std::string sql = std::string(" CREATE TABLE IF NOT EXISTS ") + table + " (Id integer PRIMARY KEY AUTOINCREMENT, ";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += kComma;
        sql += columns[i].text();
    }
    return sql + kClose;
}

} // namespace tesvara
