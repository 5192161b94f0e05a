// test-labels: msg-store
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/db/SchemaStore.h"
#include "core/msg/dsobject/Archive.h"
#include "core/msg/dsobject/DsObjectStore.h"
#include "core/msg/login/LoginStore.h"
#include "core/msg/poll/RevisionStore.h"
#include "core/utils/SqliteDatabase.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/Logger.h"
#include "platform/win/AppDataWin.h"
#include "core/utils/BrowserStorage.h"
#include "support/Fixtures.h"
#include "support/LogLines.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

using namespace tesvara;
using tesvara::test::TempDir;

namespace {

// Tests the database that keeps schema versions, the login, list revisions and messaging objects.
// Tests write through DsObjectDb and mostly check the same file with rowsOf on a second
// connection, which sees what was committed. Objects are marshalled into an Archive, whose store
// writes one row per value to the installed database inside a transaction; readAllObjects and
// loadAllObjects build objects from those rows again. Revisions and object rows are written only
// with the DsObjects switch on, so tests that need them set a config before they build the store.
const std::wstring kFile = DsObjectDb::kFileName;

// The rows of a query on a connection of its own, each as "col|col|...".
std::vector<std::string> rowsOf(const std::string& path, const std::string& sql)
{
    SqliteDatabase db;
    std::vector<std::string> result;
    EXPECT_TRUE(db.openAtPath(fromUtf8(path)));
    boost::shared_ptr<SqliteQuery> rows;
    EXPECT_TRUE(db.query(sql, rows)) << sql << ": " << toUtf8(db.lastErrorMessage());
    // A failed query is recorded above but does not stop the function, so a null result has to be
    // caught here before it is used.
    for (; rows && !rows->eof(); rows->nextRow()) {
        std::string line;
        for (int i = 0; i < rows->columnCount(); ++i) {
            std::wstring value;
            rows->getString(i, value, L"NULL");
            // Texts end at their zero byte, as the program reads them.
            value = value.substr(0, value.find(L'\0'));
            line += (i ? "|" : "") + toUtf8(value);
        }
        result.push_back(line);
    }
    return result;
}

// The table name is pasted into the statement, so a caller may add a condition, as in "DsObjects
// WHERE DsObjectId = 5". If the query fails there is no first row and at(0) throws.
size_t countOf(const std::string& path, const std::string& table)
{
    return std::stoul(rowsOf(path, "SELECT COUNT(*) FROM " + table).at(0));
}

unsigned modeOf(const std::string& path)
{
    struct stat info;
    // Only the permission bits are kept. A result of 0 can also mean that stat failed, for example
    // because the file does not exist.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Makes getInstance answer with the store while it lives.
class InstalledDb {
public:
    // The store is not owned and must outlive this object.
    explicit InstalledDb(DsObjectDb& db) : previous_(DsObjectDb::setInstanceForTesting(&db)) {}
    ~InstalledDb() { DsObjectDb::setInstanceForTesting(previous_); }

private:
    // Put back by the destructor. storeObject installs a store while ArchiveStoreRules already has
    // one installed, and that one must be in place again afterwards.
    DsObjectDb* previous_;
};

// Writes one object's rows as the server worker does.
void storeObject(DsObjectDb& db, DsObject& object)
{
    // Archive::store is given no database and reaches the one that getInstance answers with, so
    // the store has to be installed before it runs.
    InstalledDb installed(db);
    Archive archive(true);
    object.marshall(archive);
    // Opened around the whole archive, so that the rows of one object are committed together.
    db.beginTransaction();
    archive.store(object.Id, object.typeName());
    db.commitTransaction();
}

class DsObjectDbTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir because its initializer uses it, and members are built in the order of
    // their declaration.
    const std::string path = dir.file(toUtf8(kFile));
};

} // namespace

// checkSchema keeps the client's own version and the server version it is given. When the stored
// rows agree the data stays; when the server row differs or is missing, the tables are emptied and
// the versions written again. A stored login serves as the marker that shows which of the two
// happened.
TEST_F(DsObjectDbTest, SchemaCheckStoresBothRowsAndRebuildsOnAnyDifference)
{
    DsObjectDb db(fromUtf8(path));
    ASSERT_TRUE(db.isOpen());
    db.checkSchema(SchemaStore(L"Server", 12));
    EXPECT_EQ(rowsOf(path, "SELECT Type, Version FROM Schema ORDER BY Id"),
              (std::vector<std::string>{"Client|204", "Server|12"}));
    db.store(LoginStore(5, L"s", L"k"));
    db.checkSchema(SchemaStore(L"Server", 12));
    EXPECT_EQ(countOf(path, "Login"), 1u) << "the same versions keep everything";

    db.checkSchema(SchemaStore(L"Server", 13));
    EXPECT_EQ(countOf(path, "Login"), 0u) << "a new server version clears every table";
    EXPECT_EQ(rowsOf(path, "SELECT Type, Version FROM Schema ORDER BY Id"),
              (std::vector<std::string>{"Client|204", "Server|13"}));

    // Version 0 is never stored, so every check with it rebuilds.
    db.checkSchema(SchemaStore(L"Server", 0));
    EXPECT_EQ(rowsOf(path, "SELECT Type, Version FROM Schema"), (std::vector<std::string>{"Client|204"}));
    // The earlier marker went with a rebuild, so a new one is needed to see the next.
    db.store(LoginStore(5, L"s", L"k"));
    db.checkSchema(SchemaStore(L"Server", 0));
    EXPECT_EQ(countOf(path, "Login"), 0u);
}

// The user id decides: from 5 to 5 only the keys are replaced, from 5 to 6 the revisions and
// objects go too, since they were stored for the earlier user.
TEST_F(DsObjectDbTest, TheSameUserUpdatesTheLoginAnotherWipesEverything)
{
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    DsObjectDb db(fromUtf8(path));
    db.store(LoginStore(5, L"s1", L"k1"));
    db.store(RevisionStore(L"Contacts", 9, false));
    Contact ann;
    ann.Id = 40;
    ann.Revision = 1;
    storeObject(db, ann);

    db.store(LoginStore(5, L"s2", L"k2"));
    EXPECT_EQ(rowsOf(path, "SELECT UserId, SessionKey, SecretKey FROM Login"), (std::vector<std::string>{"5|s2|k2"}));
    EXPECT_EQ(countOf(path, "Revisions"), 1u);
    EXPECT_GT(countOf(path, "DsObjects"), 0u);

    db.store(LoginStore(6, L"s3", L"k3"));
    EXPECT_EQ(rowsOf(path, "SELECT UserId, SessionKey, SecretKey FROM Login"), (std::vector<std::string>{"6|s3|k3"}));
    EXPECT_EQ(countOf(path, "Revisions"), 0u);
    EXPECT_EQ(countOf(path, "DsObjects"), 0u);

    // Empty keys are stored as NULL and read back empty; user id 0 is never
    // stored.
    db.store(LoginStore(6, L"", L""));
    EXPECT_EQ(rowsOf(path, "SELECT SessionKey IS NULL, SecretKey IS NULL FROM Login"),
              (std::vector<std::string>{"1|1"}));
    // Filled with other values first, so the checks show that retrieve replaced the id and emptied
    // the session key.
    LoginStore stored(9, L"x", L"y");
    db.retrieve(stored);
    EXPECT_EQ(stored.userId(), TQInt64(6));
    EXPECT_EQ(stored.sessionKey(), L"");
    // The id 0 is ignored and not taken for a change of user, so the row of user 6 survives.
    db.store(LoginStore(0, L"a", L"b"));
    EXPECT_EQ(rowsOf(path, "SELECT UserId FROM Login"), (std::vector<std::string>{"6"}));
}

TEST_F(DsObjectDbTest, SwitchesDecideWhatIsWritten)
{
    // The row without keys shows the defaults: schema and login are written, revisions and objects
    // are not. The last row shows that true and false are read in either case.
    struct Case {
        const char* keys;
        // Expected row counts. The 2 for schema are the client and server rows; the 2 for objects
        // are the Nickname and Id values of one contact.
        size_t schema, login, revisions, objects;
    } cases[] = {
        {"", 2, 1, 0, 0},
        {"<Schema>false</Schema>", 0, 1, 0, 0},
        {"<Login>false</Login>", 2, 0, 0, 0},
        {"<DsObjects>true</DsObjects>", 2, 1, 1, 2},
        {"<Schema>FALSE</Schema><Login>false</Login><DsObjects>TRUE</DsObjects>", 0, 0, 1, 2},
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::string file = dir.file("switches" + std::to_string(round++) + ".db");
        // Set before the store is built and alive until the round's last check. Each round also
        // has a file of its own, so its counts start from zero.
        test::DsObjectDbConfig config(c.keys);
        DsObjectDb db(fromUtf8(file));
        db.checkSchema(SchemaStore(L"Server", 3));
        db.store(LoginStore(5, L"s", L"k"));
        db.store(RevisionStore(L"Contacts", 9, false));
        db.beginTransaction();
        db.remove(1, L"Contact");
        const bool written = db.store(DsObjectStore(1, L"Contact", L"Nickname", L"Ann"));
        db.store(DsObjectStore(1, L"Contact", L"Id", L"1"));
        // The commit succeeds even when a switch kept all object rows out. Whether a row was
        // written is told by the result of store, not by the commit.
        EXPECT_TRUE(db.commitTransaction()) << c.keys;
        EXPECT_EQ(written, c.objects > 0) << c.keys;
        EXPECT_EQ(countOf(file, "Schema"), c.schema) << c.keys;
        EXPECT_EQ(countOf(file, "Login"), c.login) << c.keys;
        EXPECT_EQ(countOf(file, "Revisions"), c.revisions) << c.keys;
        EXPECT_EQ(countOf(file, "DsObjects"), c.objects) << c.keys;
    }
}

// A type that already has a row is updated: Contacts goes from 9 to 12 and remains a single entry.
TEST_F(DsObjectDbTest, RevisionsAreUpdatedInPlaceAndReadBackIdle)
{
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    DsObjectDb db(fromUtf8(path));
    // Stored with the list in progress, yet read back as 0 below: that state is not carried over
    // to a later read.
    db.store(RevisionStore(L"Contacts", 9, true));
    db.store(RevisionStore(L"Contacts", 12, true));
    db.store(RevisionStore(L"Messages", 4, false));
    // Revision 0 is not stored, so Messages keeps its 4.
    db.store(RevisionStore(L"Messages", 0, false));
    std::vector<RevisionStore> revisions;
    db.retrieve(revisions);
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0].text(), "DsObjectType: Contacts, Revision: 12, listInProgress: 0");
    EXPECT_EQ(revisions[1].text(), "DsObjectType: Messages, Revision: 4, listInProgress: 0");
}

TEST_F(DsObjectDbTest, ArchiveStoreRules)
{
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    DsObjectDb db(fromUtf8(path));
    InstalledDb installed(db);
    test::LogLines lines;
    test::DebugLogging debug;
    const std::string rowsSql = "SELECT DsObjectId, Tag, Val FROM DsObjects ORDER BY Id";

    // The text "true" in Deleted or MemOnly keeps an object's rows out of the file; "1", "false"
    // and "maybe" do not.
    struct Case {
        const wchar_t* deleted;
        const wchar_t* memOnly;
        // Values come out in the order of their tags, Deleted, MemOnly, Nickname, and not in the
        // order they were put in. Empty texts get no row.
        std::vector<std::string> rows;
    } cases[] = {
        {L"1", L"", {"30|Deleted|1", "30|Nickname|Ann"}}, // not "true": a live object
        {L"false", L"maybe", {"30|Deleted|false", "30|MemOnly|maybe", "30|Nickname|Ann"}},
        {L"true", L"", {}},
        {L"", L"true", {}},
    };
    for (const Case& c : cases) {
        storeObject(db, *boost::make_shared<Contact>()); // nothing without a service id
        Archive archive(true);
        // Put in to show that it is left out of the expected rows: an object gets a fresh local id
        // when it is read back.
        archive.putText(L"LocalId", L"10123");
        archive.putText(L"Nickname", L"Ann");
        archive.putText(L"Deleted", c.deleted);
        archive.putText(L"MemOnly", c.memOnly);
        db.beginTransaction();
        // Storing replaces the rows the object had before. The third round therefore also shows
        // that a deletion clears the three rows left by the second, without writing new ones.
        archive.store(30, L"Contact");
        EXPECT_TRUE(db.commitTransaction());
        EXPECT_EQ(rowsOf(path, rowsSql), c.rows) << toUtf8(c.deleted) << toUtf8(c.memOnly);
    }
    // One line for four rounds: only the object with Deleted set to "true" is reported, and the
    // memory-only one is dropped without this message.
    EXPECT_EQ(lines.matching("30 has been deleted").size(), 1u);

    // A contact and a message that share a service id keep their rows apart.
    Contact contact;
    contact.Id = 9;
    contact.Revision = 1;
    contact.Nickname = L"Cy";
    Message message;
    message.Id = 9;
    message.Body = L"Hello";
    storeObject(db, contact);
    storeObject(db, message);
    contact.Nickname = L"Cyd";
    // Replaces the contact's rows for id 9 and leaves the message's alone, because rows are
    // removed by id and type together. Removal by id alone would lose the message here.
    storeObject(db, contact);
    const std::vector<boost::shared_ptr<DsObject>> objects = db.readAllObjects();
    ASSERT_EQ(objects.size(), 2u);
    const boost::shared_ptr<Contact> readContact = boost::dynamic_pointer_cast<Contact>(objects[0]);
    const boost::shared_ptr<Message> readMessage = boost::dynamic_pointer_cast<Message>(objects[1]);
    // The casts give null for an object of another type, so both are checked before they are used.
    ASSERT_TRUE(readContact && readMessage);
    EXPECT_EQ(readContact->Nickname, L"Cyd");
    EXPECT_NE(readContact->LocalId, contact.LocalId) << "a fresh local id";
    EXPECT_EQ(readMessage->Body, L"Hello");
    // Stored tags end in a zero byte, so their hex form is compared by its beginning and not for
    // equality.
    EXPECT_EQ(rowsOf(path, "SELECT COUNT(*) FROM DsObjects WHERE hex(Tag) LIKE hex('LocalId') || '%'"), (std::vector<std::string>{"0"}));
}

TEST_F(DsObjectDbTest, TextsAreStoredWithTheirZeroByteAndReadBackWhole)
{
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    DsObjectDb db(fromUtf8(path));
    const std::wstring texts[] = {L"x", L"h\u00e9llo \U0001F600", L"quote ' and \" and ; --"};
    // Raised before use, so the contacts get the ids 101 to 103. They are read back in that order,
    // which the comparison by index below depends on.
    uint64_t id = 100;
    for (const std::wstring& text : texts) {
        Contact contact;
        contact.Id = ++id;
        contact.Revision = 1;
        contact.Nickname = text;
        storeObject(db, contact);
        const std::string bytes = toUtf8(text);
        // SQLite's length of a text stops at a zero byte, so the value is cast to a blob to count
        // that byte too: "x" gives 1 + 1 = 2. The second text has 11 bytes in UTF-8, two for the
        // accented letter and four for the emoji, and gives 12. The tag is compared with its own
        // zero byte as 00.
        EXPECT_EQ(rowsOf(path, "SELECT length(CAST(Val AS BLOB)) FROM DsObjects WHERE hex(Tag) = hex('Nickname') || '00' AND "
                               "DsObjectId = " + std::to_string(id)),
                  (std::vector<std::string>{std::to_string(bytes.size() + 1)}));
    }
    const std::vector<boost::shared_ptr<DsObject>> objects = db.readAllObjects();
    ASSERT_EQ(objects.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(boost::dynamic_pointer_cast<Contact>(objects[i])->Nickname, texts[i]);
}

// The rows come from a script run by the sqlite3 program and not from Archive::store, so reading
// is tested apart from the code that normally writes.
TEST_F(DsObjectDbTest, RowsWrittenByTheSqliteProgramLoad)
{
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    DsObjectDb db(fromUtf8(path));
    std::string output;
    ASSERT_EQ(test::runProgram({"/usr/bin/sqlite3", path, ".read " + test::fixturePath("msg/dsobjects-rows.sql")},
                               {}, &output),
              0)
        << output;

    test::LogLines lines;
    const std::vector<boost::shared_ptr<DsObject>> objects = db.readAllObjects();
    // The type Gadget yields no object. Its rows are skipped with one log line, and the three
    // objects of known types remain.
    ASSERT_EQ(objects.size(), 3u);
    const boost::shared_ptr<Contact> ann = boost::dynamic_pointer_cast<Contact>(objects[0]);
    const boost::shared_ptr<Message> hi = boost::dynamic_pointer_cast<Message>(objects[1]);
    const boost::shared_ptr<Contact> bob = boost::dynamic_pointer_cast<Contact>(objects[2]);
    ASSERT_TRUE(ann && hi && bob);
    EXPECT_EQ(ann->Nickname, L"Ann");
    EXPECT_EQ(ann->Revision, TQInt64(3));
    EXPECT_EQ(hi->Body, L"Hi");
    EXPECT_EQ(hi->ThreadId, TQInt64(8));
    EXPECT_EQ(bob->Nickname, L"Bob");
    EXPECT_EQ(bob->Firstname, L"") << "the unknown type's rows are dropped, not read by the next object";
    EXPECT_EQ(lines.matching("unknown type Gadget").size(), 1u);

    // Both forms of the type name are the object's rows.
    db.beginTransaction();
    // Rows are removed for one type at a time, so both types are removed before all rows with id 5
    // are counted, whatever their type.
    db.remove(5, L"Contact");
    db.remove(5, L"Message");
    EXPECT_TRUE(db.commitTransaction());
    EXPECT_EQ(countOf(path, "DsObjects WHERE DsObjectId = 5"), 0u);
    std::vector<DsObjectStore> rows;
    // Id 7 was not removed and still has its three rows.
    db.retrieve(7, L"Contact", rows);
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(DsObjectDbTest, KeysHoldingQuotesRoundTripAndNeverReachTheLog)
{
    const std::wstring session = L"ab'c\"d";
    const std::wstring secret = L"x'); DROP TABLE Login; --";
    test::LogLines lines;
    test::DebugLogging debug;
    {
        DsObjectDb db(fromUtf8(path));
        db.store(LoginStore(7, session, secret));
        // The first call inserts the login and this one updates it for the same user. The keys are
        // swapped, so both texts pass through both statements and both columns.
        db.store(LoginStore(7, secret, session));
    }
    // Opened anew after the first store was destroyed at the end of its block, so the keys are
    // read from the file.
    DsObjectDb db(fromUtf8(path));
    LoginStore stored;
    db.retrieve(stored);
    EXPECT_EQ(stored.userId(), TQInt64(7));
    EXPECT_EQ(stored.sessionKey(), secret);
    EXPECT_EQ(stored.secretKey(), session);
    // The text form tells only that a key is set, which lets the login be logged without its
    // values.
    EXPECT_EQ(stored.text(), "userId: 7, sessionKey: set, secretKey: set\n");

    // The logged statement has numbered parameters where the values go, so logging it does not
    // show the keys.
    EXPECT_TRUE(lines.contains("LoginStore::insertStmt:  INSERT INTO Login ( UserId , SessionKey , SecretKey) "
                               "VALUES (?1 , ?2 , ?3 )"));
    EXPECT_TRUE(lines.contains("userId: 7, sessionKey: set, secretKey: set"));
    // Searches for a part of each key and not the whole, so a key that was logged cut short or
    // with its quotes doubled further on would still be noticed.
    for (const std::string& line : lines.lines()) {
        EXPECT_EQ(line.find("ab'c"), std::string::npos) << line;
        EXPECT_EQ(line.find("DROP TABLE Login"), std::string::npos) << line;
    }
    EXPECT_FALSE(lines.contains("sqlite3 error"));
}

TEST_F(DsObjectDbTest, TransactionsTellWhetherTheyCommitted)
{
    DsObjectDb db(fromUtf8(path));
    EXPECT_FALSE(db.commitTransaction()) << "nothing begun";
    db.beginTransaction();
    // A second begin does not nest: one commit ends the transaction, and the commit after it finds
    // nothing open and returns false.
    db.beginTransaction();
    EXPECT_TRUE(db.commitTransaction());
    EXPECT_FALSE(db.commitTransaction());

    test::LogLines lines;
    // A store that is not open still accepts calls: the commit returns false, retrieve leaves the
    // login without a user, and the log says that data is not kept.
    DsObjectDb nowhere(L"");
    EXPECT_FALSE(nowhere.isOpen());
    nowhere.beginTransaction();
    EXPECT_FALSE(nowhere.commitTransaction());
    LoginStore login;
    nowhere.retrieve(login);
    EXPECT_EQ(login.userId(), TQInt64());
    EXPECT_TRUE(lines.contains("not kept"));
}

TEST(DsObjectDbFiles, TheFileAndItsFolderAreTheUsersAlone)
{
    // The second round starts with a folder and file that others can read. Creating them with
    // narrow rights is therefore not enough; existing ones must be narrowed too, from 0755 to 0700
    // and from 0644 to 0600.
    for (bool existing : {false, true}) {
        test::ScopedRegistry registry;
        TempDir dir;
        // Moves the user's data folder into the temporary directory; it must be set before the
        // file path is asked for.
        test::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
        const std::string folder =
            dir.path() + "/Halvoran/" + toUtf8(BrowserStorage::getInstance()->instanceUuid()) + "/";
        const std::string file = folder + toUtf8(kFile);
        if (existing) {
            // An older version's folder and file, readable by everyone.
            boost::filesystem::create_directories(folder);
            ::chmod(folder.c_str(), 0755);
            { SqliteDatabase older; ASSERT_TRUE(older.openAtPath(fromUtf8(file))); older.exec("CREATE TABLE t (x)"); }
            ::chmod(file.c_str(), 0644);
        }
        AppDataWin appData;
        // Asking for the path also sees to the folder: its mode is checked before the store is
        // opened.
        const std::wstring dbPath = appData.getFilePath(kFile);
        ASSERT_EQ(toUtf8(dbPath), file);
        EXPECT_EQ(modeOf(folder), 0700u) << "existing " << existing;
        DsObjectDb db(dbPath);
        ASSERT_TRUE(db.isOpen());
        db.store(LoginStore(5, L"s", L"k"));
        EXPECT_EQ(modeOf(file), 0600u) << "existing " << existing;
    }
}

TEST(DsObjectDbLoad, StoredObjectsReachTheManagers)
{
    ManualThreadQueue queue;
    test::MessagingReset reset;
    TempDir dir;
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    DsObjectDb db(fromUtf8(dir.file("load.db")));
    Contact ann;
    ann.Id = 5;
    ann.Revision = 2;
    ann.Nickname = L"Ann";
    ann.Route.push_back(GenericRoute(L"Email:ann@example.com"));
    storeObject(db, ann);
    Message hello;
    hello.Id = 9;
    hello.Revision = 1;
    hello.ThreadId = 3;
    hello.Timestamp = 100;
    // A service id, as in the recipient list below. Local ids are not stored, so after loading the
    // sender has to be found again through the contact with service id 5.
    hello.SenderId = 5;
    hello.RecipientId.push_back(5);
    storeObject(db, hello);

    // In place before the load, so that the contact's notification is caught.
    test::NotificationLogT<Contact> log;
    db.loadAllObjects();
    // The queue is run by hand, and the managers are asked only once it has nothing left to do.
    queue.runUntilIdle();
    ContactManager* contacts = ContactManager::getInstance();
    const boost::shared_ptr<Contact> held = contacts->get(contacts->localIdOf(5));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Nickname, L"Ann");
    EXPECT_EQ(contacts->findByRoute(GenericRoute(L"Email:ann@example.com")), held);
    const boost::shared_ptr<Message> message = MessageManager::getInstance()->get(MessageManager::getInstance()->localIdOf(9));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->sender(), held->LocalId) << "the message names a contact read with it";
    // One batch with one contact: the message was loaded too but does not count in a log of
    // contacts.
    ASSERT_EQ(log.batches().size(), 1u);
    EXPECT_EQ(log.batches()[0].size(), 1u);
}
