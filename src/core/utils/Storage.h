#pragma once

#include "core/utils/SqliteDatabase.h"

#include <boost/thread/mutex.hpp>

#include <string>
#include <utility>
#include <vector>

namespace tesvara {

class BrowserStorage;

// The preference store: small persistent settings and statistics in the
// SQLite file "prefs.sqlite" of the data folder. Every value is text under a
// table, a group and a key. The table is "Prefs" (one value per group and
// key) or "Stats" (rows that may share a group and key); any other table name
// is refused. Callers apply their own defaults when a value is missing.
//
// Every operation is serialised by the store's own lock, so it may be called
// from any thread.
class Storage {
public:
    typedef std::vector<std::pair<std::wstring, std::wstring> > ValueList;

    // The process-wide store over "prefs.sqlite" in the data folder, created
    // on first use and never destroyed.
    static Storage* getInstance();

    // A store over the database file at `path`, migrating older settings from
    // `browserStorage` when it creates that file. An empty path opens nothing.
    Storage(const std::wstring& path, BrowserStorage& browserStorage);
    virtual ~Storage();

    // Opens or creates the file, creates missing tables and, for a new file,
    // copies the older settings over from the browser storage. When the file
    // cannot be opened every later read finds nothing and every write fails.
    void open();

    // False with an empty value when there is no such row.
    bool getValue(const std::wstring& table, const std::wstring& group,
                  const std::wstring& key, std::wstring& value);
    // Updates the group's key, or inserts it when missing; atomic, so that
    // concurrent writers cannot make it fail.
    bool setValue(const std::wstring& table, const std::wstring& group,
                  const std::wstring& key, const std::wstring& value);
    // Always inserts a new row.
    bool addValue(const std::wstring& table, const std::wstring& group,
                  const std::wstring& key, const std::wstring& value);
    void removeGroup(const std::wstring& table, const std::wstring& group);
    // Every (key, value) of the group in the order the engine returns them
    // (insertion order for "Stats"); false when there is none.
    bool getGroupValues(const std::wstring& table, const std::wstring& group, ValueList& values);

    // The installation id, in lower-case hexadecimal 8-4-4-4-12 form.
    std::wstring getInstanceId();

private:
    explicit Storage(BrowserStorage& browserStorage);
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    bool getValueLocked(const char* table, const std::string& group,
                        const std::string& key, std::wstring& value);
    bool setValueLocked(const char* table, const std::string& group,
                        const std::string& key, const std::string& value);
    bool insertLocked(const char* table, const std::string& group,
                      const std::string& key, const std::string& value);
    void migrateFromBrowserStorage();

    boost::mutex mutex_;
    BrowserStorage& browserStorage_;
    // The process-wide store's file lies in the data folder.
    const bool inDataFolder_;
    const std::wstring path_;
    SqliteDatabase db_;
};

} // namespace tesvara
