// test-labels: feeds-core
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/ContentItemRequest.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Checks the base feed's list of items, its index by id, its window of positions and its queue of
// item requests. CountingFeed counts the calls that queuing makes and lets a test place the
// window, which adding items leaves alone. Items hold a weak reference to their feed, so a feed
// must be owned by a shared pointer before it makes any. Starting and withdrawing a request moves
// a key's state between Unknown and Loading, while a stored value makes it Present.
class CountingFeed : public ContentFeed {
public:
    CountingFeed() : ContentFeed(ContentSourceFlickr, L"http://example.test/album") {}

    // Only counts and leaves the request in the queue, where the tests look at it.
    void processItemRequests(const PendingItemRequest&) override { ++processCalls; }

    ItemPtr item(const std::wstring& id)
    {
        auto item = boost::make_shared<ContentItem>(weak_from_this());
        // An empty id stores nothing, which gives the tests an item that has no id at all.
        if (!id.empty())
            item->setString(L"id", id);
        return item;
    }
    void setWindowFirst(int first)
    {
        // The end follows from the number of items at this moment, so call it after adding them:
        // -3 with three items gives an end of 0.
        windowFirst_ = first;
        windowEnd_ = first + static_cast<int>(items_.size());
    }

    int processCalls = 0;
};

std::vector<std::wstring> ids(const ContentFeed& feed)
{
    std::vector<std::wstring> out;
    for (const auto& item : feed.items())
        out.push_back(item->getString(L"id"));
    return out;
}

TEST(ContentFeed, ANewFeedHasAnEmptyWindowAtZeroAndUnknownBounds)
{
    auto feed = boost::make_shared<CountingFeed>();
    EXPECT_EQ(ContentSourceFlickr, feed->source());
    EXPECT_EQ(6, feed->source());
    EXPECT_EQ(L"http://example.test/album", feed->url());
    EXPECT_EQ(0, feed->windowFirst());
    EXPECT_EQ(0, feed->windowEnd());
    // The extreme ints stand for bounds that are not known yet.
    EXPECT_EQ(INT_MIN, feed->knownFirst());
    EXPECT_EQ(INT_MAX, feed->knownEnd());
    EXPECT_EQ(0, feed->wantedFirst());
    EXPECT_EQ(0, feed->wantedEnd());
    EXPECT_TRUE(feed->items().empty());
    EXPECT_TRUE(feed->alternateLink().empty());
    EXPECT_TRUE(feed->backgroundAudioUrl().empty());
    EXPECT_FALSE(feed->icon().bitmap);
}

TEST(ContentFeed, BatchesKeepTheirOrderAtEitherEndAndAreStamped)
{
    auto feed = boost::make_shared<CountingFeed>();
    feed->addItem(feed->item(L"x"), L"page0", true);
    // The last argument picks the end: true appends, false puts the batch in front. A batch in
    // front keeps its own order, so a, b, c come before x and are not reversed.
    feed->addItems({feed->item(L"a"), feed->item(L"b"), feed->item(L"c")}, L"page-1", false);
    EXPECT_EQ(std::vector<std::wstring>({L"a", L"b", L"c", L"x"}), ids(*feed));
    feed->addItems({feed->item(L"d"), feed->item(L"e")}, L"page1", true);
    EXPECT_EQ(std::vector<std::wstring>({L"a", L"b", L"c", L"x", L"d", L"e"}), ids(*feed));
    EXPECT_EQ(L"page-1", feed->items()[0]->getString(L"feedUri"));
    EXPECT_EQ(L"page0", feed->items()[3]->getString(L"feedUri"));
    EXPECT_EQ(L"page1", feed->items()[5]->getString(L"feedUri"));
    // The window is the caller's business.
    EXPECT_EQ(0, feed->windowEnd());
    // An empty pointer is skipped and takes no place in the list.
    feed->addItem(ContentFeed::ItemPtr(), L"page", true);
    EXPECT_EQ(6u, feed->items().size());
}

TEST(ContentFeed, TheLastItemWithAnIdWinsTheIndex)
{
    auto feed = boost::make_shared<CountingFeed>();
    const auto first = feed->item(L"same");
    const auto second = feed->item(L"same");
    feed->addItem(first, L"p", true);
    feed->addItem(second, L"p", true);
    feed->addItem(feed->item(L""), L"p", true);
    EXPECT_EQ(second, feed->itemById(L"same"));
    // An item without an id cannot be found under the empty id.
    EXPECT_FALSE(feed->itemById(L""));
    EXPECT_FALSE(feed->itemById(L"other"));
}

TEST(ContentFeed, NeighboursAndIndicesFollowTheWindow)
{
    auto feed = boost::make_shared<CountingFeed>();
    const auto a = feed->item(L"a"), b = feed->item(L"b"), c = feed->item(L"c");
    feed->addItems({a, b, c}, L"p", true);
    feed->setWindowFirst(-3);
    const auto stranger = feed->item(L"s");

    // Starts at a value that is no position here, so that the first lookup must be seen to write
    // it.
    int index = 99;
    EXPECT_TRUE(feed->indexOfItem(c, index));
    // c is at place 2 of the list and the window starts at -3, so its position is -3 + 2 = -1.
    EXPECT_EQ(-1, index);
    EXPECT_FALSE(feed->indexOfItem(stranger, index));
    // -1 is also c's real position, so callers must go by the result and not by the index.
    EXPECT_EQ(-1, index);

    EXPECT_EQ(a, feed->previousItem(b));
    EXPECT_EQ(c, feed->nextItem(b));
    // Neighbours stop at the ends of the list, and an item the feed does not hold has none.
    EXPECT_FALSE(feed->previousItem(a));
    EXPECT_FALSE(feed->nextItem(c));
    EXPECT_FALSE(feed->previousItem(stranger));
    EXPECT_FALSE(feed->nextItem(stranger));
    EXPECT_EQ(a, feed->firstItem());
    EXPECT_EQ(c, feed->lastItem());
}

TEST(ContentFeed, FirstAndLastItemOfAnEmptyFeedAreEmpty)
{
    auto feed = boost::make_shared<CountingFeed>();
    EXPECT_FALSE(feed->firstItem());
    EXPECT_FALSE(feed->lastItem());
}

TEST(ContentFeed, MarkAllLoadedCoversEveryItem)
{
    auto feed = boost::make_shared<CountingFeed>();
    feed->addItems({feed->item(L"a"), feed->item(L"b")}, L"p", true);
    // Both the window and the known bounds become 0 to 2, the range of the two items.
    feed->markAllLoaded();
    EXPECT_EQ(0, feed->windowFirst());
    EXPECT_EQ(2, feed->windowEnd());
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(2, feed->knownEnd());
    // Clearing keeps the index, the window and the bounds.
    const auto a = feed->items()[0];
    feed->clear();
    EXPECT_TRUE(feed->items().empty());
    // The index still finds an item that the list no longer holds, so a hit by id does not prove
    // that the item is listed.
    EXPECT_EQ(a, feed->itemById(L"a"));
    EXPECT_EQ(2, feed->windowEnd());
    EXPECT_EQ(2, feed->knownEnd());
    // Until an item with the same id comes.
    const auto again = feed->item(L"a");
    feed->addItem(again, L"p", true);
    EXPECT_EQ(again, feed->itemById(L"a"));
}

TEST(ContentFeed, StartItemRequestQueuesOnlyMissingKeys)
{
    auto feed = boost::make_shared<CountingFeed>();
    const auto item = feed->item(L"a");
    ContentItemRequest request(item);

    // The id already has a value, so the call returns false: nothing is queued and the feed is not
    // called.
    EXPECT_FALSE(feed->startItemRequest(&request, L"id"));
    EXPECT_TRUE(feed->pendingRequests().empty());
    EXPECT_EQ(0, feed->processCalls);

    // A missing key is marked Loading, queued and passed on with a single call.
    EXPECT_TRUE(feed->startItemRequest(&request, L"hiResContentUrls"));
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
    ASSERT_EQ(1u, feed->pendingRequests().size());
    EXPECT_EQ(PendingItemRequest(&request, item, L"hiResContentUrls"), feed->pendingRequests()[0]);
    EXPECT_EQ(1, feed->processCalls);

    // Takes the entry out of the queue and, as the key is still Loading, sets it back to Unknown.
    EXPECT_TRUE(feed->cancelItemRequest(&request, L"hiResContentUrls"));
    EXPECT_EQ(ContentItem::Unknown, item->propertyState(L"hiResContentUrls"));
    // Already withdrawn: nothing left to find, no state changes.
    item->setPropertyState(L"hiResContentUrls", ContentItem::Loading);
    // The state is set by hand to show that a withdrawal which finds no entry leaves it alone.
    EXPECT_FALSE(feed->cancelItemRequest(&request, L"hiResContentUrls"));
    EXPECT_EQ(ContentItem::Loading, item->propertyState(L"hiResContentUrls"));
}

TEST(ContentFeed, WithdrawingAKeySetMeanwhileKeepsItPresent)
{
    auto feed = boost::make_shared<CountingFeed>();
    const auto item = feed->item(L"a");
    ContentItemRequest request(item);
    feed->startItemRequest(&request, L"title");
    // Storing the value makes the key Present but leaves the request queued. The withdrawal
    // therefore still finds an entry and returns true, but it resets only a key that is still
    // Loading.
    item->setString(L"title", L"Set by a reader");
    EXPECT_TRUE(feed->cancelItemRequest(&request, L"title"));
    EXPECT_EQ(ContentItem::Present, item->propertyState(L"title"));
}

} // namespace
