/*
 * Keeps settings and statistics in two tables of one SQLite file. The public calls take the mutex,
 * map the table name to a constant, convert text to UTF-8 and build a statement in which caller
 * text appears only through %Q. The methods ending in Locked, and the migration, expect the mutex
 * to be held already and must not call the public ones, since the mutex is not recursive. open()
 * has to run before values can be read or written.
 */
#include "core/utils/Storage.h"

#include "core/utils/SqliteBuffer.h"
#include "core/utils/TextUtils.h"
#include "core/utils/BrowserStorage.h"

namespace tesvara {

namespace {

const wchar_t* const fileName = L"prefs.sqlite";

// These pointers also serve as identities: setValueLocked compares the address, not the text, so a
// table name must come from here or from knownTable.
const char* const prefsTable = "Prefs";
const char* const statsTable = "Stats";

const char* const idColumn = "Id";
const char* const groupColumn = "GroupName";
const char* const keyColumn = "KeyName";
const char* const valueColumn = "Value";

// The table's own name for the two tables of the store, null for any other
// text, so that no caller text reaches SQL other than as a quoted value.
const char* knownTable(const std::wstring& table)
{
    // The comparison is exact, so "prefs" is not a known table.
    if (table == L"Prefs")
        return prefsTable;
    if (table == L"Stats")
        return statsTable;
    return nullptr;
}

// One older setting to carry over: it is looked up in the browser storage by key alone, and the
// table and group say where it goes.
struct MigratedValue {
    const char* table;
    const wchar_t* group;
    const wchar_t* key;
};

const MigratedValue migratedValues[] = {
    {prefsTable, L"LocalConfig", L"EffectsMode"},
    {prefsTable, L"LocalConfig", L"DetailFitToScreen"},
    {prefsTable, L"DownloadPartner", L"dlpId"},
    {prefsTable, L"DownloadPartner", L"dlpOpenSearch"},
    {prefsTable, L"Misc", L"ShowWelcomeOnUpdate"},
    {prefsTable, L"Misc", L"Version"},
    {statsTable, L"Overview", L"UpdateInfo"},
};

} // namespace

Storage* Storage::getInstance()
{
    // Initialising a function-local static is thread-safe, so threads racing here get the same
    // store. The store is not opened by this call.
    static Storage* const instance = new Storage(*BrowserStorage::getInstance());
    return instance;
}

Storage::Storage(BrowserStorage& browserStorage)
    : browserStorage_(browserStorage), inDataFolder_(true)
{
}

// Only records where the file is; open() does the work. The browser storage is held by reference
// and must outlive the store.
Storage::Storage(const std::wstring& path, BrowserStorage& browserStorage)
    : browserStorage_(browserStorage), inDataFolder_(false), path_(path)
{
}

Storage::~Storage() = default;

void Storage::open()
{
    // The lock covers table creation and migration too, so no other thread sees a store that is
    // only half set up.
    boost::mutex::scoped_lock lock(mutex_);
    bool existed;
    bool opened;
    if (inDataFolder_) {
        // Existence has to be asked before opening, because opening creates the file and the
        // answer would then be yes even for a new one.
        existed = SqliteDatabase::existsReadOnly(fileName);
        opened = db_.open(fileName);
    } else {
        existed = SqliteDatabase::existsReadOnlyAtPath(path_);
        opened = db_.openAtPath(path_);
    }
    if (!opened)
        return;

    SqliteBuffer sql;
    // The names put in by %s are constants of this file. The primary key over group and key is
    // what the upsert in setValueLocked names as its conflict target.
    sql.format("CREATE TABLE IF NOT EXISTS %s (%s TEXT NOT NULL, %s TEXT NOT NULL, "
               "%s BLOB NOT NULL, PRIMARY KEY(%s, %s))",
               prefsTable, groupColumn, keyColumn, valueColumn, groupColumn, keyColumn);
    if (sql.text())
        db_.exec(sql.text());
    // No uniqueness here: rows may repeat a group and key, and the growing id keeps them apart.
    sql.format("CREATE TABLE IF NOT EXISTS %s (%s INTEGER PRIMARY KEY AUTOINCREMENT, "
               "%s TEXT NOT NULL, %s TEXT NOT NULL, %s BLOB NOT NULL)",
               statsTable, idColumn, groupColumn, keyColumn, valueColumn);
    if (sql.text())
        db_.exec(sql.text());

    // Runs after the tables exist, as it writes into them. A file that was there before is left
    // alone, so older values do not overwrite newer ones.
    if (!existed)
        migrateFromBrowserStorage();
}

void Storage::migrateFromBrowserStorage()
{
    for (const MigratedValue& item : migratedValues) {
        std::wstring value;
        // A setting the browser storage does not have is skipped and gets no row. A failed write
        // does not stop the remaining ones.
        if (browserStorage_.getString(item.key, value))
            setValueLocked(item.table, toUtf8(item.group), toUtf8(item.key), toUtf8(value));
    }
}

bool Storage::getValue(const std::wstring& table, const std::wstring& group,
                       const std::wstring& key, std::wstring& value)
{
    boost::mutex::scoped_lock lock(mutex_);
    if (!db_.isOpen())
        return false;
    value.clear();
    const char* name = knownTable(table);
    return name && getValueLocked(name, toUtf8(group), toUtf8(key), value);
}

bool Storage::getValueLocked(const char* table, const std::string& group,
                             const std::string& key, std::wstring& value)
{
    SqliteBuffer sql;
    if (!sql.format("SELECT %s from %s where %s = %Q and %s = %Q", valueColumn, table,
                    groupColumn, group.c_str(), keyColumn, key.c_str()))
        return false;
    boost::shared_ptr<SqliteQuery> rows;
    // A query that succeeds but is already at its end means that no row matched, which is a
    // different case from a failed statement but gets the same answer.
    if (!db_.query(sql.text(), rows) || rows->eof())
        return false;
    rows->getString(0, value, std::wstring());
    return true;
}

bool Storage::setValue(const std::wstring& table, const std::wstring& group,
                       const std::wstring& key, const std::wstring& value)
{
    boost::mutex::scoped_lock lock(mutex_);
    const char* name = knownTable(table);
    return name && db_.isOpen()
        && setValueLocked(name, toUtf8(group), toUtf8(key), toUtf8(value));
}

bool Storage::setValueLocked(const char* table, const std::string& group,
                             const std::string& key, const std::string& value)
{
    SqliteBuffer sql;
    // An address comparison, valid because table is one of the two constants.
    if (table == prefsTable) {
        // The key is the primary key: one upsert statement, so a writer on
        // another connection cannot slip in between a lookup and the insert.
        if (!sql.format("INSERT INTO %s (%s, %s, %s) values (%Q, %Q, %Q) "
                        "ON CONFLICT(%s, %s) DO UPDATE SET %s = excluded.%s",
                        table, groupColumn, keyColumn, valueColumn,
                        group.c_str(), key.c_str(), value.c_str(),
                        groupColumn, keyColumn, valueColumn, valueColumn))
            return false;
        return db_.exec(sql.text());
    }

    // Statistics rows have no unique key: update, and insert when nothing
    // was updated, inside one write transaction taken up front.
    if (!sql.format("UPDATE %s SET %s = %Q where %s = %Q and %s = %Q",
                    table, valueColumn, value.c_str(),
                    groupColumn, group.c_str(), keyColumn, key.c_str()))
        return false;
    // IMMEDIATE takes the write lock now, so no other connection can insert the same group and key
    // between the update and the insert.
    if (!db_.exec("BEGIN IMMEDIATE"))
        return false;
    int changes = 0;
    // An update that matches nothing reports 0 changes and leads to an insert; one that matches
    // three rows sets all three and inserts nothing. A row counts as changed even if its value was
    // the same, so writing an equal value adds no duplicate.
    bool done = db_.exec(sql.text(), &changes)
        && (changes > 0 || insertLocked(table, group, key, value))
        && db_.exec("COMMIT");
    if (!done) {
        // The rollback records its own result, so the code of the step that failed is saved and
        // put back for whoever reads the last error.
        int result = db_.lastResult();
        db_.exec("ROLLBACK");
        db_.setResult(result);
    }
    return done;
}

bool Storage::addValue(const std::wstring& table, const std::wstring& group,
                       const std::wstring& key, const std::wstring& value)
{
    boost::mutex::scoped_lock lock(mutex_);
    const char* name = knownTable(table);
    return name && db_.isOpen() && insertLocked(name, toUtf8(group), toUtf8(key), toUtf8(value));
}

bool Storage::insertLocked(const char* table, const std::string& group,
                           const std::string& key, const std::string& value)
{
    // A plain insert: in the preferences table a second row with the same group and key breaks the
    // primary key and fails, while the statistics table takes it.
    SqliteBuffer sql;
    if (!sql.format("INSERT INTO %s (%s, %s, %s) values (%Q, %Q, %Q)",
                    table, groupColumn, keyColumn, valueColumn,
                    group.c_str(), key.c_str(), value.c_str()))
        return false;
    return db_.exec(sql.text());
}

void Storage::removeGroup(const std::wstring& table, const std::wstring& group)
{
    boost::mutex::scoped_lock lock(mutex_);
    const char* name = knownTable(table);
    if (!name || !db_.isOpen())
        return;
    std::string groupText = toUtf8(group);
    SqliteBuffer sql;
    if (sql.format("DELETE FROM %s where %s = %Q", name, groupColumn, groupText.c_str()))
        db_.exec(sql.text());
}

bool Storage::getGroupValues(const std::wstring& table, const std::wstring& group,
                             ValueList& values)
{
    boost::mutex::scoped_lock lock(mutex_);
    values.clear();
    const char* name = knownTable(table);
    if (!name || !db_.isOpen())
        return false;
    std::string groupText = toUtf8(group);
    SqliteBuffer sql;
    if (!sql.format("SELECT %s, %s from %s where %s = %Q",
                    keyColumn, valueColumn, name, groupColumn, groupText.c_str()))
        return false;
    boost::shared_ptr<SqliteQuery> rows;
    if (!db_.query(sql.text(), rows))
        return false;
    // The loop also ends when a step fails; the rows read until then stay in the list and count
    // for the answer.
    for (; !rows->eof(); rows->nextRow()) {
        std::wstring key, value;
        rows->getString(0, key, std::wstring());
        rows->getString(1, value, std::wstring());
        values.push_back(std::make_pair(key, value));
    }
    return !values.empty();
}

std::wstring Storage::getInstanceId()
{
    boost::mutex::scoped_lock lock(mutex_);
    // The id comes from the browser storage, not from the database, so it does not depend on
    // open() having succeeded.
    return browserStorage_.instanceUuid();
}

} // namespace tesvara
