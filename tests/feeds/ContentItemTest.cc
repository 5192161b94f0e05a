// test-labels: feeds-core
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/ContentItemRequest.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Checks the values and states an item keeps for each key, and how a request gets missing ones
// from the item's feed. setKeys compares the new list with the old one, withdraws the keys that
// are gone and then starts the added ones. A present key is answered at once through
// itemPropertyLoaded; a missing one becomes Loading and is queued. Destroying a request withdraws
// what it still has in the queue. QueueingFeed keeps the queue for the tests to read, while
// PlainFeed shows what the base does alone.
typedef std::vector<std::wstring> Keys;

// A feed that keeps its queued requests, as a loading feed does, and
// records what the base calls.
class QueueingFeed : public ContentFeed {
public:
    QueueingFeed() : ContentFeed(ContentSourceRss, L"http://example.test/feed") {}

    // Records the entry without touching the queue. This override is what keeps requests queued,
    // as the base drops them.
    void processItemRequests(const PendingItemRequest& added) override { processed.push_back(added); }
    void cancelPendingRequest(const PendingItemRequest& entry) override { cancelled.push_back(entry); }

    // Works only while a shared pointer owns the feed; otherwise the item's reference would be
    // empty.
    ItemPtr newItem() { return boost::make_shared<ContentItem>(weak_from_this()); }
    // Takes every queued request off, as a feed serving them does.
    void serveAll() { pendingRequests_.clear(); }

    // An entry holds the plain address of its request, which may be gone by the time a test reads
    // it: compare the address, do not follow it.
    std::vector<PendingItemRequest> processed;
    std::vector<PendingItemRequest> cancelled;
};

class PlainFeed : public ContentFeed {
public:
    PlainFeed() : ContentFeed(ContentSourceLocalFile, L"file:///pictures/") {}
};

// Records itemPropertyLoaded.
class LoadedLog : public sigslot::has_slots<> {
public:
    // The has_slots base disconnects the log when it is destroyed, so the log may go before the
    // feed it listens to.
    void onLoaded(const ContentFeed::Ptr& feed, const ContentFeed::ItemPtr& item, const std::wstring& key)
    {
        feeds.push_back(feed);
        items.push_back(item);
        keys.push_back(key);
    }
    std::vector<ContentFeed::Ptr> feeds;
    std::vector<ContentFeed::ItemPtr> items;
    Keys keys;
};

TEST(ContentItem, AbsentKeysReadEmptyAndAreNotCreated)
{
    // The extra parentheses are needed: without them this line would declare a function.
    ContentItem item((boost::weak_ptr<ContentFeed>()));
    EXPECT_EQ(L"", item.getString(L"title"));
    EXPECT_FALSE(item.hasString(L"title"));
    EXPECT_TRUE(item.getStringList(L"thumbnailUrls").empty());
    EXPECT_EQ(0, item.getInt(L"roleType"));
    EXPECT_EQ(ContentItem::Unknown, item.propertyState(L"title"));
    EXPECT_EQ(ContentItem::Unknown, item.propertyState(L"thumbnailUrls"));
    // The empty values are shared, never entries of the item.
    EXPECT_EQ(&item.getString(L"a"), &item.getString(L"b"));
    EXPECT_FALSE(item.feed());
}

TEST(ContentItem, EverySetterMarksTheKeyPresent)
{
    ContentItem item((boost::weak_ptr<ContentFeed>()));
    // Starts from Loading, so that the setter has to replace a state and not just create one.
    item.setPropertyState(L"title", ContentItem::Loading);
    item.setString(L"title", L"T");
    item.setInt(L"contentType", 2);
    item.setStringList(L"hiResContentUrls", {L"u1", L"u2"});
    item.appendString(L"thumbnailUrls", L"t1");
    for (const wchar_t* key : {L"title", L"contentType", L"hiResContentUrls", L"thumbnailUrls"})
        EXPECT_EQ(ContentItem::Present, item.propertyState(key)) << key;
    EXPECT_EQ(Keys({L"t1"}), item.getStringList(L"thumbnailUrls"));
    // appendString adds to a list that is there, while setStringList below replaces it whole.
    item.appendString(L"thumbnailUrls", L"t2");
    EXPECT_EQ(Keys({L"t1", L"t2"}), item.getStringList(L"thumbnailUrls"));
    item.setStringList(L"hiResContentUrls", {L"u3"});
    EXPECT_EQ(Keys({L"u3"}), item.getStringList(L"hiResContentUrls"));
    EXPECT_EQ(2, item.getInt(L"contentType"));
    EXPECT_TRUE(item.hasString(L"title"));
}

// The string, list and number of one key are separate values; keys outside
// the usual set work alike, and a value read from the item itself can be
// stored under a new key however many keys the item gains.
TEST(ContentItem, AKeysValuesAreSeparateAndAnyKeyWorks)
{
    ContentItem item((boost::weak_ptr<ContentFeed>()));
    item.setString(L"id", L"a");
    EXPECT_TRUE(item.getStringList(L"id").empty());
    EXPECT_EQ(0, item.getInt(L"id"));
    item.setInt(L"id", 7);
    EXPECT_EQ(L"a", item.getString(L"id"));
    EXPECT_EQ(7, item.getInt(L"id"));
    EXPECT_FALSE(item.hasString(L"Rank"));
    // A key can have a state without a value, so a known state does not mean that there is a
    // string.
    item.setPropertyState(L"Rank", ContentItem::Loading);
    EXPECT_FALSE(item.hasString(L"Rank"));
    EXPECT_EQ(ContentItem::Loading, item.propertyState(L"Rank"));

    item.setString(L"weblink", std::wstring(40, L'w'));
    // The value passed in is a reference into the item, which gains a key in the same call. Round
    // 0 copies weblink and round 39 copies copy38, so text damaged in any round would reach
    // copy39.
    for (int i = 0; i < 40; ++i)
        item.setString(L"copy" + std::to_wstring(i), item.getString(i ? L"copy" + std::to_wstring(i - 1) : L"weblink"));
    EXPECT_EQ(std::wstring(40, L'w'), item.getString(L"copy39"));
    item.appendString(L"list", item.getString(L"copy39"));
    EXPECT_EQ(Keys({std::wstring(40, L'w')}), item.getStringList(L"list"));
    EXPECT_EQ(ContentItem::Present, item.propertyState(L"copy0"));
    // The start of a longer key is not a match: copy0 to copy39 exist, copy does not.
    EXPECT_EQ(ContentItem::Unknown, item.propertyState(L"copy"));
}

TEST(ContentItem, TheFeedReferenceDoesNotKeepTheFeed)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    EXPECT_EQ(feed, item->feed());
    // The test held the only owning pointer, so the feed ends here and the item's reference turns
    // empty.
    feed.reset();
    EXPECT_FALSE(item->feed());
}

TEST(ContentItemRequest, MissingKeysQueueAndSameListTwiceRequestsNothing)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    ContentItemRequest request(item);
    request.setKeys({L"hiResContentUrls", L"title"});
    ASSERT_EQ(2u, feed->processed.size());
    EXPECT_EQ(L"hiResContentUrls", feed->processed[0].key);
    EXPECT_EQ(&request, feed->processed[0].request);
    EXPECT_EQ(item, feed->processed[0].item);
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
    EXPECT_EQ(2u, feed->pendingRequests().size());

    // Both keys are in the old list too, so nothing is withdrawn and nothing is asked for again,
    // although they are still loading.
    request.setKeys({L"hiResContentUrls", L"title"});
    EXPECT_EQ(2u, feed->processed.size());
    EXPECT_TRUE(feed->cancelled.empty());
}

TEST(ContentItemRequest, APresentKeyIsAnsweredAtOnceAndQueuesNothing)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    item->setStringList(L"hiResContentUrls", {L"http://example.test/big.jpg"});
    LoadedLog log;
    // Connected before setKeys, because the signal for a present key comes during that call.
    feed->itemPropertyLoaded.connect(&log, &LoadedLog::onLoaded);

    ContentItemRequest request(item);
    request.setKeys({L"hiResContentUrls"});
    // Served before setKeys returned.
    ASSERT_EQ(Keys({L"hiResContentUrls"}), log.keys);
    EXPECT_EQ(ContentFeed::Ptr(feed), log.feeds[0]);
    EXPECT_EQ(item, log.items[0]);
    EXPECT_TRUE(feed->processed.empty());
    EXPECT_TRUE(feed->pendingRequests().empty());
    // The key stays in the request's list even though it was never queued.
    EXPECT_EQ(Keys({L"hiResContentUrls"}), request.keys());
}

TEST(ContentItemRequest, WithdrawalReturnsTheKeyToUnknown)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    ContentItemRequest request(item);
    request.setKeys({L"a", L"b"});
    // Only a is gone and only c is new. b stays queued and Loading, so the feed sees three
    // requests in all: a, b and c.
    request.setKeys({L"b", L"c"});
    ASSERT_EQ(1u, feed->cancelled.size());
    EXPECT_EQ(L"a", feed->cancelled[0].key);
    EXPECT_EQ(ContentItem::Unknown, item->propertyState(L"a"));
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"b"));
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"c"));
    // Requests in the order of the new list, after the withdrawals.
    ASSERT_EQ(3u, feed->processed.size());
    EXPECT_EQ(L"c", feed->processed[2].key);
    EXPECT_EQ(2u, feed->pendingRequests().size());
}

TEST(ContentItemRequest, DestroyingWhileLoadingWithdrawsButNotAfterTheLoad)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    {
        // The inner scope ends the request while its key is still queued, so the destructor has to
        // withdraw it.
        ContentItemRequest request(item);
        request.setKeys({L"hiResContentUrls"});
        EXPECT_EQ(1u, feed->pendingRequests().size());
    }
    EXPECT_TRUE(feed->pendingRequests().empty());
    EXPECT_EQ(1u, feed->cancelled.size());
    EXPECT_EQ(ContentItem::Unknown, item->propertyState(L"hiResContentUrls"));

    {
        ContentItemRequest request(item);
        request.setKeys({L"hiResContentUrls"});
        // The feed serves the request: it leaves the queue and the key is set.
        feed->serveAll();
        // With the queue empty, the destructor finds no entry: the count of withdrawals stays at
        // one, and the loaded value keeps its state.
        item->setStringList(L"hiResContentUrls", {L"u"});
    }
    EXPECT_EQ(1u, feed->cancelled.size());
    EXPECT_EQ(ContentItem::Present, item->propertyState(L"hiResContentUrls"));
}

TEST(ContentItemRequest, TwoRequestsForOneKeyAreQueuedAndWithdrawnApart)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    ContentItemRequest first(item);
    // Held by a pointer, so that the second request can be ended before the first.
    auto second = std::make_unique<ContentItemRequest>(item);
    first.setKeys({L"hiResContentUrls"});
    // The key is already Loading, yet it is queued again: only a present key keeps a request out
    // of the queue.
    second->setKeys({L"hiResContentUrls"});
    EXPECT_EQ(2u, feed->pendingRequests().size());
    second.reset();
    // Entries are matched by the request's address as well as the key, so only the second
    // request's entry goes.
    ASSERT_EQ(1u, feed->pendingRequests().size());
    EXPECT_EQ(&first, feed->pendingRequests().front().request);
    // The key reads unknown although the first request is still queued.
    EXPECT_EQ(ContentItem::Unknown, item->propertyState(L"hiResContentUrls"));
}

TEST(ContentItemRequest, APlainFeedDropsRequestsAndTheKeyStaysLoading)
{
    auto feed = boost::make_shared<PlainFeed>();
    const ContentFeed::ItemPtr item = boost::make_shared<ContentItem>(feed->weak_from_this());
    LoadedLog log;
    feed->itemPropertyLoaded.connect(&log, &LoadedLog::onLoaded);
    ContentItemRequest request(item);
    request.setKeys({L"hiResContentUrls"});
    // The base has dropped the entry, but the key was marked Loading before that and nothing sets
    // it back.
    EXPECT_TRUE(feed->pendingRequests().empty());
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
    // No entry is found, so the result is false and the state is left alone. Withdrawing through
    // an empty list below ends the same way.
    EXPECT_FALSE(feed->cancelItemRequest(&request, L"hiResContentUrls"));
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
    request.setKeys({});
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
    EXPECT_TRUE(log.keys.empty());
}

TEST(ContentItemRequest, WithoutItemOrFeedNothingHappens)
{
    ContentItemRequest empty((ContentFeed::ItemPtr()));
    // Without an item, setKeys returns before it stores the list, so keys stays empty.
    empty.setKeys({L"title"});
    EXPECT_TRUE(empty.keys().empty());

    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr orphan = feed->newItem();
    feed.reset();
    ContentItemRequest request(orphan);
    // Here there is an item but its feed is gone: the list is stored, yet no request starts and
    // the state stays Unknown.
    request.setKeys({L"title"});
    EXPECT_EQ(ContentItem::Unknown, orphan->propertyState(L"title"));
    EXPECT_EQ(Keys({L"title"}), request.keys());
}

TEST(ContentItemRequest, ACopyRequestsNothingAndWithdrawsNothingOfTheOriginal)
{
    auto feed = boost::make_shared<QueueingFeed>();
    const ContentFeed::ItemPtr item = feed->newItem();
    ContentItemRequest request(item);
    request.setKeys({L"hiResContentUrls"});
    {
        // The copy takes over the list of keys but has no entry in the queue. Its destructor looks
        // for entries under its own address and finds none, so the original's request stays.
        ContentItemRequest copy(request);
        EXPECT_EQ(request.keys(), copy.keys());
        EXPECT_EQ(1u, feed->processed.size());
    }
    EXPECT_EQ(1u, feed->pendingRequests().size());
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
}

} // namespace
