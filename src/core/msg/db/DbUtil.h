#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesvara {

// One value bound to a statement's placeholder: an integer, a text, or SQL
// NULL.
class DbValue {
public:
    enum Kind { Integer, Text, Null };

    static DbValue integer(const TQInt64& value);
    // NULL for the empty text, so that an empty key reads back empty.
    static DbValue textOrNull(const std::wstring& text);
    // The UTF-8 text followed by its terminating zero byte: the form of the
    // object rows, whose readers take texts as zero-terminated.
    static DbValue zeroTerminated(const std::wstring& text);

    Kind kind() const { return kind_; }
    uint64_t number() const { return number_; }
    // UTF-8, the zero byte included for zeroTerminated values.
    const std::string& bytes() const { return bytes_; }

private:
    DbValue() {}

    Kind kind_ = Null;
    uint64_t number_ = 0;
    std::string bytes_;
};

// A statement of the messaging database: constant SQL with placeholders
// ?1, ?2, ... and the values bound to them in order. No value is ever part
// of the text, so a key holding a quote cannot change what the statement
// does, and the text can be logged without showing a value.
class DbStatement {
public:
    DbStatement() {}
    explicit DbStatement(const std::string& sql) : sql_(sql) {}

    DbStatement& bind(const DbValue& value)
    {
        values_.push_back(value);
        return *this;
    }

    const std::string& sql() const { return sql_; }
    const std::vector<DbValue>& values() const { return values_; }

private:
    std::string sql_;
    std::vector<DbValue> values_;
};

// The fragments every statement of the messaging database is joined from.
// They carry their own blanks.
class DbUtil {
public:
    static const char* const kSelect;         // " SELECT "
    static const char* const kSelectCount;    // " SELECT COUNT(*) FROM "
    static const char* const kInsertInto;     // " INSERT INTO "
    static const char* const kUpdate;         // " UPDATE "
    static const char* const kDeleteFrom;     // " DELETE FROM "
    static const char* const kFrom;           // " FROM "
    static const char* const kWhere;          // " WHERE "
    static const char* const kAnd;            // " AND "
    static const char* const kSet;            // " SET "
    static const char* const kOrderBy;        // " ORDER BY "
    static const char* const kEquals;         // " = "
    static const char* const kComma;          // " , "
    static const char* const kOpen;           // " ( "
    static const char* const kValues;         // ") VALUES ("
    static const char* const kClose;          // " ) "

    // "?" + n.
    static std::string placeholder(int n);

    // One column of a CREATE TABLE statement.
    class Column {
    public:
        Column(const char* name, bool isInteger, const char* size, bool notNull)
            : name_(name), isInteger_(isInteger), size_(size), notNull_(notNull)
        {
        }
        std::string text() const;

    private:
        const char* name_;
        bool isInteger_;
        const char* size_; // "(16)" and so on, or ""
        bool notNull_;
    };
    // " CREATE TABLE IF NOT EXISTS " + table + " (Id integer PRIMARY KEY
    // AUTOINCREMENT, " + the columns joined by " , " + " ) ".
    static std::string createTable(const char* table, const std::vector<Column>& columns);
};

} // namespace tesvara
