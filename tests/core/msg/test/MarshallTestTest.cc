// test-labels: selftest
#include "support/SelfTestRun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using namespace tesvara;

namespace {

// Runs self tests by name through SelfTestRun and checks what they print and what they leave on
// disk. The archive test prints an object, a marker line and the object again, and both texts must
// be equal. The SQLite trial is run twice in one data folder, whose database is then searched for
// by name and opened read-only. The search returns the first match or an empty string, which the
// caller has to rule out before it uses the path.
std::string findFile(const std::string& folder, const std::string& name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == name)
            return entry.path().string();
    return std::string();
}

} // namespace

TEST(MarshallTest, ArchiveRoundTripPrintsTwoEqualTexts)
{
    test::SelfTestRun run;
    ASSERT_EQ(0, run({"archiveTest"}));
    const size_t split = run.output.find("Reserialized\n");
    ASSERT_NE(std::string::npos, split) << run.output;
    const std::string first = run.output.substr(0, split);
    // Skips the marker with its line break, so the second text starts where its own first tag
    // should be.
    const std::string second = run.output.substr(split + std::string("Reserialized\n").size());
    EXPECT_EQ(first, second);

    EXPECT_EQ(0u, first.find("<TestObject2>")) << first;
    EXPECT_NE(std::string::npos, first.find("\n\t<TestObject>\n")) << first;
    EXPECT_EQ(std::string::npos, first.find("TestObject1")) << first;
    // The two tabs are part of the pattern, so only entries nested inside the inner object count.
    EXPECT_EQ(3u, test::occurrences(first, "\t\t<IdList>"));
    EXPECT_NE(std::string::npos, first.find("\t\t<IdList>5</IdList>\n\t\t<IdList>7</IdList>\n\t\t<IdList>19</IdList>"))
        << first;
    EXPECT_NE(std::string::npos, first.find("\t\t<Id>43904</Id>")) << first;
    EXPECT_EQ(2u, test::occurrences(first, "\t<UrlList>"));
    // The inner object has to be closed before the first UrlList, which puts the list in the outer
    // one.
    EXPECT_LT(first.find("</TestObject>"), first.find("<UrlList>"));
}

TEST(MarshallTest, SqliteTrialRunTwiceKeepsOneTableAndOneRow)
{
    test::SelfTestRun run;
    ASSERT_EQ(0, run({"sqliteTest"}));
    EXPECT_EQ("", run.output) << "neither statement returns rows";
    // The second insert meets the unique object id and says nothing.
    ASSERT_EQ(0, run({"sqliteTest", "marshallSqliteTest"}));
    EXPECT_EQ("", run.output);

    const std::string path = findFile(run.dir.path() + "/data", "tesvara_sqlite3.db");
    ASSERT_NE("", path);
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(path).permissions())
        << "the user's own";
    sqlite3* db = nullptr;
    // Without the create flag a wrong path fails here and does not leave an empty database behind.
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    // Returns -1 if the statement can't be prepared or gives no row, so a failure never looks like
    // the expected 1. Finalizing a null statement does nothing, so one call serves both paths.
    auto scalar = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    EXPECT_EQ(1, scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'DsObjects'"));
    EXPECT_EQ(1, scalar("SELECT count(*) FROM DsObjects WHERE DsObjectId = 100002"));
    sqlite3_close(db);
}
