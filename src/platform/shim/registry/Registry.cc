/*
 * Keeps a Windows-style registry in an SQLite file and offers it through Reg* functions that
 * return system error codes. Those functions take the mutex of one shared RegistryStore, turn the
 * caller's handle into a key id with resolve(), and then read or change rows by that id. The
 * database is opened, and its file made if missing, by the first resolve(), so that call has to
 * come before a transaction or query. Opening, creating and deleting keys go through walk(), which
 * follows a path one name at a time. Handles live in memory and end when the file is switched;
 * keys and values stay in the file.
 */
#include "platform/shim/registry/Registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <fcntl.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tesvara::shim {

namespace {

// Each key points to its parent's id, and top-level keys have parent 0, which no row uses because
// ids start at 1. The UNIQUE pairs keep two names that differ only in case from existing side by
// side. AUTOINCREMENT keeps the id of a deleted key from being given out again, so an old handle
// cannot come to mean a newer key.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS RegKeys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS RegValues("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, keyId INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB,"
    " UNIQUE(keyId, fold));";

// Names compare as the system compares them: by their upper-case form.
std::wstring foldName(const std::wstring& name)
{
    // Made once and kept, so folding does not depend on the locale the program has set. If it
    // cannot be made, only a to z are folded.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::wstring folded(name);
    for (wchar_t& c : folded) {
        // ASCII letters are shifted without the locale: 'a' (0x61) less 0x20 gives 'A' (0x41), so
        // "Software" and "SOFTWARE" fold alike. The results are stored in the fold columns, so a
        // change to this rule would leave existing rows that lookups no longer find.
        if (c >= L'a' && c <= L'z')
            c -= L'a' - L'A';
        else if (c > 127 && utf8)
            c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), utf8));
    }
    return folded;
}

// A null name and an empty name become the same empty string, so both reach a key's unnamed value,
// or the parent key itself when used as a path.
std::wstring textOf(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

// Creates every missing folder of the path with mode 0700.
void makeFolders(const std::string& folder)
{
    // The search starts at 1 to skip a leading slash. For "/home/u" the first slash found is at 5,
    // which makes "/home"; the next search finds none, and substr then yields the whole "/home/u"
    // before the loop returns.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        // The result is ignored because the folder usually exists already; a real failure shows
        // when the file itself is opened.
        if (!part.empty())
            ::mkdir(part.c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

// Tries the explicit file, then the configuration folder, then the home folder. The two folders
// count only as absolute paths, while the explicit file is taken as written. An empty result means
// there is no place for a registry, and open() then fails.
std::string defaultFile()
{
    if (const char* path = std::getenv("TESVARA_REGISTRY_FILE")) {
        if (*path)
            return path;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/tesvara/registry.sqlite";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/tesvara/registry.sqlite";
    return std::string();
}

// Owns one prepared statement for the length of a scope. A failed prepare leaves it null: the bind
// calls then do nothing and step() returns SQLITE_ERROR, so callers need to check only the result
// of step(). The column readers are for use after step() has returned SQLITE_ROW.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    Statement& bind(int index, int64_t value)
    {
        if (statement_)
            sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement& bindText(int index, const std::wstring& text)
    {
        // Names are stored as the raw bytes of their wchar_t units, so with 4-byte units "Run"
        // takes 12 bytes. SQLITE_TRANSIENT makes SQLite copy them at once, which is needed because
        // callers pass temporaries such as the result of foldName().
        if (statement_)
            sqlite3_bind_blob(statement_, index, text.data(), static_cast<int>(text.size() * sizeof(wchar_t)),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBytes(int index, const BYTE* data, DWORD size)
    {
        // Binding a null pointer would store SQL NULL. A non-null pointer with length zero stores
        // an empty blob instead, and lets callers pass null data with size 0.
        if (statement_)
            sqlite3_bind_blob(statement_, index, size ? data : reinterpret_cast<const BYTE*>(""),
                              static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::wstring text(int column)
    {
        const void* data = sqlite3_column_blob(statement_, column);
        int bytes = sqlite3_column_bytes(statement_, column);
        // SQLite returns a null pointer for a blob of length zero, so this is the normal result
        // for an unnamed value and not an error.
        if (!data)
            return std::wstring();
        return std::wstring(static_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
    }
    std::vector<BYTE> bytes(int column)
    {
        const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
        int size = sqlite3_column_bytes(statement_, column);
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// One value as read from its row, with the name in the spelling last written, not its folded form.
struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// Holds the connection, the handle table and the choice of file. Its methods do not lock; the
// caller holds the mutex from resolve() until its last use of the store, and as the mutex is not
// recursive, a method must not take it again.
class RegistryStore {
public:
    static RegistryStore& instance()
    {
        // Never deleted, so registry calls made while the program exits still find a live store.
        static RegistryStore* store = new RegistryStore;
        return *store;
    }

    std::mutex mutex;

    // Switches files by dropping the connection and the handles; the next resolve() opens the new
    // file. An empty path goes back to the default file.
    void useFile(const std::string& path)
    {
        close();
        overridePath_ = path;
    }

    std::string file() { return overridePath_.empty() ? defaultFile() : overridePath_; }

    // --- Handles ------------------------------------------------------------------
    HKEY newHandle(int64_t keyId)
    {
        // Handles run 0x1000, 0x1004, 0x1008 and so on. The counter is not reset when the file
        // changes, so a handle from the previous file stays invalid and does not match a new one.
        // Opening one key twice gives two handles that are closed separately.
        uintptr_t handle = nextHandle_;
        nextHandle_ += 4;
        handles_[handle] = keyId;
        return reinterpret_cast<HKEY>(handle);
    }

    bool closeHandle(HKEY key) { return handles_.erase(reinterpret_cast<uintptr_t>(key)) > 0; }

    // The key id behind a handle or predefined root.
    LONG resolve(HKEY key, int64_t* keyId)
    {
        // Comes before the handle is looked at, because the roots and the check below need the
        // database.
        LONG error = open();
        if (error != ERROR_SUCCESS)
            return error;
        if (key == HKEY_CURRENT_USER)
            return root(L"HKEY_CURRENT_USER", keyId);
        if (key == HKEY_LOCAL_MACHINE)
            return root(L"HKEY_LOCAL_MACHINE", keyId);
        if (key == HKEY_USERS)
            return root(L"HKEY_USERS", keyId);
        // This root is a view of a branch of HKEY_LOCAL_MACHINE, so a key made through one is seen
        // through the other. The branch is created on first use.
        if (key == HKEY_CLASSES_ROOT) {
            int64_t machine;
            error = root(L"HKEY_LOCAL_MACHINE", &machine);
            if (error == ERROR_SUCCESS)
                error = walk(machine, L"SOFTWARE\\Classes", true, keyId, nullptr);
            return error;
        }
        auto it = handles_.find(reinterpret_cast<uintptr_t>(key));
        if (it == handles_.end())
            return ERROR_INVALID_HANDLE;
        // The key may have been deleted since the handle was given out, and deletion leaves the
        // handle table alone. Looking the row up each time tells a deleted key from a handle that
        // was never issued or is already closed.
        Statement exists(db_, "SELECT 1 FROM RegKeys WHERE id = ?");
        int result = exists.bind(1, it->second).step();
        if (result == SQLITE_DONE)
            return ERROR_KEY_DELETED;
        if (result != SQLITE_ROW)
            return ERROR_REGISTRY_IO_FAILED;
        *keyId = it->second;
        return ERROR_SUCCESS;
    }

    static bool isRoot(HKEY key)
    {
        return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS
            || key == HKEY_CLASSES_ROOT;
    }

    // Follows a backslash-separated path from a key, creating missing keys
    // when asked. `created` tells whether the last key is new.
    LONG walk(int64_t from, const std::wstring& path, bool create, int64_t* keyId, bool* created)
    {
        // A path is relative to its key, so a leading backslash is refused, while doubled and
        // trailing ones are skipped by the split below.
        if (!path.empty() && path[0] == L'\\')
            return ERROR_BAD_PATHNAME;
        std::vector<std::wstring> parts;
        size_t start = 0;
        // For "A\B", of size 3, the first part ends at 1 and the next starts at 2 and ends at 3;
        // start then becomes 4 and the loop stops. An empty path gives no parts, so the walk ends
        // on the key it started from.
        while (start <= path.size()) {
            size_t end = path.find(L'\\', start);
            if (end == std::wstring::npos)
                end = path.size();
            if (end > start)
                parts.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        if (created)
            *created = false;
        int64_t current = from;
        for (const std::wstring& part : parts) {
            // The limit applies to each part, not to the whole path. Parts before a refused one
            // may already have been inserted, which is why openOrCreate() wraps a creating walk in
            // a transaction.
            if (part.size() > kMaxKeyNameLength)
                return ERROR_INVALID_PARAMETER;
            Statement find(db_, "SELECT id FROM RegKeys WHERE parent = ? AND fold = ?");
            int result = find.bind(1, current).bindText(2, foldName(part)).step();
            if (result == SQLITE_ROW) {
                current = find.integer(0);
                if (created)
                    *created = false;
                continue;
            }
            if (result != SQLITE_DONE)
                return ERROR_REGISTRY_IO_FAILED;
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            Statement insert(db_, "INSERT INTO RegKeys(parent, name, fold) VALUES(?, ?, ?)");
            if (insert.bind(1, current).bindText(2, part).bindText(3, foldName(part)).step() != SQLITE_DONE)
                return ERROR_REGISTRY_IO_FAILED;
            // The new row becomes the parent of the next part. The mutex keeps other inserts on
            // this connection from changing the last row id in between.
            current = sqlite3_last_insert_rowid(db_);
            if (created)
                *created = true;
        }
        *keyId = current;
        return ERROR_SUCCESS;
    }

    // IMMEDIATE takes SQLite's write lock at the start, so no other connection can change the
    // tables between a lookup and the insert or delete based on it.
    bool begin() { return exec("BEGIN IMMEDIATE"); }
    bool commit() { return exec("COMMIT"); }
    void rollback() { exec("ROLLBACK"); }

    // The return value tells whether the query worked; the answer itself goes to `result`, which
    // means something only when true is returned.
    bool hasSubkeys(int64_t keyId, bool* result)
    {
        Statement child(db_, "SELECT 1 FROM RegKeys WHERE parent = ? LIMIT 1");
        int step = child.bind(1, keyId).step();
        *result = step == SQLITE_ROW;
        return step == SQLITE_ROW || step == SQLITE_DONE;
    }

    // Takes two statements, so it belongs between begin() and commit(); otherwise a failure of the
    // second would leave a key without its values. It does not look for subkeys, which the caller
    // must rule out first.
    bool deleteKey(int64_t keyId)
    {
        Statement values(db_, "DELETE FROM RegValues WHERE keyId = ?");
        Statement key(db_, "DELETE FROM RegKeys WHERE id = ?");
        return values.bind(1, keyId).step() == SQLITE_DONE && key.bind(1, keyId).step() == SQLITE_DONE;
    }

    // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or ERROR_REGISTRY_IO_FAILED.
    LONG deleteValue(int64_t keyId, const std::wstring& name)
    {
        Statement remove(db_, "DELETE FROM RegValues WHERE keyId = ? AND fold = ?");
        if (remove.bind(1, keyId).bindText(2, foldName(name)).step() != SQLITE_DONE)
            return ERROR_REGISTRY_IO_FAILED;
        // A DELETE that matches nothing still ends in SQLITE_DONE, so the count of changed rows is
        // what shows whether the value existed.
        return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }

    LONG setValue(int64_t keyId, const std::wstring& name, DWORD type, const BYTE* data, DWORD size)
    {
        // An existing value keeps its place in the enumeration order.
        Statement update(db_, "UPDATE RegValues SET name = ?, type = ?, data = ? WHERE keyId = ? AND fold = ?");
        update.bindText(1, name).bind(2, type).bindBytes(3, data, size).bind(4, keyId).bindText(5, foldName(name));
        if (update.step() != SQLITE_DONE)
            return ERROR_REGISTRY_IO_FAILED;
        // SQLite counts matched rows even if the new content equals the old, so zero means that
        // the value does not exist yet and has to be inserted.
        if (sqlite3_changes(db_) > 0)
            return ERROR_SUCCESS;
        Statement insert(db_, "INSERT INTO RegValues(keyId, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
        insert.bind(1, keyId).bindText(2, name).bindText(3, foldName(name)).bind(4, type).bindBytes(5, data, size);
        return insert.step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    }

    LONG getValue(int64_t keyId, const std::wstring& name, Value* value)
    {
        Statement query(db_, "SELECT name, type, data FROM RegValues WHERE keyId = ? AND fold = ?");
        query.bind(1, keyId).bindText(2, foldName(name));
        return readValue(query, ERROR_FILE_NOT_FOUND, value);
    }

    // Reads all the children and sorts them by folded name on every call. With "beta", "Alpha" and
    // "alpine" the order is Alpha, alpine, beta, so index 1 gives "alpine". Adding or deleting a
    // key between calls can shift the indexes.
    LONG subkeyName(int64_t keyId, DWORD index, std::wstring* name)
    {
        Statement query(db_, "SELECT name FROM RegKeys WHERE parent = ?");
        query.bind(1, keyId);
        std::vector<std::pair<std::wstring, std::wstring>> names;
        int result;
        while ((result = query.step()) == SQLITE_ROW) {
            std::wstring n = query.text(0);
            names.emplace_back(foldName(n), n);
        }
        if (result != SQLITE_DONE)
            return ERROR_REGISTRY_IO_FAILED;
        if (index >= names.size())
            return ERROR_NO_MORE_ITEMS;
        std::sort(names.begin(), names.end());
        *name = names[index].second;
        return ERROR_SUCCESS;
    }

    // Values come in the order of their ids, that is, of their creation, unlike subkeys, which are
    // sorted by name. An index past the end gives no row and so ERROR_NO_MORE_ITEMS.
    LONG valueAt(int64_t keyId, DWORD index, Value* value)
    {
        Statement query(db_, "SELECT name, type, data FROM RegValues WHERE keyId = ? ORDER BY id LIMIT 1 OFFSET ?");
        query.bind(1, keyId).bind(2, index);
        return readValue(query, ERROR_NO_MORE_ITEMS, value);
    }

private:
    // Steps a query of name, type and data; `missing` when it has no row.
    static LONG readValue(Statement& query, LONG missing, Value* value)
    {
        int result = query.step();
        if (result == SQLITE_DONE)
            return missing;
        if (result != SQLITE_ROW)
            return ERROR_REGISTRY_IO_FAILED;
        value->name = query.text(0);
        value->type = static_cast<DWORD>(query.integer(1));
        value->data = query.bytes(2);
        return ERROR_SUCCESS;
    }

    RegistryStore() = default;

    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Connects on first use and then keeps the connection. On failure db_ stays null, so the next
    // call tries again from the start.
    LONG open()
    {
        if (db_)
            return ERROR_SUCCESS;
        std::string path = file();
        if (path.empty())
            return ERROR_REGISTRY_IO_FAILED;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            makeFolders(path.substr(0, slash));
        // A file the user made read-only, or something that is no file, is
        // theirs to mend: it is reported and never written or replaced.
        struct stat info;
        // lstat does not follow links, so a symbolic link counts as not a regular file and is
        // refused. A missing file makes lstat fail and passes on to be created below.
        if (::lstat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR))) {
            std::fprintf(stderr, "tesvara: the registry %s is %s; it is left as it is\n", path.c_str(),
                         S_ISREG(info.st_mode) ? "read-only" : "not a regular file");
            return ERROR_REGISTRY_IO_FAILED;
        }
        // Made here, not by SQLite, so that it is private to the user from
        // the start; SQLite gives its journal the same mode.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "tesvara: the registry %s cannot be written (%s)\n", path.c_str(),
                         std::strerror(errno));
            return ERROR_REGISTRY_IO_FAILED;
        }
        ::close(fd);
        // The descriptor above is closed before this, because closing any descriptor of a file
        // drops the POSIX locks the process holds on it, including those SQLite relies on. A newly
        // made empty file is a valid empty database for SQLite.
        sqlite3* db = openDatabase(path);
        if (!db) {
            // Not a registry of ours (damaged, another file, another
            // schema): it moves aside under a dated name and a fresh one
            // takes its place, so the browser can start again.
            const std::string aside = path + ".damaged-" + timestamp();
            if (::rename(path.c_str(), aside.c_str()) != 0) {
                std::fprintf(stderr, "tesvara: the registry %s is damaged and cannot be moved aside (%s)\n",
                             path.c_str(), std::strerror(errno));
                return ERROR_REGISTRY_IO_FAILED;
            }
            std::fprintf(stderr, "tesvara: the registry %s was damaged; it is kept as %s and a new one is started\n",
                         path.c_str(), aside.c_str());
            // O_EXCL makes this fail if something else has appeared under the name since the
            // rename, instead of taking it over.
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                return ERROR_REGISTRY_IO_FAILED;
            ::close(fd);
            db = openDatabase(path);
            if (!db)
                return ERROR_REGISTRY_IO_FAILED;
        }
        db_ = db;
        return ERROR_SUCCESS;
    }

    // The registry database at path with its tables as this layer writes
    // them; null when the file is no such database.
    static sqlite3* openDatabase(const std::string& path)
    {
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE SQLite does not make the file itself, which leaves the mode
        // chosen in open() in force. A failed open can still return a connection, so it is closed
        // as well.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        // Waits up to 10000 ms for a lock held by another connection before a statement gives up
        // as busy.
        sqlite3_busy_timeout(db, 10000);
        // The schema is made if missing, then every column read is asked for,
        // so that a file with other tables of these names is refused too.
        if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db,
                            "SELECT id, parent, name, fold FROM RegKeys LIMIT 0;"
                            "SELECT id, keyId, name, fold, type, data FROM RegValues LIMIT 0;",
                            nullptr, nullptr, nullptr)
                   != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        return db;
    }

    // Local time as eight digits, a hyphen and six digits: 15 characters, well within the buffer.
    static std::string timestamp()
    {
        const time_t now = ::time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return text;
    }

    // sqlite3_close refuses a connection that still has unfinalised statements, so no Statement
    // may be alive here. The store's methods keep theirs as locals.
    void close()
    {
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
        handles_.clear();
    }

    // Predefined roots are ordinary rows under parent 0, created the first time they are used.
    LONG root(const wchar_t* name, int64_t* keyId)
    {
        return walk(0, name, true, keyId, nullptr);
    }

    // Null until open() succeeds, and again after close().
    sqlite3* db_ = nullptr;
    std::string overridePath_;
    // From handle value to key id; predefined roots are not entered here.
    std::map<uintptr_t, int64_t> handles_;
    uintptr_t nextHandle_ = 0x1000;
};

// Copies a name into a caller's buffer with its terminator.
LONG copyName(const std::wstring& name, wchar_t* buffer, DWORD* characters)
{
    if (!buffer || !characters)
        return ERROR_INVALID_PARAMETER;
    // On entry the count is the room in the buffer including the terminator; on success it becomes
    // the length without it. "Run" needs 4: a count of 3 gives ERROR_MORE_DATA and stays 3, while
    // a count of 4 is accepted and becomes 3.
    if (name.size() >= *characters)
        return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = L'\0';
    *characters = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Null data asks only for the type and size and succeeds. With a buffer that is too small, the
// type and the needed size are still filled in, so the caller can allocate and ask again.
LONG copyData(const Value& value, DWORD* type, BYTE* data, DWORD* size)
{
    if (type)
        *type = value.type;
    DWORD needed = static_cast<DWORD>(value.data.size());
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (needed)
        std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Common body of opening and creating. The result is cleared first, so a failure after that leaves
// the caller a null handle.
LONG openOrCreate(HKEY parent, const wchar_t* subKey, bool create, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t from;
    LONG error = store.resolve(parent, &from);
    if (error != ERROR_SUCCESS)
        return error;
    // Has to follow resolve(), which opens the connection. The transaction makes a path all or
    // nothing: if the third part of a new path is refused, the first two are rolled back as well.
    // Opening writes no rows on the path and needs no transaction.
    if (create && !store.begin())
        return ERROR_REGISTRY_IO_FAILED;
    int64_t keyId;
    bool created = false;
    error = store.walk(from, textOf(subKey), create, &keyId, &created);
    if (create) {
        if (error == ERROR_SUCCESS && !store.commit())
            error = ERROR_REGISTRY_IO_FAILED;
        if (error != ERROR_SUCCESS)
            store.rollback();
    }
    if (error != ERROR_SUCCESS)
        return error;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = store.newHandle(keyId);
    return ERROR_SUCCESS;
}

} // namespace

// The two unnamed arguments have no effect. A missing key gives ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyExW(HKEY parent, const wchar_t* subKey, DWORD, REGSAM, HKEY* result)
{
    return openOrCreate(parent, subKey, false, result, nullptr);
}

// Opens the key if it exists, creating any missing parents otherwise; `disposition` may be null
// and tells which happened to the last key.
LONG RegCreateKeyExW(HKEY parent, const wchar_t* subKey, DWORD, REGSAM, HKEY* result, DWORD* disposition)
{
    return openOrCreate(parent, subKey, true, result, disposition);
}

// A predefined root has no entry to remove, so closing it succeeds without touching the store.
// Closing another handle twice gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key)
{
    if (RegistryStore::isRoot(key))
        return ERROR_SUCCESS;
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.closeHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegDeleteKeyW(HKEY parent, const wchar_t* subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    // An empty path names the parent key itself, which may be deleted through its handle but not
    // if it is a predefined root.
    if (!*subKey && RegistryStore::isRoot(parent))
        return ERROR_ACCESS_DENIED;
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t from, keyId;
    LONG error = store.resolve(parent, &from);
    if (error != ERROR_SUCCESS)
        return error;
    // Begun before the check for subkeys, so that another process cannot add one between the check
    // and the deletion.
    if (!store.begin())
        return ERROR_REGISTRY_IO_FAILED;
    error = store.walk(from, subKey, false, &keyId, nullptr);
    bool children = false;
    if (error == ERROR_SUCCESS && !store.hasSubkeys(keyId, &children))
        error = ERROR_REGISTRY_IO_FAILED;
    // Keys are not deleted with their subkeys; the caller has to remove those first.
    if (error == ERROR_SUCCESS && children)
        error = ERROR_ACCESS_DENIED;
    if (error == ERROR_SUCCESS && !store.deleteKey(keyId))
        error = ERROR_REGISTRY_IO_FAILED;
    if (error == ERROR_SUCCESS && !store.commit())
        error = ERROR_REGISTRY_IO_FAILED;
    if (error != ERROR_SUCCESS)
        store.rollback();
    return error;
}

LONG RegDeleteValueW(HKEY key, const wchar_t* name)
{
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t keyId;
    LONG error = store.resolve(key, &keyId);
    return error != ERROR_SUCCESS ? error : store.deleteValue(keyId, textOf(name));
}

LONG RegSetValueExW(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is accepted only with size 0, which stores an empty value. The bytes are kept as
    // given, without checking them against the type.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t keyId;
    LONG error = store.resolve(key, &keyId);
    return error != ERROR_SUCCESS ? error : store.setValue(keyId, textOf(name), type, data, size);
}

LONG RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size)
{
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t keyId;
    LONG error = store.resolve(key, &keyId);
    Value value;
    if (error == ERROR_SUCCESS)
        error = store.getValue(keyId, textOf(name), &value);
    return error != ERROR_SUCCESS ? error : copyData(value, type, data, size);
}

// Callers count the index up from 0 until ERROR_NO_MORE_ITEMS. After ERROR_MORE_DATA the same
// index can be asked for again with a larger buffer.
LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* nameCharacters)
{
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t keyId;
    LONG error = store.resolve(key, &keyId);
    std::wstring subkey;
    if (error == ERROR_SUCCESS)
        error = store.subkeyName(keyId, index, &subkey);
    return error != ERROR_SUCCESS ? error : copyName(subkey, name, nameCharacters);
}

LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* nameCharacters, DWORD* type,
                   BYTE* data, DWORD* size)
{
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    int64_t keyId;
    LONG error = store.resolve(key, &keyId);
    Value value;
    if (error == ERROR_SUCCESS)
        error = store.valueAt(keyId, index, &value);
    // The name goes first, so a name buffer that is too small fails before type and size are
    // written. If only the data buffer is too small, nameCharacters already holds the name's
    // length and must be set back to the buffer's room before trying again.
    if (error == ERROR_SUCCESS)
        error = copyName(value.name, name, nameCharacters);
    return error != ERROR_SUCCESS ? error : copyData(value, type, data, size);
}

// Handles opened before this call become invalid. The new file is neither opened nor created until
// a key is next used.
void setRegistryFile(const std::string& path)
{
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.useFile(path);
}

// Gives the path without opening it; it is empty when no file was set and the environment offers
// no place for one.
std::string registryFile()
{
    RegistryStore& store = RegistryStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.file();
}

} // namespace tesvara::shim
