// The messaging store: writing and reading back a List reply's objects, and
// the queries of the mail views over a large inbox.
#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/dsobject/Archive.h"
#include "core/msg/login/LoginManager.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <string>

using namespace tesvara;

namespace {

// Applies the settings once per process. The library may enter a benchmark function several times,
// for each size and while it settles the iteration count, and the static flag makes later calls
// return at once.
void switchObjectsOn()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string text = "<Tesvara><DsObjectDb><DsObjects>true</DsObjects></DsObjectDb>"
                             "<LogManager><Level>Error</Level></LogManager></Tesvara>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

// Derives every field from the id, so each run works on the same data. The 997 thread ids run from
// 1 to 997: ids 1 and 998 both land in thread 2.
boost::shared_ptr<Message> message(uint64_t id, uint64_t sender, uint64_t recipient)
{
    const boost::shared_ptr<Message> made = boost::make_shared<Message>();
    made->Id = id;
    made->Revision = 1;
    made->ThreadId = 1 + id % 997;
    // Scatters the times so that id order is not time order: id 12 gives 1095028, id 13 wraps
    // round to 1002944. The two factors share no divisor, so ids below 100003 never get equal
    // times.
    made->Timestamp = 1000000 + (id * 7919) % 100003;
    made->SenderId = sender;
    made->RecipientId.push_back(recipient);
    made->Status = id % 5 == 0 ? L"Unread" : L"Read";
    made->Body = L"Message body number " + std::to_wstring(id);
    return made;
}

// Only makes up a name, with a random hex digit for each percent sign. No file is created here,
// and the caller removes the one that the database leaves.
std::string scratchFile()
{
    const boost::filesystem::path path =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("msgstore-%%%%%%%%.db");
    return path.string();
}

// Stores n messages as one List reply does, then reads every one back.
void BM_StoreAndLoadObjects(benchmark::State& state)
{
    switchObjectsOn();
    const uint64_t count = static_cast<uint64_t>(state.range(0));
    std::vector<boost::shared_ptr<Message>> objects;
    for (uint64_t i = 1; i <= count; ++i)
        objects.push_back(message(i, 1 + i % 50, 1000));
    for (auto _ : state) {
        const std::string file = scratchFile();
        {
            // The inner block destroys the database before its file is removed.
            DsObjectDb db(fromUtf8(file));
            // The instance points at a local object, so the previous one must be put back before
            // this block ends.
            DsObjectDb* previous = DsObjectDb::setInstanceForTesting(&db);
            db.beginTransaction();
            for (const boost::shared_ptr<Message>& object : objects) {
                Archive archive(true);
                object->marshall(archive);
                archive.store(object->Id, object->typeName());
            }
            db.commitTransaction();
            const size_t read = db.readAllObjects().size();
            // SkipWithError does not leave the function, so the steps below still restore the
            // instance and remove the file. Only the number of objects is compared, not their
            // contents.
            if (read != count)
                state.SkipWithError("objects lost");
            DsObjectDb::setInstanceForTesting(previous);
        }
        boost::filesystem::remove(file);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreAndLoadObjects)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A logged-in user with 50 contacts and n messages held.
void fillInbox(uint64_t count)
{
    // The managers are singletons that outlive a benchmark, so a second call with the same count
    // reuses what they hold.
    static uint64_t filled = 0;
    if (filled == count)
        return;
    filled = count;
    LoginManager* login = LoginManager::getInstance();
    login->setState(LoginManager::kAuthorizing);
    login->setState(LoginManager::kNotLoggedIn);
    // User 1000 is the one that every message below is sent to or from.
    login->setCredentialsForTesting(LoginStore(TQInt64(1000), L"s", L"k"));
    login->updateMyContact();
    login->setState(LoginManager::kLoggedIn);
    DsObjectManager::Objects contacts;
    // Ids 1 to 50 match the range of 1 + id % 50, so each message's other party is a known
    // contact.
    for (uint64_t id = 1; id <= 50; ++id) {
        const boost::shared_ptr<Contact> contact = boost::make_shared<Contact>();
        contact->Id = id;
        contact->Revision = 1;
        contact->Nickname = L"Contact " + std::to_wstring(id);
        contacts.push_back(contact);
    }
    ContactManager::getInstance()->handleDsObjects(contacts);
    DsObjectManager::Objects messages;
    // Every third message is outgoing: id 3 goes from 1000 to contact 4, while ids 1 and 2 come in
    // from contacts 2 and 3.
    for (uint64_t id = 1; id <= count; ++id)
        messages.push_back(id % 3 ? message(id, 1 + id % 50, 1000) : message(id, 1000, 1 + id % 50));
    MessageManager::getInstance()->handleDsObjects(messages);
}

void BM_ConversationsByThread(benchmark::State& state)
{
    fillInbox(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        // Built anew in each round, so the cost of constructing the iterator is timed along with
        // the count.
        MessageManager::Iterator iterator(MessageManager::Iterator::SORT_TIMESTAMP_THREAD, TQInt64());
        benchmark::DoNotOptimize(iterator.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConversationsByThread)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_UnreadCount(benchmark::State& state)
{
    fillInbox(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageManager::getInstance()->unreadCount());
    // Items are the messages held, not the unread ones found.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnreadCount)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
