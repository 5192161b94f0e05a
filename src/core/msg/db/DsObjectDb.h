#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tesvara {

class DbStatement;
class DsObject;
class DsObjectStore;
class LoginStore;
class RevisionStore;
class SchemaStore;

// The local store of the messaging side, "halvoran_dsobjects_sqlite3.db" in
// the data folder: the schema versions, the last user's login record, the
// last revision listed of each object kind and, when switched on, a copy of
// every object received, so that a later run shows them before the service
// answers.
//
// The developer configuration's domain "DsObjectDb" switches what is
// written: "Schema" (default on) the Schema rows, "Login" (default on) the
// Login row, "DsObjects" (default off) the object rows and the revisions.
// Reading is never switched.
//
// The program's thread, the server worker and the retrieval worker all use
// the one connection; one lock serialises them, and a batch of object rows
// holds it from beginTransaction to commitTransaction. The file is made
// readable by the user only before the engine opens it: it holds the keys.
class DsObjectDb {
public:
    static const wchar_t* const kFileName;
    static const int kClientSchemaVersion = 204;

    // The process-wide store over the data folder's file, created on first
    // use and never destroyed.
    static DsObjectDb* getInstance();
    // Makes getInstance return this store (null gives the file's back);
    // returns the one it replaced.
    static DsObjectDb* setInstanceForTesting(DsObjectDb* db);

    // Opens or creates the file and its tables. Without a connection (an
    // empty path, a file that does not open) every read finds nothing and
    // every write does nothing; the failure is logged.
    explicit DsObjectDb(const std::wstring& path);
    ~DsObjectDb();
    DsObjectDb(const DsObjectDb&) = delete;
    DsObjectDb& operator=(const DsObjectDb&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    // Compares the stored versions with ("Client", 204) and the service's
    // row; on any difference every table is emptied and the expected rows
    // stored (a version of 0 never is, so it rebuilds every time).
    void checkSchema(const SchemaStore& server);
    void checkSchema(const std::vector<SchemaStore>& expected);

    // The stored login record; an empty one when none is stored.
    void retrieve(LoginStore& login);
    // Stores the record of a user id other than 0. The record of another user
    // than the stored one first empties every table.
    void store(const LoginStore& login);

    void retrieve(std::vector<RevisionStore>& revisions);
    // Stores a revision other than 0 of its kind.
    void store(const RevisionStore& revision);

    // A batch of object rows. Rows are written only inside one; while it
    // runs, other threads' calls wait. commitTransaction answers whether the
    // rows were committed.
    void beginTransaction();
    bool commitTransaction();
    // Deletes the rows of one object.
    void remove(const TQInt64& id, const std::wstring& type);
    // Writes one row inside a batch; true when it was written.
    bool store(const DsObjectStore& row);
    // Appends the rows of one object, in the order written.
    void retrieve(const TQInt64& id, const std::wstring& type, std::vector<DsObjectStore>& rows);

    // Every stored object, in (service id, type) order.
    std::vector<boost::shared_ptr<DsObject>> readAllObjects();
    // Hands every stored object to the managers (DsObjectManager::saveObjects).
    void loadAllObjects();

private:
    typedef int (*RowCallback)(void* target, int columns, char** values, char** names);

    void open(const std::wstring& path);
    void createTables();
    void dropTables();
    // Drops and creates the tables.
    void reset();
    bool exec(const DbStatement& statement);
    // Runs the statement and hands every row to the callback.
    bool query(const DbStatement& statement, RowCallback callback, void* target);
    // The number the count statement's first row gives; 0 without a row.
    unsigned execCount(const DbStatement& statement);
    bool prepare(const DbStatement& statement, sqlite3_stmt** prepared);
    bool bindValues(sqlite3_stmt* prepared, const DbStatement& statement);
    // Logs a failed result with the engine's message; true for success.
    bool checkError(int code);

    boost::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    bool inTransaction_ = false;
    // BEGIN succeeded: COMMIT has a transaction to end.
    bool transactionBegun_ = false;

    static std::atomic<DsObjectDb*> testInstance_;
};

} // namespace tesvara
