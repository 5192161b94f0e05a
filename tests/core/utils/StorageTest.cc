// test-labels: core-prefs
#include "core/utils/Storage.h"
#include "core/utils/SqliteDatabase.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/StorageIE.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

using namespace tesvara;
using tesvara::test::ScopedEnv;
using tesvara::test::ScopedRegistry;
using tesvara::test::TempDir;

namespace {

// Reads all bytes unchanged, in binary mode, so that a file can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rows of a table read on a connection of its own: "group|key|value".
std::vector<std::wstring> rowsOf(const std::string& path, const std::string& table)
{
    SqliteDatabase db;
    std::vector<std::wstring> result;
    // ASSERT needs a function returning void, so these checks carry on after a failure and the
    // loop has to test rows for null. Opening creates a missing file, so do not use this helper to
    // find out whether one exists.
    EXPECT_TRUE(db.openAtPath(fromUtf8(path)));
    boost::shared_ptr<SqliteQuery> rows;
    // Stats may hold several rows for one key, so Id gives their insertion order. Prefs has no Id
    // and is sorted by its key columns.
    std::string order = table == "Stats" ? "Id" : "GroupName, KeyName";
    EXPECT_TRUE(db.query("SELECT GroupName, KeyName, Value FROM " + table + " ORDER BY " + order, rows));
    for (; rows && !rows->eof(); rows->nextRow()) {
        std::wstring group, key, value;
        rows->getString(0, group, L"");
        rows->getString(1, key, L"");
        rows->getString(2, value, L"");
        result.push_back(group + L"|" + key + L"|" + value);
    }
    return result;
}

// Values of older versions in the browser storage.
void setBrowserValues(BrowserStorage& browser, const std::map<std::wstring, std::wstring>& values)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    for (const auto& entry : values)
        ASSERT_TRUE(browser.setString(entry.first, entry.second));
}

// Fixture for a Storage on a file in a temporary folder, with a browser storage to migrate from.
// The member order matters: path is built from dir, and store comes last so that it is destroyed
// before the browser and folder it was given. No store exists until a test calls openStore().
class StorageTest : public ::testing::Test {
protected:
    StorageTest() : path(dir.file("prefs.sqlite")) {}

    // Acts as a program start. reset() destroys the previous store before open() runs, so a second
    // call shows what the file itself kept.
    void openStore()
    {
        store.reset(new Storage(fromUtf8(path), browser));
        store->open();
    }

    ScopedRegistry registry;
    TempDir dir;
    const std::string path;
    StorageIE browser;
    std::unique_ptr<Storage> store;
};

} // namespace

TEST_F(StorageTest, ValuesRoundTripThroughTheFile)
{
    // The cases cover quotes and SQL in all parts, text outside ASCII, a character beyond 16 bits
    // and an empty value, which must count as found.
    struct Case { const wchar_t* table; const wchar_t* group; const wchar_t* key; const wchar_t* value; } cases[] = {
        {L"Prefs", L"LocalConfig", L"EffectsMode", L"software"},
        {L"Prefs", L"O'Brien's", L"it's", L"say 'hi'; DROP TABLE Prefs; --"},
        {L"Prefs", L"Misc", L"Version", L"1.8.0.4272"},
        {L"Prefs", L"\u4e2d\u6587", L"\u00e9t\u00e9", L"\u0416\u0437 \U0001F600 \u05e2\u05d1"},
        {L"Prefs", L"Misc", L"Empty", L""},
        {L"Stats", L"Overview", L"UpdateInfo", L"12 7 0 3"},
        {L"Stats", L"Searches", L"2", L"cats 'n' dogs"},
    };
    openStore();
    for (const Case& c : cases)
        EXPECT_TRUE(store->setValue(c.table, c.group, c.key, c.value)) << c.key;

    // A second start on the same file reads them back.
    openStore();
    for (const Case& c : cases) {
        // Starting from other text proves that the stored empty value is really written to the
        // output.
        std::wstring value = L"stale";
        EXPECT_TRUE(store->getValue(c.table, c.group, c.key, value)) << c.key;
        EXPECT_EQ(value, c.value);
    }
    // Prefs and Stats are separate tables.
    std::wstring value;
    EXPECT_FALSE(store->getValue(L"Stats", L"Misc", L"Version", value));
}

TEST_F(StorageTest, MissingKeyGivesFalseAndEmptyValue)
{
    openStore();
    ASSERT_TRUE(store->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"all"));
    // A miss on an open store clears the caller's text, so a default has to be applied after the
    // call, not before it.
    std::wstring value = L"caller's";
    EXPECT_FALSE(store->getValue(L"Prefs", L"LocalConfig", L"Windowed", value));
    EXPECT_EQ(value, L"");
    EXPECT_FALSE(store->getValue(L"Prefs", L"Other", L"EffectsMode", value));
}

TEST_F(StorageTest, SetValueInsertsThenUpdatesOneRow)
{
    openStore();
    EXPECT_TRUE(store->setValue(L"Prefs", L"LocalConfig", L"DetailFitToScreen", L"1"));
    EXPECT_TRUE(store->setValue(L"Prefs", L"LocalConfig", L"DetailFitToScreen", L"0"));
    // Writing the value that is already there still counts as success.
    EXPECT_TRUE(store->setValue(L"Prefs", L"LocalConfig", L"DetailFitToScreen", L"0"));
    EXPECT_TRUE(store->setValue(L"Stats", L"Overview", L"UpdateInfo", L"first"));
    EXPECT_TRUE(store->setValue(L"Stats", L"Overview", L"UpdateInfo", L"second"));

    // rowsOf() reads through a second connection while the store is still open, so the values must
    // already be in the file.
    EXPECT_EQ(rowsOf(path, "Prefs"), std::vector<std::wstring>{L"LocalConfig|DetailFitToScreen|0"});
    EXPECT_EQ(rowsOf(path, "Stats"), std::vector<std::wstring>{L"Overview|UpdateInfo|second"});
}

TEST_F(StorageTest, AddValueKeepsEveryRowInInsertionOrder)
{
    openStore();
    // The keys are out of order, one pair occurs twice and another group lies between them.
    // Sorting, dropping duplicates or ignoring the group would each change the list expected
    // below.
    EXPECT_TRUE(store->addValue(L"Stats", L"Searches", L"3", L"zebra"));
    EXPECT_TRUE(store->addValue(L"Stats", L"Other", L"1", L"elsewhere"));
    EXPECT_TRUE(store->addValue(L"Stats", L"Searches", L"1", L"apple"));
    EXPECT_TRUE(store->addValue(L"Stats", L"Searches", L"3", L"zebra"));
    EXPECT_TRUE(store->addValue(L"Stats", L"Searches", L"2", L"m'n"));

    Storage::ValueList values;
    ASSERT_TRUE(store->getGroupValues(L"Stats", L"Searches", values));
    const Storage::ValueList expected = {
        {L"3", L"zebra"}, {L"1", L"apple"}, {L"3", L"zebra"}, {L"2", L"m'n"}};
    EXPECT_EQ(values, expected);

    store->removeGroup(L"Stats", L"Searches");
    // An empty group gives false and also clears the list, which still holds four entries from the
    // call before.
    EXPECT_FALSE(store->getGroupValues(L"Stats", L"Searches", values));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(rowsOf(path, "Stats"), std::vector<std::wstring>{L"Other|1|elsewhere"});

    // Prefs has one row per key: a second insert of it fails.
    EXPECT_TRUE(store->addValue(L"Prefs", L"Misc", L"Version", L"1"));
    EXPECT_FALSE(store->addValue(L"Prefs", L"Misc", L"Version", L"2"));
}

TEST_F(StorageTest, OnlyTheTwoTablesAreAccepted)
{
    openStore();
    ASSERT_TRUE(store->setValue(L"Prefs", L"Misc", L"Version", L"1"));
    ASSERT_TRUE(store->addValue(L"Stats", L"Searches", L"1", L"q"));

    // Names must match exactly, including case and trailing spaces. The last one is seven
    // characters long with a null after "Prefs", so a comparison that stops at the null would
    // accept it.
    const std::wstring tables[] = {
        L"prefs", L"STATS", L"", L"sqlite_master", L"Prefs; DROP TABLE Stats", L"Prefs ",
        L"Stats where 1 = 1 or GroupName", std::wstring(L"Prefs\0x", 7),
    };
    for (const std::wstring& table : tables) {
        std::wstring value = L"stale";
        // Filled beforehand so that the check below shows the list being cleared even when the
        // table name is refused.
        Storage::ValueList values = {{L"k", L"v"}};
        EXPECT_FALSE(store->getValue(table, L"Misc", L"Version", value)) << table;
        EXPECT_EQ(value, L"");
        EXPECT_FALSE(store->setValue(table, L"Misc", L"Version", L"2")) << table;
        EXPECT_FALSE(store->addValue(table, L"Misc", L"Version", L"2")) << table;
        EXPECT_FALSE(store->getGroupValues(table, L"Searches", values)) << table;
        EXPECT_TRUE(values.empty());
        // Nothing is checked right after these two calls. If one of them deleted anything, the row
        // would be missing from the final rowsOf() comparison.
        store->removeGroup(table, L"Searches");
        store->removeGroup(table, L"Misc");
    }
    EXPECT_EQ(rowsOf(path, "Prefs"), std::vector<std::wstring>{L"Misc|Version|1"});
    EXPECT_EQ(rowsOf(path, "Stats"), std::vector<std::wstring>{L"Searches|1|q"});
}

TEST_F(StorageTest, ReadsAFileWrittenInTheStoredFormat)
{
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.openAtPath(fromUtf8(path)));
        // The tables are written out here rather than made by Storage, so a change to its layout
        // that breaks existing files fails this test. One exec() call runs all the statements.
        ASSERT_TRUE(db.exec(
            "CREATE TABLE Prefs (GroupName TEXT NOT NULL, KeyName TEXT NOT NULL, "
            "Value BLOB NOT NULL, PRIMARY KEY(GroupName, KeyName));"
            "CREATE TABLE Stats (Id INTEGER PRIMARY KEY AUTOINCREMENT, GroupName TEXT NOT NULL, "
            "KeyName TEXT NOT NULL, Value BLOB NOT NULL);"
            "INSERT INTO Prefs VALUES ('LocalConfig', 'EffectsMode', 'none');"
            // Two rows of one statistic, as concurrent writers used to leave.
            "INSERT INTO Stats (GroupName, KeyName, Value) VALUES ('Overview', 'UpdateInfo', 'a');"
            "INSERT INTO Stats (GroupName, KeyName, Value) VALUES ('Overview', 'UpdateInfo', 'b');"));
    }
    // The browser holds a different value, "all". Reading "none" below shows that an existing file
    // is not overwritten by migration.
    setBrowserValues(browser, {{L"EffectsMode", L"all"}});
    openStore();
    std::wstring value;
    EXPECT_TRUE(store->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", value));
    EXPECT_EQ(value, L"none");
    EXPECT_TRUE(store->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"auto"));
    // setValue() updates all rows of the key: a and b both become c, with no row added or removed.
    EXPECT_TRUE(store->setValue(L"Stats", L"Overview", L"UpdateInfo", L"c"));
    EXPECT_EQ(rowsOf(path, "Prefs"), std::vector<std::wstring>{L"LocalConfig|EffectsMode|auto"});
    EXPECT_EQ(rowsOf(path, "Stats"),
              (std::vector<std::wstring>{L"Overview|UpdateInfo|c", L"Overview|UpdateInfo|c"}));
}

TEST_F(StorageTest, MigratesFromBrowserStorageOnlyIntoANewFile)
{
    // Seven of these eight values are copied. Windowed is not among them and must not appear in
    // either table.
    const std::map<std::wstring, std::wstring> older = {
        {L"EffectsMode", L"software"}, {L"DetailFitToScreen", L"1"}, {L"dlpId", L"p'42"},
        {L"dlpOpenSearch", L"http://example.test/os.xml"}, {L"ShowWelcomeOnUpdate", L"true"},
        {L"Version", L"1.7"}, {L"UpdateInfo", L"\u4e2d 5 6"}, {L"Windowed", L"true"},
    };
    setBrowserValues(browser, older);
    openStore();

    // Each key moves into a fixed group, and UpdateInfo goes to Stats instead of Prefs. The list
    // follows the sort order of rowsOf(), not the order of copying.
    EXPECT_EQ(rowsOf(path, "Prefs"), (std::vector<std::wstring>{
        L"DownloadPartner|dlpId|p'42", L"DownloadPartner|dlpOpenSearch|http://example.test/os.xml",
        L"LocalConfig|DetailFitToScreen|1", L"LocalConfig|EffectsMode|software",
        L"Misc|ShowWelcomeOnUpdate|true", L"Misc|Version|1.7"}));
    EXPECT_EQ(rowsOf(path, "Stats"), std::vector<std::wstring>{L"Overview|UpdateInfo|\u4e2d 5 6"});
    // The browser storage keeps its values.
    for (const auto& entry : older) {
        std::wstring value;
        EXPECT_TRUE(browser.getString(entry.first, value)) << entry.first;
        EXPECT_EQ(value, entry.second);
    }

    // A start with the file in place copies nothing.
    ASSERT_TRUE(store->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"none"));
    // File and browser now differ in both EffectsMode and Version, so a repeated migration would
    // show in either of the reads below.
    setBrowserValues(browser, {{L"Version", L"1.8"}});
    openStore();
    std::wstring value;
    EXPECT_TRUE(store->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", value));
    EXPECT_EQ(value, L"none");
    EXPECT_TRUE(store->getValue(L"Prefs", L"Misc", L"Version", value));
    EXPECT_EQ(value, L"1.7");

    // Deleting the file between starts migrates again into an empty file.
    store.reset();
    boost::filesystem::remove(path);
    // The browser storage keeps its values after a migration, so without this removal all the
    // older ones would be copied again beside dlpId.
    for (const auto& entry : older)
        browser.removeString(entry.first);
    setBrowserValues(browser, {{L"dlpId", L"7"}});
    openStore();
    EXPECT_EQ(rowsOf(path, "Prefs"), std::vector<std::wstring>{L"DownloadPartner|dlpId|7"});
    // rowsOf() also expects its query to succeed, so this shows that the Stats table is created
    // even when there is nothing to copy into it.
    EXPECT_TRUE(rowsOf(path, "Stats").empty());
}

TEST_F(StorageTest, UnopenedStoreFindsNothingAndWritesNothing)
{
    // The constructor alone must not create the file; that is left to open().
    Storage unopened(fromUtf8(path), browser);
    std::wstring value = L"caller's";
    EXPECT_FALSE(unopened.getValue(L"Prefs", L"Misc", L"Version", value));
    // Without open() the output is left untouched, whereas a miss on an opened store clears it.
    EXPECT_EQ(value, L"caller's");
    EXPECT_FALSE(unopened.setValue(L"Prefs", L"Misc", L"Version", L"1"));
    EXPECT_FALSE(boost::filesystem::exists(path));
}

TEST_F(StorageTest, FileThatCannotBeUsedLeavesTheStoreUnusable)
{
    // The second case starts with the 16 bytes of a real SQLite header, including the null,
    // followed by 200 bytes that do not continue it. A check of the header text alone would accept
    // it.
    struct Case { const char* name; bool directory; std::string content; } cases[] = {
        {"text", false, "These are not the bytes of a database.\n"},
        {"header-like", false, std::string("SQLite format 3\0", 16) + std::string(200, '\x7f')},
        {"directory", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.directory) {
            boost::filesystem::create_directory(path);
        } else {
            std::ofstream(path, std::ios::binary) << c.content;
        }
        // Gives migration something to copy, so the checks below would notice if it wrote into the
        // unusable file.
        setBrowserValues(browser, {{L"EffectsMode", L"all"}, {L"UpdateInfo", L"1"}});
        openStore();

        std::wstring value = L"caller's";
        EXPECT_FALSE(store->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", value));
        // open() has been called here, though it could not use the file, so the value is cleared
        // as on a miss and does not keep the caller's text.
        EXPECT_EQ(value, L"");
        EXPECT_FALSE(store->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"none"));
        EXPECT_FALSE(store->setValue(L"Stats", L"Overview", L"UpdateInfo", L"2"));
        EXPECT_FALSE(store->addValue(L"Stats", L"Searches", L"1", L"q"));
        store->removeGroup(L"Stats", L"Searches");
        Storage::ValueList values = {{L"k", L"v"}};
        EXPECT_FALSE(store->getGroupValues(L"Stats", L"Searches", values));
        EXPECT_TRUE(values.empty());
        // Destroy the store before looking at the disk, so that anything written while closing is
        // noticed too.
        store.reset();

        if (c.directory) {
            EXPECT_TRUE(boost::filesystem::is_directory(path));
            EXPECT_TRUE(boost::filesystem::is_empty(path));
        } else {
            EXPECT_EQ(readFile(path), c.content);
        }
        // Exactly one entry may remain: no journal, renamed copy or replacement file beside the
        // original.
        EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(dir.path()),
                                boost::filesystem::directory_iterator()), 1);
        // All cases use the same path, so it must be free for the next one. remove_all() handles
        // both the files and the folder.
        boost::filesystem::remove_all(path);
    }
}

TEST_F(StorageTest, EmptyPathOpensNothing)
{
    boost::filesystem::path previous = boost::filesystem::current_path();
    // A stray file from the empty path would appear in this folder, which is checked once the
    // store is gone. Only EXPECT is used until the old folder is restored, because an early return
    // would leave the whole process here.
    boost::filesystem::current_path(dir.path());
    setBrowserValues(browser, {{L"EffectsMode", L"all"}});
    {
        Storage empty(L"", browser);
        empty.open();
        std::wstring value;
        EXPECT_FALSE(empty.setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"none"));
        EXPECT_FALSE(empty.getValue(L"Prefs", L"LocalConfig", L"EffectsMode", value));
        EXPECT_FALSE(empty.addValue(L"Stats", L"Searches", L"1", L"q"));
    }
    boost::filesystem::current_path(previous);
    EXPECT_TRUE(boost::filesystem::is_empty(dir.path()));
}

// The process-wide store, in a process of its own: the file lies in the data
// folder named by the installation id, and older values are copied into it.
TESVARA_CHILD_MAIN(processWideStore)
{
    // A child process has its own process-wide instance, which sees the environment chosen by the
    // test and leaves the instance of the test process alone.
    Storage* store = Storage::getInstance();
    store->open();
    std::wstring mode;
    bool found = store->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode);
    // Fetches the instance again on purpose: the write succeeds only if this is the store opened
    // above, since an unopened one refuses writes.
    bool stored = Storage::getInstance()->setValue(L"Prefs", L"Misc", L"Version", L"2");
    // Prints id, found, mode and stored, with the flags as 1 or 0. Both parent tests compare this
    // line exactly, so a change of format must be made there too.
    std::cout << toUtf8(store->getInstanceId()) << "|" << found << "|" << toUtf8(mode) << "|" << stored;
    return 0;
}

TEST_F(StorageTest, ProcessWideStoreLivesInTheDataFolder)
{
    setBrowserValues(browser, {{L"EffectsMode", L"none"}, {L"UpdateInfo", L"9"}});
    // The id read here must match the one the child prints, and it also names the folder in which
    // the file is looked for.
    const std::wstring id = browser.instanceUuid();
    auto environment = registry.childEnvironment();
    // Points the data folder at the temporary one, so the child does not write into the real
    // folder of the user running the tests.
    environment["XDG_DATA_HOME"] = dir.path();

    std::string output;
    ASSERT_EQ(test::runChild("processWideStore", environment, &output), 0);
    EXPECT_EQ(output, toUtf8(id) + "|1|none|1");
    const std::string file = dir.path() + "/Halvoran/" + toUtf8(id) + "/prefs.sqlite";
    // EffectsMode was migrated from the browser values and Version was written by the child, so
    // both paths end in the same file.
    EXPECT_EQ(rowsOf(file, "Prefs"),
              (std::vector<std::wstring>{L"LocalConfig|EffectsMode|none", L"Misc|Version|2"}));
    EXPECT_EQ(rowsOf(file, "Stats"), std::vector<std::wstring>{L"Overview|UpdateInfo|9"});
}

TEST_F(StorageTest, ProcessWideStoreWithoutDataFolderOpensNothing)
{
    setBrowserValues(browser, {{L"EffectsMode", L"none"}});
    auto environment = registry.childEnvironment();
    // The data folder falls back to one below HOME when XDG_DATA_HOME is empty, so both must be
    // blank to leave no folder at all.
    environment["XDG_DATA_HOME"] = "";
    environment["HOME"] = "";

    TempDir cwd;
    // With an empty base the path could turn into /Halvoran or into one relative to the current
    // folder. The machine may already have the first, so its state is recorded and compared rather
    // than expected to be absent.
    const bool rootHadFolder = boost::filesystem::exists("/Halvoran");
    boost::filesystem::path previous = boost::filesystem::current_path();
    boost::filesystem::current_path(cwd.path());
    std::string output;
    // The status is kept and asserted only after the current folder is restored, because a failed
    // ASSERT returns at once.
    int status = test::runChild("processWideStore", environment, &output);
    boost::filesystem::current_path(previous);

    ASSERT_EQ(status, 0);
    // The id is still available without a file; nothing is found, the mode stays empty and the
    // write is refused, hence "|0||0".
    EXPECT_EQ(output, toUtf8(browser.instanceUuid()) + "|0||0");
    EXPECT_TRUE(boost::filesystem::is_empty(cwd.path()));
    EXPECT_TRUE(boost::filesystem::is_empty(dir.path()));
    EXPECT_EQ(boost::filesystem::exists("/Halvoran"), rootHadFolder);
}
