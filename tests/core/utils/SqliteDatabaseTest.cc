// test-labels: core-prefs
#include "core/utils/SqliteBuffer.h"
#include "core/utils/SqliteDatabase.h"
#include "core/utils/TextUtils.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

using namespace tesvara;
using tesvara::test::TempDir;

namespace {

// Fixture that gives each TEST_F a new database file with one empty table t. Members are destroyed
// in reverse order, so db goes before dir, the folder that holds its file.
class SqliteDatabaseTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the bodies can rely on an open db
    // and an existing table t.
    void SetUp() override
    {
        ASSERT_TRUE(db.openAtPath(fromUtf8(dir.file("test.sqlite"))));
        ASSERT_TRUE(db.exec("CREATE TABLE t (a TEXT, b INTEGER)"));
    }

    TempDir dir;
    SqliteDatabase db;
};

} // namespace

TEST(SqliteBuffer, QuotesValuesAndInsertsNamesAsTheyAre)
{
    SqliteBuffer buffer;
    // %Q adds the outer quotes itself and doubles inner ones, and a null pointer becomes the bare
    // word NULL. A format string must therefore not put quotes around %Q.
    EXPECT_STREQ(buffer.format("%Q", "O'Brien"), "'O''Brien'");
    EXPECT_STREQ(buffer.format("%Q", static_cast<const char*>(nullptr)), "NULL");
    // %s goes in unchanged, so it suits table and column names but not values. The quote after a
    // is doubled, which keeps the DROP TABLE text inside the literal.
    EXPECT_STREQ(buffer.format("SELECT %s FROM %s WHERE k = %Q", "Value", "Prefs", "a'); DROP TABLE x; --"),
                 "SELECT Value FROM Prefs WHERE k = 'a''); DROP TABLE x; --'");
    buffer.clear();
    EXPECT_EQ(buffer.text(), nullptr);
}

TEST(SqliteResultName, NamesPrimaryCodesOnly)
{
    // 26 comes right after the last low code that has a name, and 99 right before SQLITE_ROW, so
    // these cases pin the edges of the named ranges.
    struct Case { int code; const wchar_t* name; } cases[] = {
        {0, L"SQLITE_OK"}, {1, L"SQLITE_ERROR"}, {5, L"SQLITE_BUSY"}, {14, L"SQLITE_CANTOPEN"},
        {19, L"SQLITE_CONSTRAINT"}, {25, L"SQLITE_RANGE"}, {100, L"SQLITE_ROW"},
        {101, L"SQLITE_DONE"}, {26, L"UNKNOWN_ERROR"}, {-1, L"UNKNOWN_ERROR"}, {99, L"UNKNOWN_ERROR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqliteResultName(c.code), c.name) << c.code;
    EXPECT_EQ(sqliteWrapperVersion(), L"3.5.7");
}

TEST_F(SqliteDatabaseTest, QueryWithoutRowsGivesCursorAtEnd)
{
    boost::shared_ptr<SqliteQuery> rows;
    // No rows is still a success: query() has already taken the first step, so the cursor exists,
    // stands at its end, and lastResult() is 101 rather than 0.
    ASSERT_TRUE(db.query("SELECT a FROM t", rows));
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->eof());
    EXPECT_EQ(db.lastResult(), 101);
    EXPECT_EQ(db.lastResultName(), L"SQLITE_DONE");
}

TEST_F(SqliteDatabaseTest, SyntaxErrorGivesNoCursorAndRecordsError)
{
    boost::shared_ptr<SqliteQuery> rows;
    EXPECT_FALSE(db.query("SELEKT a FROM t", rows));
    EXPECT_FALSE(rows);
    EXPECT_EQ(db.lastResult(), 1);
    EXPECT_EQ(db.lastResultName(), L"SQLITE_ERROR");
    EXPECT_NE(db.lastErrorMessage().find(L"syntax error"), std::wstring::npos) << db.lastErrorMessage();
}

TEST_F(SqliteDatabaseTest, ReadsRowsInOrderStartingOnTheFirst)
{
    // One INSERT adds three rows to an empty table, so the row ids are 1 to 3. The escaped bytes
    // are UTF-8, including a four-byte character, and must come back as wide text.
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES ('one', 1), (NULL, 2), ('\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80', 3)"));
    EXPECT_EQ(db.lastInsertRowId(), 3);

    boost::shared_ptr<SqliteQuery> rows;
    ASSERT_TRUE(db.query("SELECT a, b FROM t ORDER BY b", rows));
    EXPECT_EQ(db.lastResultName(), L"SQLITE_ROW");
    std::vector<std::wstring> seen;
    // The cursor already stands on the first row, so the body reads before nextRow() steps.
    // Stepping first would lose "one".
    for (; !rows->eof(); rows->nextRow()) {
        std::wstring a, b;
        // A NULL column also returns true and yields the default, so the return value does not
        // tell NULL from stored text.
        EXPECT_TRUE(rows->getString(0, a, L"null"));
        EXPECT_TRUE(rows->getString(1, b, L""));
        seen.push_back(a + L"|" + b);
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"one|1", L"null|2", L"\u4e2d\u6587 \U0001F600|3"}));
    EXPECT_EQ(db.lastResultName(), L"SQLITE_DONE");

    // Past the end nothing is read and nothing steps again.
    rows->nextRow();
    std::wstring value = L"x";
    rows->getString(0, value, L"default");
    EXPECT_EQ(value, L"default");
}

TEST_F(SqliteDatabaseTest, ColumnOutOfRangeGivesDefaultAndRecordsRange)
{
    ASSERT_TRUE(db.exec("INSERT INTO t (a) VALUES ('only')"));
    boost::shared_ptr<SqliteQuery> rows;
    ASSERT_TRUE(db.query("SELECT a FROM t", rows));

    std::wstring value;
    // The query has one column, so index 1 is out of range. getString() still returns true, and
    // only lastResult() shows the error; the next good read resets it to 0, so it must be checked
    // straight away.
    EXPECT_TRUE(rows->getString(1, value, L"default"));
    EXPECT_EQ(value, L"default");
    EXPECT_EQ(db.lastResult(), 25);
    EXPECT_EQ(db.lastResultName(), L"SQLITE_RANGE");

    EXPECT_TRUE(rows->getString(0, value, L"default"));
    EXPECT_EQ(value, L"only");
    EXPECT_EQ(db.lastResult(), 0);
}

TEST_F(SqliteDatabaseTest, ExecReportsChangedRowsOrMinusOne)
{
    int changes = 0;
    EXPECT_TRUE(db.exec("INSERT INTO t VALUES ('x', 1), ('y', 2)", &changes));
    EXPECT_EQ(changes, 2);
    // The count belongs to this statement alone: 2 rows updated, not 4 together with the insert
    // before it.
    EXPECT_TRUE(db.exec("UPDATE t SET b = 5", &changes));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(db.exec("INSERT INTO missing VALUES (1)", &changes));
    // A failure overwrites the earlier 2 with -1, which cannot be confused with a statement that
    // changed 0 rows.
    EXPECT_EQ(changes, -1);
    EXPECT_EQ(db.lastResultName(), L"SQLITE_ERROR");
}

TEST_F(SqliteDatabaseTest, FailedFirstStepGivesNoCursor)
{
    ASSERT_TRUE(db.exec("CREATE TABLE u (k TEXT PRIMARY KEY)"));
    ASSERT_TRUE(db.exec("INSERT INTO u VALUES ('a')"));
    boost::shared_ptr<SqliteQuery> rows;
    // The statement is valid SQL and breaks the primary key only when it runs. As query() takes
    // the first step itself, the error shows in its return value and no cursor is handed out.
    EXPECT_FALSE(db.query("INSERT INTO u VALUES ('a') RETURNING k", rows));
    EXPECT_FALSE(rows);
    EXPECT_EQ(db.lastResultName(), L"SQLITE_CONSTRAINT");
}

TEST(SqliteDatabase, ExistsReadOnlyNeverCreatesTheFile)
{
    TempDir dir;
    const std::wstring path = fromUtf8(dir.file("probe.sqlite"));
    EXPECT_FALSE(SqliteDatabase::existsReadOnlyAtPath(path));
    EXPECT_FALSE(boost::filesystem::exists(path));

    {
        // This scope ends the connection before the checks below. Opening alone, without any
        // statement, is enough to create the file.
        SqliteDatabase db;
        ASSERT_TRUE(db.openAtPath(path));
        EXPECT_TRUE(db.isOpen());
    }
    EXPECT_TRUE(boost::filesystem::exists(path));
    EXPECT_TRUE(SqliteDatabase::existsReadOnlyAtPath(path));
}

TEST(SqliteDatabase, EmptyPathOpensNothing)
{
    TempDir dir;
    boost::filesystem::path previous = boost::filesystem::current_path();
    // A file made by mistake from an empty path would land in the current folder, so that is moved
    // to an empty one. Use only EXPECT until it is moved back, since a failed ASSERT would return
    // early and leave it changed.
    boost::filesystem::current_path(dir.path());

    EXPECT_FALSE(SqliteDatabase::existsReadOnlyAtPath(L""));
    SqliteDatabase db;
    EXPECT_FALSE(db.openAtPath(L""));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.lastResultName(), L"SQLITE_CANTOPEN");
    int changes = 0;
    EXPECT_FALSE(db.exec("CREATE TABLE t (a)", &changes));
    EXPECT_EQ(changes, -1);
    boost::shared_ptr<SqliteQuery> rows;
    EXPECT_FALSE(db.query("SELECT 1", rows));

    boost::filesystem::current_path(previous);
    EXPECT_TRUE(boost::filesystem::is_empty(dir.path()));
}

TEST(SqliteDatabase, FailedOpenKeepsAHandleOnWhichStatementsFail)
{
    TempDir dir;
    const std::string path = dir.file("folder.sqlite");
    boost::filesystem::create_directory(path);

    SqliteDatabase db;
    EXPECT_FALSE(db.openAtPath(fromUtf8(dir.file("folder.sqlite"))));
    EXPECT_EQ(db.lastResultName(), L"SQLITE_CANTOPEN");
    // SQLite hands out a handle even when opening fails, so isOpen() is true here but false after
    // an empty path. Callers must go by the result of openAtPath().
    EXPECT_TRUE(db.isOpen());
    EXPECT_FALSE(db.exec("CREATE TABLE t (a)"));
    EXPECT_NE(db.lastResult(), 0);
    EXPECT_TRUE(boost::filesystem::is_directory(path));
}
