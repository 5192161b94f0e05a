/*
 * Runs the statements built by the row classes on one SQLite connection and hands result rows back
 * to them. The reading and writing calls hold the recursive mutex_ and reach the engine through
 * exec or query, which both rely on prepare and bindValues. A result row travels as C strings to
 * the callback of the class that reads it. Object rows are written another way: they reuse
 * insert_, which exists only between beginTransaction and commitTransaction. Engine failures are
 * logged by checkError and come back as false.
 */
#include "core/msg/db/DsObjectDb.h"

#include "core/msg/db/DbUtil.h"
#include "core/msg/db/SchemaStore.h"
#include "core/msg/dsobject/DsObjectLoader.h"
#include "core/msg/dsobject/DsObjectManager.h"
#include "core/msg/dsobject/DsObjectStore.h"
#include "core/msg/login/LoginStore.h"
#include "core/msg/poll/RevisionStore.h"
#include "core/utils/AppData.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"

#include <sqlite3.h>

#include <cstdlib>

namespace tesvara {

namespace {

const wchar_t* const kDomain = L"DsObjectDb";
const int kBusyTimeoutMs = 5000;
// The tables dropTables removes. A table that createTables makes but that is not named here would
// keep its rows through reset.
const char* const kTables[] = {"Schema", "Login", "Revisions", "DsObjects"};

bool switchedOn(const wchar_t* key, bool defaultValue)
{
    return ConfigManager::getInstance()->getBool(kDomain, key, defaultValue);
}

bool schemaOn()
{
    return switchedOn(L"Schema", true);
}

bool loginOn()
{
    return switchedOn(L"Login", true);
}

bool objectsOn()
{
    return switchedOn(L"DsObjects", false);
}

} // namespace

const wchar_t* const DsObjectDb::kFileName = L"halvoran_dsobjects_sqlite3.db";

std::atomic<DsObjectDb*> DsObjectDb::testInstance_{nullptr};

DsObjectDb* DsObjectDb::getInstance()
{
    if (DsObjectDb* db = testInstance_.load())
        return db;
    // C++ runs this initialisation once, even when several threads make the first call together.
    static DsObjectDb* db = new DsObjectDb(AppData::getInstance()->getFilePath(kFileName));
    return db;
}

// Only the pointer is swapped. Neither store is deleted, so the caller keeps ownership of both the
// one passed in and the one returned.
DsObjectDb* DsObjectDb::setInstanceForTesting(DsObjectDb* db)
{
    return testInstance_.exchange(db);
}

DsObjectDb::DsObjectDb(const std::wstring& path)
{
    open(path);
    createTables();
}

DsObjectDb::~DsObjectDb()
{
    if (insert_)
        sqlite3_finalize(insert_);
    if (db_)
        sqlite3_close_v2(db_);
}

void DsObjectDb::open(const std::wstring& path)
{
    if (path.empty()) {
        TLOG_ERROR << "DsObjectDb: no data folder, the messaging database is not kept";
        return;
    }
    // The keys of the login record are stored here: the file is the user's
    // alone before the engine writes anything to it.
    if (!createPrivateFile(path)) {
        TLOG_ERROR << "DsObjectDb: cannot create " << path;
        return;
    }
    const int result = sqlite3_open_v2(toUtf8(path).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // The message belongs to the handle and has to be read before the handle is closed.
        TLOG_ERROR << "sqlite3 error: " << (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result));
        // SQLite usually gives out a handle even when opening fails, and it must be released;
        // closing a null one does nothing. Setting db_ to null afterwards is what makes prepare
        // refuse each later statement.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    // When another connection has the file locked, a statement retries for up to 5000 ms before it
    // fails as busy.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

void DsObjectDb::createTables()
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    if (!db_)
        return;
    exec(SchemaStore::createStmt());
    exec(LoginStore::createStmt());
    exec(RevisionStore::createStmt());
    exec(DsObjectStore::createStmt());
    exec(DsObjectStore::createIndexStmt());
}

// Takes no lock itself: it is reached through reset, whose callers already hold mutex_.
void DsObjectDb::dropTables()
{
    for (const char* table : kTables)
        exec(DbStatement(std::string(" DROP TABLE IF EXISTS ") + table));
    exec(DbStatement(" DROP INDEX IF EXISTS DsObjectId"));
}

void DsObjectDb::reset()
{
    dropTables();
    createTables();
}

// A step reports success as SQLITE_ROW or SQLITE_DONE rather than SQLITE_OK, so all three pass.
// The logged message is the connection's latest one, so call this before any other engine call
// replaces it.
bool DsObjectDb::checkError(int code)
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return true;
    TLOG_ERROR << "sqlite3 error: " << (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    return false;
}

// On true the caller owns *prepared and must finalize it. On false *prepared is null and nothing
// is left to release, also when the SQL compiled but a value could not be bound.
bool DsObjectDb::prepare(const DbStatement& statement, sqlite3_stmt** prepared)
{
    *prepared = nullptr;
    if (!db_)
        return false;
    if (!checkError(sqlite3_prepare_v2(db_, statement.sql().c_str(), -1, prepared, nullptr)))
        return false;
    if (!bindValues(*prepared, statement)) {
        sqlite3_finalize(*prepared);
        *prepared = nullptr;
        return false;
    }
    return true;
}

bool DsObjectDb::bindValues(sqlite3_stmt* prepared, const DbStatement& statement)
{
    // SQLite counts parameters from 1, so values()[0] goes to ?1 and values()[1] to ?2.
    int index = 1;
    for (const DbValue& value : statement.values()) {
        int result = SQLITE_OK;
        switch (value.kind()) {
        case DbValue::Integer:
            // Ids are unsigned 64-bit; the column keeps their bits.
            result = sqlite3_bind_int64(prepared, index, static_cast<sqlite3_int64>(value.number()));
            break;
        case DbValue::Text:
            // The size is passed explicitly, so a trailing zero byte is stored with the text.
            // SQLITE_TRANSIENT makes the engine take its own copy, which lets the DbStatement go
            // away before the step, as the temporary one in store does.
            result = sqlite3_bind_text(prepared, index, value.bytes().data(), static_cast<int>(value.bytes().size()),
                                       SQLITE_TRANSIENT);
            break;
        case DbValue::Null:
            result = sqlite3_bind_null(prepared, index);
            break;
        }
        if (!checkError(result))
            return false;
        ++index;
    }
    return true;
}

bool DsObjectDb::exec(const DbStatement& statement)
{
    sqlite3_stmt* prepared = nullptr;
    if (!prepare(statement, &prepared))
        return false;
    int result;
    // Rows are passed over; stepping on until something other than SQLITE_ROW arrives is what
    // completes the statement and yields its final result.
    while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
    }
    const bool ok = checkError(result);
    sqlite3_finalize(prepared);
    return ok;
}

// Each row is passed on as one C string per column, with null for NULL. The strings are valid only
// during the callback, because the next step overwrites or releases them, so a callback must copy
// what it keeps. Its return value is ignored and cannot stop the loop. False can also follow after
// some rows were already delivered.
bool DsObjectDb::query(const DbStatement& statement, RowCallback callback, void* target)
{
    sqlite3_stmt* prepared = nullptr;
    if (!prepare(statement, &prepared))
        return false;
    const int columns = sqlite3_column_count(prepared);
    // Owns the digits of integer columns while values points into them. It is sized once, so the
    // strings do not move.
    std::vector<std::string> numbers(columns);
    std::vector<char*> values(columns);
    std::vector<char*> names(columns);
    for (int i = 0; i < columns; ++i)
        names[i] = const_cast<char*>(sqlite3_column_name(prepared, i));
    int result;
    while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(prepared, i)) {
            case SQLITE_NULL:
                values[i] = nullptr;
                break;
            case SQLITE_INTEGER:
                // The bits an unsigned id was bound with, read back unsigned.
                numbers[i] = std::to_string(static_cast<uint64_t>(sqlite3_column_int64(prepared, i)));
                values[i] = &numbers[i][0];
                break;
            default:
                // Texts end at their first zero byte: the object rows store
                // one after each text.
                values[i] = reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(prepared, i)));
                break;
            }
        }
        callback(target, columns, values.data(), names.data());
    }
    const bool ok = checkError(result);
    sqlite3_finalize(prepared);
    return ok;
}

namespace {

// Reads the count from the decimal text that query makes of an integer column; a NULL counts as 0.
int countCallback(void* target, int columns, char** values, char**)
{
    unsigned* count = static_cast<unsigned*>(target);
    *count = columns > 0 && values[0] ? static_cast<unsigned>(std::strtoul(values[0], nullptr, 10)) : 0;
    return 0;
}

} // namespace

// The count starts at 0 and stays there when the query fails, so a failure looks the same as no
// matching rows. The caller holds mutex_.
unsigned DsObjectDb::execCount(const DbStatement& statement)
{
    TLOG_DEBUG << "DsObjectDb::execCount: " << statement.sql();
    unsigned count = 0;
    query(statement, countCallback, &count);
    return count;
}

void DsObjectDb::checkSchema(const SchemaStore& server)
{
    checkSchema(std::vector<SchemaStore>{SchemaStore(L"Client", TQInt64(kClientSchemaVersion)), server});
}

void DsObjectDb::checkSchema(const std::vector<SchemaStore>& expected)
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    std::vector<SchemaStore> stored;
    query(SchemaStore::selectStmt(), SchemaStore::selectCallback, &stored);
    // Counts the expected rows found in the table. With Client 204 and Server 7 expected, two
    // matches mean the data fits; if the table holds Server 6, only one matches and everything is
    // rebuilt. Stored rows of other types are not looked at.
    size_t matches = 0;
    for (const SchemaStore& want : expected)
        for (const SchemaStore& have : stored)
            if (want.type() == have.type() && want.version() == have.version())
                ++matches;
    if (matches == expected.size())
        return;
    TLOG_DEBUG << "DsObjectDb::checkSchema - schema mismatch";
    reset();
    // With the switch off the Schema table stays empty after the reset, so the next check finds a
    // mismatch and resets again.
    if (!schemaOn())
        return;
    for (const SchemaStore& row : expected)
        if (row.version() != 0)
            exec(SchemaStore::insertStmt(row));
}

void DsObjectDb::retrieve(LoginStore& login)
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    // Clears the caller's record first, so none of its old fields survive when the table has no
    // row.
    login = LoginStore();
    query(LoginStore::selectStmt(), LoginStore::selectCallback, &login);
    TLOG_DEBUG << login.text();
}

void DsObjectDb::store(const LoginStore& login)
{
    if (!loginOn() || login.userId() == 0)
        return;
    // Held from the read to the final write, so the stored user cannot change between the
    // comparison and the update, reset or insert that depends on it.
    boost::recursive_mutex::scoped_lock lock(mutex_);
    LoginStore stored;
    query(LoginStore::selectStmt(), LoginStore::selectCallback, &stored);
    if (stored.userId() != 0 && stored.userId() == login.userId()) {
        exec(LoginStore::updateStmt(login));
        return;
    }
    // Nothing of the previous user outlives the login of another.
    if (stored.userId() != 0)
        reset();
    exec(LoginStore::insertStmt(login));
}

void DsObjectDb::retrieve(std::vector<RevisionStore>& revisions)
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    query(RevisionStore::selectStmt(), RevisionStore::selectCallback, &revisions);
}

void DsObjectDb::store(const RevisionStore& revision)
{
    if (!objectsOn() || revision.revision() == 0)
        return;
    boost::recursive_mutex::scoped_lock lock(mutex_);
    // The count decides between update and insert. Both steps run under the same lock, so two
    // threads cannot both find 0 and insert twice.
    if (execCount(RevisionStore::countStmt(revision)) != 0)
        exec(RevisionStore::updateStmt(revision));
    else
        exec(RevisionStore::insertStmt(revision));
}

// Must be paired with commitTransaction on the same thread, even when BEGIN fails or no database
// is open, since mutex_ stays locked either way. A second call inside a batch returns without
// locking again, so one commit ends the batch however often it was begun.
void DsObjectDb::beginTransaction()
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    if (inTransaction_)
        return;
    // Held until commitTransaction: the batch's rows are not interleaved
    // with other threads' statements.
    mutex_.lock();
    inTransaction_ = true;
    transactionBegun_ = exec(DbStatement(" BEGIN "));
    // Compiled once per batch and reused by store for each row.
    if (!insert_)
        prepare(DsObjectStore::prepareStmt(), &insert_);
}

bool DsObjectDb::commitTransaction()
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    // Other threads wait at the lock above while a batch runs, so only the thread that began it
    // can get past this check.
    if (!inTransaction_)
        return false;
    if (insert_) {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
    }
    bool committed = false;
    if (transactionBegun_) {
        committed = exec(DbStatement(" COMMIT "));
        // A transaction left open would swallow every later write.
        if (!committed)
            exec(DbStatement(" ROLLBACK "));
    }
    inTransaction_ = false;
    transactionBegun_ = false;
    // Gives back the hold taken in beginTransaction. The scoped lock still has its own, so other
    // threads get in only once this method returns.
    mutex_.unlock();
    return committed;
}

void DsObjectDb::remove(const TQInt64& id, const std::wstring& type)
{
    // With the switch off, rows written earlier stay in the file and are still found by the
    // reading calls.
    if (!objectsOn())
        return;
    boost::recursive_mutex::scoped_lock lock(mutex_);
    exec(DsObjectStore::deleteStmt(id, type));
}

bool DsObjectDb::store(const DsObjectStore& row)
{
    if (!objectsOn())
        return false;
    boost::recursive_mutex::scoped_lock lock(mutex_);
    // insert_ is null outside a batch, and also when preparing it failed.
    if (!insert_)
        return false;
    if (!bindValues(insert_, DsObjectStore::insertValues(row))) {
        sqlite3_reset(insert_);
        return false;
    }
    TLOG_DEBUG << "Inserting via prepared stmt " << row.text();
    const int stepped = sqlite3_step(insert_);
    const bool written = checkError(stepped);
    // A statement that was stepped must be reset before new values can be bound, so this happens
    // after a failed step too. The old bindings stay until the next row replaces them.
    sqlite3_reset(insert_);
    return written;
}

void DsObjectDb::retrieve(const TQInt64& id, const std::wstring& type, std::vector<DsObjectStore>& rows)
{
    boost::recursive_mutex::scoped_lock lock(mutex_);
    query(DsObjectStore::selectStmt(id, type), DsObjectStore::selectCallback, &rows);
}

std::vector<boost::shared_ptr<DsObject>> DsObjectDb::readAllObjects()
{
    // The loader gathers rows under the lock, but finish and objects run after its release, so
    // other threads do not wait for that work.
    DsObjectLoader loader;
    {
        boost::recursive_mutex::scoped_lock lock(mutex_);
        query(DsObjectStore::selectStmt(), DsObjectLoader::rowCallback, &loader);
    }
    loader.finish();
    return loader.objects();
}

void DsObjectDb::loadAllObjects()
{
    // No lock of this call is held when the objects reach the managers.
    std::vector<boost::shared_ptr<DsObject>> objects = readAllObjects();
    DsObjectManager::saveObjects(objects);
}

} // namespace tesvara
