// The attachment feed's rebuild: one conversation of 500 messages holding
// 2,000 attachments, among other conversations' mail.
#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentContentFeed.h"
#include "core/msg/message/AttachmentFeedRegistry.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"
#include "support/AttachmentTesting.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tesvara;

// The thread's number must stay below 100, because fillThread gives the other conversations
// numbers from 100 up.
const uint64_t kThread = 7;
// Messages 1 to 500 go to the thread and 501 to 2500 elsewhere; 500 messages of 4 attachments make
// the 2,000 items the feed must show.
const uint64_t kMessages = 500, kPerMessage = 4, kOtherMessages = 2000;

// A logged-in user, a contact, the thread and other threads' messages.
void fillThread()
{
    // The managers are singletons shared by both benchmarks, and the library may call a benchmark
    // function several times while it settles the iteration count, so the data goes in once per
    // process.
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    const std::string config = "<Tesvara><LogManager><Level>Error</Level></LogManager></Tesvara>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(config.begin(), config.end())));
    LoginManager* login = LoginManager::getInstance();
    login->setCredentialsForTesting(LoginStore(TQInt64(1000), L"s", L"k"));
    login->updateMyContact();
    login->setState(LoginManager::kLoggedIn);

    DsObjectManager::Objects contacts{test::sentContact(1, L"Contact")};
    ContactManager::getInstance()->handleDsObjects(contacts);

    DsObjectManager::Objects attachments;
    DsObjectManager::Objects messages;
    uint64_t nextAttachment = 1;
    for (uint64_t id = 1; id <= kMessages + kOtherMessages; ++id) {
        std::vector<TQInt64> attached;
        // Messages past kMessages skip this loop and carry no attachments. nextAttachment runs on
        // from message to message, so ids never repeat: message 1 holds 1 to 4 and message 500
        // holds 1997 to 2000.
        for (uint64_t n = 0; id <= kMessages && n < kPerMessage; ++n, ++nextAttachment) {
            attachments.push_back(test::sentAttachment(nextAttachment));
            attached.push_back(TQInt64(nextAttachment));
        }
        // 100 + id % 97 gives 100 to 196, so the other messages are spread over 97 threads.
        const uint64_t thread = id <= kMessages ? kThread : 100 + id % 97;
        // The multiplication scatters the third argument so that it does not follow id order: id
        // 12 gives 1095028 but id 13 gives 1002944. No two ids share a value.
        messages.push_back(test::sentMessage(id, thread, 1000000 + (id * 7919) % 100003, 1, 1000, attached));
    }
    AttachmentManager::getInstance()->handleDsObjects(attachments);
    MessageManager::getInstance()->handleDsObjects(messages);
}

// A change batch arrives while the thread's items are shown: every item is
// reused.
void BM_RebuildReusingItems(benchmark::State& state)
{
    fillThread();
    // Held across the whole loop, so each iteration notifies the same feed with its items in
    // place.
    const boost::shared_ptr<AttachmentContentFeed> feed = AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
    // After SkipWithError the loop below runs no iterations, so a half-filled feed is never timed.
    if (feed->items().size() != kMessages * kPerMessage)
        state.SkipWithError("the thread's attachments are not all there");
    for (auto _ : state)
        feed->onNotifications(DsObjectManager::Notifications());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(feed->items().size()));
}
BENCHMARK(BM_RebuildReusingItems)->Unit(benchmark::kMillisecond);

// The first fill of a new feed: every item is made.
void BM_RebuildMakingItems(benchmark::State& state)
{
    fillThread();
    for (auto _ : state) {
        // The pointer lives only within the iteration, so letting the feed go is part of the
        // measured time.
        const boost::shared_ptr<AttachmentContentFeed> feed =
            AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
        benchmark::DoNotOptimize(feed->items().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMessages * kPerMessage));
}
BENCHMARK(BM_RebuildMakingItems)->Unit(benchmark::kMillisecond);

} // namespace
