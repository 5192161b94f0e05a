/*
 * Runs two independent trials whose printed results are meant to be read, as nothing is asserted.
 * archiveTest stores an object, prints its XML, loads a second object from the same archive and
 * prints that one's XML too, so that the two texts can be compared. Each marshall method serves
 * both directions and picks its half by the archive's mode. sqliteTest creates a table in a
 * database file and inserts one row.
 */
#include "core/msg/test/MarshallTest.h"

#include "core/msg/dsobject/Archive.h"
#include "core/utils/AppData.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"

#include <sqlite3.h>

#include <iostream>

namespace tesvara {

// Id needs a value here because an int member is otherwise indeterminate until an archive is
// loaded; the other members construct themselves empty.
TestObject::TestObject()
    : Id(0)
{
}

TestObject::TestObject(int id, const std::wstring& name, const std::wstring& email,
                       const std::vector<TQInt64>& idList)
    : Id(id)
    , Name(name)
    , Email(email)
    , IdList(idList)
{
}

void TestObject::marshall(Archive& archive)
{
    archive.setTypeName(L"TestObject");
    // Both halves must use the same names, or a stored field is not found again on loading.
    if (archive.isStoring()) {
        archive.putInt(L"Id", Id);
        archive.putText(L"Name", Name);
        archive.putText(L"Email", Email);
        archive.putIdList(L"IdList", IdList);
        // putRouteList takes generic routes, so each email route is rebuilt from its address
        // alone. Loading fills EmailList directly. The constructors leave that list empty, so
        // archiveTest stores it without entries.
        std::vector<GenericRoute> routes;
        for (const EmailRoute& route : EmailList)
            routes.push_back(GenericRoute(route.address()));
        archive.putRouteList(L"EmailList", routes);
    } else {
        archive.getInt(L"Id", Id);
        archive.getText(L"Name", Name);
        archive.getText(L"Email", Email);
        archive.getIdList(L"IdList", IdList);
        archive.getEmailRouteList(L"EmailList", EmailList);
    }
}

void TestObject2::marshall(Archive& archive)
{
    archive.setTypeName(L"TestObject2");
    if (archive.isStoring()) {
        archive.putObject(L"TestObject1", object_);
        archive.putTextList(L"UrlList", UrlList);
    } else {
        archive.getObject(L"TestObject1", object_);
        archive.getTextList(L"UrlList", UrlList);
    }
}

void MarshallTest::archiveTest()
{
    const TestObject object(43904, L"Ingrid", L"ingrid@example.com", {TQInt64(5), TQInt64(7), TQInt64(19)});
    TestObject2 outer(object);
    outer.addUrl(L"http://www.example.com/");
    outer.addUrl(L"http://photos.example.org/album?id=12");

    Archive archive(true);
    archive.marshallIfStoring(outer);
    streamWideAsUtf8(std::cout, archive.toXml(0));
    std::cout << std::endl;

    // The same archive now switches from storing to loading, so what it just wrote becomes the
    // input.
    archive.setMode(false);
    TestObject2 loaded;
    loaded.unmarshall(archive);

    // A fresh archive makes the second printout depend on the loaded object alone.
    Archive again(true);
    again.marshallIfStoring(loaded);
    std::cout << "Reserialized" << std::endl;
    streamWideAsUtf8(std::cout, again.toXml(0));
    std::cout << std::endl;
}

namespace {

int printRow(void*, int columns, char** values, char** names)
{
    std::cout << "sqlite3 callback" << std::endl;
    // SQLite passes a null pointer for a NULL column, and streaming a null char pointer is
    // undefined, hence the substitute text.
    for (int i = 0; i < columns; ++i)
        std::cout << names[i] << " = " << (values[i] ? values[i] : "NULL") << std::endl;
    return 0;
}

} // namespace

void MarshallTest::sqliteTest()
{
    const std::wstring path = AppData::getInstance()->getFilePath(L"tesvara_sqlite3.db");
    TLOG_DEBUG << "Creating sql db at " << path;
    // No data folder, or no file of the user's own: nothing to open.
    if (path.empty() || !createPrivateFile(path))
        return;
    sqlite3* db = nullptr;
    // sqlite3_open expects the file name in UTF-8.
    if (sqlite3_open(toUtf8(path).c_str(), &db) == SQLITE_OK) {
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS DsObjects         (Id integer PRIMARY KEY AUTOINCREMENT,         "
                     "DsObjectId integer UNIQUE,         DsObjectType text(16) NOT NULL,         "
                     "Attribute text(32) NOT NULL,         Value text NOT NULL)",
                     printRow, nullptr, nullptr);
        // DsObjectId is UNIQUE, so on a file that already holds 100002 this insert adds nothing.
        // Neither statement returns rows, so printRow is not called for them.
        sqlite3_exec(db,
                     "INSERT INTO DsObjects (DsObjectId, DsObjectType, Attribute, Value) VALUES (100002, "
                     "'Attachment', 'HiResContentUrls', "
                     "'http://images.example.com/search/result?imgurl=http%3A%2F%2Fphotos.example.org%2F2041%2Fharbour_"
                     "at_dusk_large.jpg&w=1600&h=1200&sz=412&tbnid=Qx7aP0')",
                     printRow, nullptr, nullptr);
    }
    // sqlite3_open hands back a handle to close even when it fails.
    sqlite3_close(db);
}

void marshallSqliteTest()
{
    MarshallTest::sqliteTest();
}

} // namespace tesvara
