// test-labels: feeds-attachments platform-browser threads
// The attachment feed over the real managers, fed with batches as the
// service sends them, and its second passes over loopback HTTP.
#include "core/msg/message/AttachmentContentFeed.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentFeedRegistry.h"
#include "core/msg/message/AttachmentManager.h"
#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "feeds/ContentItemRequest.h"
#include "feeds/YouTubeVideoUrl.h"
#include "support/AttachmentTesting.h"
#include "support/FeedServer.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <map>

using namespace tesvara;

namespace {

// kMe is the logged-in user and receives the messages, kAnn sends them. Items of kOtherThread must
// stay out of the feed of kThread.
const uint64_t kMe = 1000, kAnn = 1002;
const uint64_t kThread = 7, kOtherThread = 8;
const std::wstring kHiRes = L"hiResContentUrls";

// Without further arguments this is a Flickr attachment with no detail page, the plain case that
// needs no second pass.
boost::shared_ptr<Attachment> attachment(uint64_t id, int source = ContentSourceFlickr,
                                         const std::wstring& detailPage = L"")
{
    return test::sentAttachment(id, source, detailPage);
}

// From Ann to the user.
boost::shared_ptr<Message> message(uint64_t id, uint64_t thread, uint64_t time, std::vector<TQInt64> attachments)
{
    return test::sentMessage(id, thread, time, kAnn, kMe, attachments);
}

boost::shared_ptr<Contact> ann()
{
    return test::sentContact(kAnn, L"Ann");
}

// Titles are "a" and the service's id, as in a31 for attachment 31, so a list of titles shows both
// the content and the order of a feed.
std::vector<std::wstring> titles(const ContentFeed& feed)
{
    std::vector<std::wstring> result;
    for (const ContentFeed::ItemPtr& item : feed.items())
        result.push_back(item->getString(L"title"));
    return result;
}

// What the feed held each time it said it changed, and the properties it
// announced.
struct FeedLog : public sigslot::has_slots<> {
    // has_slots disconnects in its destructor, so a log may go out of scope while its feed lives
    // on.
    explicit FeedLog(const ContentFeed::Ptr& feed)
    {
        feed->updated.connect(this, &FeedLog::onUpdated);
        feed->itemPropertyLoaded.connect(this, &FeedLog::onLoaded);
    }
    void onUpdated(const ContentFeed::Ptr& feed)
    {
        // The numbers are copied at the moment of the signal, so a later change to the feed does
        // not alter them. A full feed of four items gives 4, 0, 4, 0, 4.
        updates.push_back({static_cast<int>(feed->items().size()), feed->knownFirst(), feed->knownEnd(),
                           feed->windowFirst(), feed->windowEnd()});
    }
    void onLoaded(const ContentFeed::Ptr&, const ContentFeed::ItemPtr& item, const std::wstring& key)
    {
        // For attachment 31 and its large pictures this gives "a31 hiResContentUrls".
        loaded.push_back(item->getString(L"title") + L" " + key);
    }

    // Items, known bounds and window.
    std::vector<std::vector<int>> updates;
    std::vector<std::wstring> loaded;
};

class AttachmentFeedTest : public ::testing::Test {
protected:
    // The queue and the reset are members and therefore ready before this body runs, although they
    // are declared further down. The body logs the user in and stores Ann as a contact before any
    // test hands over messages from her.
    AttachmentFeedTest()
    {
        test::logIn(kMe);
        ContactManager* contacts = ContactManager::getInstance();
        contacts->load(true);
        DsObjectManager::Objects batch{ann()};
        contacts->handleDsObjects(batch);
    }

    // One batch of the service, handed over as the service client does.
    void receive(const DsObjectManager::Objects& objects)
    {
        // Saving alone is not enough: work that the batch puts on the queue has to run before a
        // test looks at the feed.
        DsObjectManager::saveObjects(objects);
        queue.runUntilIdle();
    }

    // Tests name messages by the service's id, while the feed's message index is asked with local
    // ids.
    TQInt64 localMessage(uint64_t id) { return MessageManager::getInstance()->localIdOf(TQInt64(id)); }

    ManualThreadQueue queue;
    test::MessagingReset reset;
};

} // namespace

TEST_F(AttachmentFeedTest, FollowsItsThreadBatchByBatch)
{
    const boost::shared_ptr<AttachmentContentFeed> feed = AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
    EXPECT_EQ(feed->url(), L"7");
    EXPECT_EQ(feed->source(), ContentSourceAttachment);
    EXPECT_TRUE(feed->items().empty());
    // A known end of 0 says that the list is complete and empty, not that its length is still
    // open.
    EXPECT_EQ(feed->knownEnd(), 0) << "complete from the start";
    FeedLog log(feed);

    // The steps build on one another: each batch meets what the earlier ones left in the managers,
    // so their order matters.
    const struct Step {
        const char* name;
        DsObjectManager::Objects batch;
        std::vector<std::wstring> titles;
    } steps[] = {
        {"oldest message first, attachments in message order, unknown ids skipped, other threads left out",
         {attachment(31), attachment(32), attachment(33), attachment(34),
          message(51, kThread, 200, {TQInt64(33)}), message(50, kThread, 100, {TQInt64(32), TQInt64(99), TQInt64(31)}),
          message(60, kOtherThread, 150, {TQInt64(34)})},
         {L"a32", L"a31", L"a33"}},
        {"a new message with one attachment", {attachment(35), message(52, kThread, 300, {TQInt64(35)})},
         {L"a32", L"a31", L"a33", L"a35"}},
        {"a message read elsewhere changes nothing shown", {[] {
             auto read = message(51, kThread, 200, {TQInt64(33)});
             read->Status = L"Read";
             return boost::shared_ptr<DsObject>(read);
         }()},
         {L"a32", L"a31", L"a33", L"a35"}},
        {"a deleted message takes its attachments along", {[] {
             auto gone = message(50, kThread, 100, {});
             gone->Deleted = true;
             return boost::shared_ptr<DsObject>(gone);
         }()},
         {L"a33", L"a35"}},
    };
    // Keeps the first object seen for each title, to compare with the one shown after later
    // batches.
    std::map<std::wstring, ContentFeed::ItemPtr> seen;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared for each step, so that the last update checked below belongs to this batch.
        log.updates.clear();
        receive(step.batch);
        ASSERT_EQ(titles(*feed), step.titles);
        const int count = static_cast<int>(step.titles.size());
        // An update is expected even from the third step, where the titles stay as they were.
        ASSERT_FALSE(log.updates.empty());
        // The known range and the window both span the whole list: after the second step this is
        // 4, 0, 4, 0, 4.
        EXPECT_EQ(log.updates.back(), (std::vector<int>{count, 0, count, 0, count}));
        for (const ContentFeed::ItemPtr& item : feed->items()) {
            const std::wstring title = item->getString(L"title");
            // Asked with count, because the index operator would insert a null item for a title
            // not seen before.
            if (seen.count(title)) {
                EXPECT_EQ(item, seen[title]) << "the item shown stays the same object";
            }
            seen[title] = item;
            EXPECT_EQ(item->feed(), feed);
            EXPECT_EQ(item->getString(L"feedUri"), L"7");
            // The item carries the local id, not the service's: a32 is cut to 32, and the manager
            // turns that into the expected text.
            EXPECT_EQ(item->getString(L"attachmentId"),
                      AttachmentManager::getInstance()->localIdOf(TQInt64(std::stoull(title.substr(1)))).toString());
        }
    }

    // The message index: where each message's items begin.
    const struct {
        uint64_t message;
        int position; // -1: the end
    } positions[] = {{51, 0}, {52, 1}, {50, -1}, {60, -1}};
    // The feed now holds a33 and a35, so message 51 starts at 0 and message 52 at 1. Message 50
    // was deleted and message 60 is in the other thread, so both give the end of the list.
    for (const auto& p : positions) {
        const AttachmentContentFeed::ItemPosition found = feed->firstItemOfMessage(localMessage(p.message));
        const AttachmentContentFeed::ItemPosition expected =
            p.position < 0 ? feed->items().end() : feed->items().begin() + p.position;
        EXPECT_TRUE(found == expected) << p.message;
    }
    EXPECT_EQ((*feed->firstItemOfMessage(localMessage(52)))->getString(L"title"), L"a35");

    // Asked for a range, it loads nothing: the whole list is there.
    feed->ensureRange(IndexRange(0, 100));
    EXPECT_FALSE(feed->isLoading());
    EXPECT_FALSE(feed->isLoadScheduled());
}

TEST_F(AttachmentFeedTest, OneLiveFeedPerThread)
{
    receive({attachment(31), message(50, kThread, 100, {TQInt64(31)})});
    AttachmentFeedRegistry* registry = AttachmentFeedRegistry::instance();
    boost::shared_ptr<AttachmentContentFeed> first = registry->feedForThread(TQInt64(kThread));
    // The batch came before the feed was made, so its items come from what the managers already
    // hold.
    EXPECT_EQ(titles(*first), std::vector<std::wstring>{L"a31"}) << "filled as it is made";
    EXPECT_EQ(registry->feedForThread(TQInt64(kThread)), first);
    EXPECT_NE(registry->feedForThread(TQInt64(kOtherThread)), first);

    // The feed history reopens the same feed while it lives.
    EXPECT_EQ(ContentFeedState(ContentSourceAttachment, L"7", L"", L"", -1).createFeed(), first);

    const boost::weak_ptr<AttachmentContentFeed> gone = first;
    // The item is held but the feed is not: the feed must expire all the same. Holding the item
    // also keeps its address in use, so the comparison with the new feed's item cannot be misled
    // by reused memory.
    const ContentFeed::ItemPtr oldItem = first->items().front();
    const size_t entries = registry->sizeForTesting();
    // This was the last owner, so the feed is destroyed here and not at some later turn of the
    // queue.
    first.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(registry->sizeForTesting(), entries - 1) << "a feed leaves the registry as it goes";
    const boost::shared_ptr<AttachmentContentFeed> second = registry->feedForThread(TQInt64(kThread));
    EXPECT_NE(second->items().front(), oldItem) << "a new feed with items of its own";
    // An item that outlives its feed answers with a null pointer.
    EXPECT_EQ(oldItem->feed(), ContentFeed::Ptr());
    EXPECT_EQ(titles(*second), std::vector<std::wstring>{L"a31"});

    // Thread 0: no URL, no items; "" and text that is no id both name it.
    const boost::shared_ptr<AttachmentContentFeed> none = registry->feedForThread(TQInt64());
    EXPECT_EQ(none->url(), L"");
    EXPECT_TRUE(none->items().empty());
    EXPECT_EQ(none->knownEnd(), 0);
    for (const wchar_t* text : {L"", L"0", L"seven", L"-7"})
        EXPECT_EQ(ContentFeedState(ContentSourceAttachment, text, L"", L"", -1).createFeed(), none) << text;
}

TEST_F(AttachmentFeedTest, LoggingOutEmptiesItUntilTheNextBatch)
{
    receive({attachment(31), attachment(32), message(50, kThread, 100, {TQInt64(31), TQInt64(32)})});
    const boost::shared_ptr<AttachmentContentFeed> feed = AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
    ASSERT_EQ(feed->items().size(), 2u);
    FeedLog log(feed);

    LoginManager::getInstance()->setState(LoginManager::kNotLoggedIn);
    EXPECT_TRUE(feed->items().empty());
    // The message index is emptied together with the list, so a lookup gives the end and not a
    // position in the old items.
    EXPECT_EQ(feed->firstItemOfMessage(localMessage(50)), feed->items().end());
    ASSERT_FALSE(log.updates.empty());
    // The managers empty themselves on the log-out and announce it, and the
    // feed follows the login state itself: each says the feed is empty.
    for (const std::vector<int>& update : log.updates)
        EXPECT_EQ(update, (std::vector<int>{0, 0, 0, 0, 0}));

    log.updates.clear();
    test::logIn(kMe);
    EXPECT_TRUE(feed->items().empty());
    EXPECT_TRUE(log.updates.empty()) << "logging in refills nothing";

    // The log-out emptied the managers too: the service sends everything again.
    receive({ann(), attachment(31), message(50, kThread, 100, {TQInt64(31)})});
    ASSERT_EQ(titles(*feed), std::vector<std::wstring>{L"a31"});
    // Other states leave it alone.
    log.updates.clear();
    // The slot is called directly, so the managers keep their objects and whatever happens is the
    // feed's own doing.
    for (const wchar_t* state : {L"Authorizing", L"Login Failed", L"Login Expired"})
        feed->onLoginStateChanged(state);
    EXPECT_EQ(feed->items().size(), 1u);
    EXPECT_TRUE(log.updates.empty());
    feed->onLoginStateChanged(L"Not Logged In");
    EXPECT_TRUE(feed->items().empty());
    // Exactly one update here, since the managers took no part; the real log-out above may bring
    // several.
    EXPECT_EQ(log.updates, (std::vector<std::vector<int>>{{0, 0, 0, 0, 0}}));
}

TEST_F(AttachmentFeedTest, ItemsPointOnlyAtTheWeb)
{
    const boost::shared_ptr<Attachment> mixed = attachment(31);
    // Two of the four addresses may pass, https and HTTP in capitals: the scheme is compared
    // without regard to case, and the address is handed on as written, in its old order.
    mixed->ThumbnailUrls = {L"file:///home/user/secret.jpg", L"https://img.example.test/t.jpg",
                            L"javascript:alert(1)", L"HTTP://IMG.example.test/T.JPG"};
    // Neither a file nor an ftp address is accepted, so this list ends up empty.
    mixed->MidResContentUrls = {L"file:///etc/passwd", L"ftp://img.example.test/m.jpg"};
    mixed->HiResContentUrls = {L"\\\\server\\share\\h.jpg", L"http://img.example.test/h.jpg"};
    const boost::shared_ptr<Attachment> localPage = attachment(32, ContentSourceYouTube, L"file:///tmp/watch.html");
    // Gives the video a usable address of its own, to show that it is not taken as a substitute
    // when the detail page is refused.
    localPage->HiResContentUrls = {L"http://img.example.test/unused.jpg"};
    const boost::shared_ptr<Attachment> webPage =
        attachment(33, ContentSourceYouTube, L"https://video.example.test/watch?v=abc");
    receive({mixed, localPage, webPage,
             message(50, kThread, 100, {TQInt64(31), TQInt64(32), TQInt64(33)})});
    const boost::shared_ptr<AttachmentContentFeed> feed = AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
    ASSERT_EQ(feed->items().size(), 3u);

    const ContentFeed::ItemPtr& first = feed->items()[0];
    EXPECT_EQ(first->getStringList(L"thumbnailUrls"),
              (std::vector<std::wstring>{L"https://img.example.test/t.jpg", L"HTTP://IMG.example.test/T.JPG"}));
    EXPECT_TRUE(first->getStringList(L"midResContentUrls").empty());
    EXPECT_EQ(first->getStringList(kHiRes), std::vector<std::wstring>{L"http://img.example.test/h.jpg"});

    const ContentFeed::ItemPtr& second = feed->items()[1];
    EXPECT_EQ(second->getString(L"hiResMeta"), L"") << "a local detail page is never read";
    EXPECT_TRUE(second->getStringList(kHiRes).empty()) << "nor what was to come from it";

    EXPECT_EQ(feed->items()[2]->getString(L"hiResMeta"), L"https://video.example.test/watch?v=abc");
    // Unknown differs from the empty list above: it leaves the property open, so a request can
    // still start the second pass.
    EXPECT_EQ(feed->items()[2]->propertyState(kHiRes), ContentItem::Unknown) << "left to the second pass";

    // What the store holds stays as it came.
    EXPECT_EQ(AttachmentManager::getInstance()->get(TQInt64(std::stoull(first->getString(L"attachmentId"))))
                  ->ThumbnailUrls.size(),
              4u);
}

TEST_F(AttachmentFeedTest, SecondPassesReadWatchPagesOnly)
{
    test::TestClock clock;
    test::FeedServer server({{"/watch.html", "sites/youtube/watch.html"},
                             {"/photo.html", "feeds/pages/no-links.html"}});
    const struct Case {
        const char* name;
        int source;
        const char* page;
        // The first case's address contains content-31, taken from attachment 31, so that case has
        // to stay first while ids start at 31.
        std::vector<std::wstring> urls; // empty: nothing filled
    } cases[] = {
        {"a video's watch page", ContentSourceYouTube, "/watch.html",
         {std::wstring(L"http://") + youTubeMainHost + L"/get_video.php?video_id=content-31&t=OEgsToPDskK%231%20x"}},
        {"a watch page without a token", ContentSourceYouTube, "/photo.html", {}},
        {"another source", ContentSourceFlickr, "/watch.html", {}},
    };
    uint64_t id = 31;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block, so it can still be asked after the feed's last owner
        // in this test has gone.
        boost::weak_ptr<ContentFeed> gone;
        {
            const boost::shared_ptr<Attachment> video = attachment(id, c.source, server.wurl(c.page));
            // The id also serves as the time, so each case's message is the newest in the thread
            // and its item comes last. For attachment 31 this is message 81 at time 31.
            receive({video, message(50 + id, kThread, id, {TQInt64(id)})});
            const boost::shared_ptr<AttachmentContentFeed> feed =
                AttachmentFeedRegistry::instance()->feedForThread(TQInt64(kThread));
            gone = feed;
            FeedLog log(feed);
            const ContentFeed::ItemPtr item = feed->items().back();
            ASSERT_EQ(item->getString(L"title"), L"a" + std::to_wstring(id));
            // The server's count goes on across the cases, and two of them use the same page, so
            // each compares with its own start.
            const int before = server.requests(c.page);

            // A page that fills the property ends the loop on the first attempt. The other cases
            // go round twice, to show that a second request loads the page again.
            for (int attempt = 1; attempt <= 2; ++attempt) {
                // The request lives for one round of the loop, so the second attempt is made by a
                // new object.
                ContentItemRequest request(item);
                request.setKeys({kHiRes});
                // Both conditions are needed: the server counts the page when it is asked for, but
                // the feed may still be reading the answer.
                ASSERT_TRUE(test::runQueueUntil(queue, [&] {
                    return server.requests(c.page) == before + attempt && !feed->isLoadingDetail();
                }));
                EXPECT_EQ(item->getStringList(kHiRes), c.urls);
                if (!c.urls.empty()) {
                    // Compared with a list of one, so a property announced twice would fail too.
                    EXPECT_EQ(log.loaded, std::vector<std::wstring>{L"a" + std::to_wstring(id) + L" " + kHiRes});
                    EXPECT_EQ(item->propertyState(kHiRes), ContentItem::Present);
                    break;
                }
                // Unanswered, as after a failed load: no word, and asked again,
                // the page loads again.
                EXPECT_TRUE(log.loaded.empty());
                EXPECT_EQ(item->propertyState(kHiRes), ContentItem::Loading);
            }
            // Later batches keep what the second pass filled.
            receive({attachment(900 + id), message(900 + id, kOtherThread, 1, {TQInt64(900 + id)})});
            // The batch went to the other thread, so the last item here must still be the same
            // object, not a rebuilt one without the loaded addresses.
            EXPECT_EQ(feed->items().back(), item);
            EXPECT_EQ(item->getStringList(kHiRes), c.urls);
        }
        // Detail loaders hold the feed until they have gone too.
        EXPECT_TRUE(test::runQueueUntil(queue, [&] { return gone.expired(); }));
        // The next case needs an attachment of its own, since the earlier ones stay in the
        // managers.
        ++id;
    }
}
