// test-labels: viewer-core
#include "feeds/ContentFeedStack.h"

#include "feeds/ContentFeed.h"
#include "feeds/HalvoranQuickContentFeed.h"
#include "feeds/RssContentFeed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Checks how a history of feed states moves, drops entries and records searches, and how a state
// is turned back into a feed. The helpers make states whose URLs end in a number, so that a
// history can be compared as a list of ints. A successful back, forward or current sets the
// navigating flag, and pushes and updates do nothing until the caller clears it. The bad flag
// makes the next back or push remove the last entry first.
std::wstring url(int n)
{
    return L"http://feeds.example.test/" + std::to_wstring(n);
}

ContentFeedState state(int n)
{
    return ContentFeedState(ContentSourceRss, url(n), L"", L"", -1);
}

ContentFeedState blank()
{
    return ContentFeedState(ContentSourceBlank, L"", L"", L"", -1);
}

// The URLs of the entries, each reduced to its number.
std::vector<int> numbers(const ContentFeedStack& stack)
{
    std::vector<int> result;
    // url(0) ends in one digit, so its length less one is the length of the common prefix: from
    // ".../12" the text "12" is left. An entry with another URL would make stoi throw or give a
    // wrong number.
    for (const ContentFeedState& entry : stack.entries())
        result.push_back(std::stoi(entry.feed.substr(url(0).size() - 1)));
    return result;
}

ContentFeedStack stackOf(int count)
{
    ContentFeedStack stack;
    // The last state pushed becomes the current one, so the stack starts at its end.
    for (int n = 1; n <= count; ++n)
        stack.push(state(n));
    return stack;
}

// Goes back and clears the flag, as the viewer does once it has shown the entry.
std::wstring goBack(ContentFeedStack& stack)
{
    ContentFeedState out = blank();
    // An empty result can only mean that no step was made, since states without a URL never enter
    // the stack.
    if (!stack.back(out))
        return L"";
    EXPECT_TRUE(stack.navigating);
    stack.navigating = false;
    return out.feed;
}

TEST(ContentFeedStack, KeepsTheLastHundredEntries)
{
    // One push over the bound of 100: entry 1 falls off and entry 2 becomes the first.
    ContentFeedStack stack = stackOf(101);
    ASSERT_EQ(stack.entries().size(), 100u);
    EXPECT_EQ(stack.entries().front().feed, url(2));
    EXPECT_TRUE(stack.isAtLast());
    // Goes from index 99 down to 0: the first step gives url(100), the 99th gives url(2).
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(goBack(stack), url(100 - i));
    EXPECT_EQ(stack.currentIndex(), 0u);
    EXPECT_TRUE(stack.isAtFirst());
    EXPECT_FALSE(stack.isAtLast());
    EXPECT_EQ(goBack(stack), L"") << "nothing before the first";
}

TEST(ContentFeedStack, APushAfterGoingBackDropsTheLaterEntries)
{
    ContentFeedStack stack = stackOf(5);
    EXPECT_EQ(goBack(stack), url(4));
    EXPECT_EQ(goBack(stack), url(3));
    // The current entry is 3, at index 2, so 4 and 5 go and 9 lands at index 3.
    stack.push(state(9));
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(stack.currentIndex(), 3u);
    EXPECT_TRUE(stack.isAtLast());
}

TEST(ContentFeedStack, WhileNavigatingPushesAndUpdatesAreIgnored)
{
    ContentFeedStack stack = stackOf(3);
    ContentFeedState out = blank();
    ASSERT_TRUE(stack.back(out));
    EXPECT_EQ(out.feed, url(2));
    stack.push(state(7));
    stack.updateCurrent(L"http://elsewhere.test/", L"item");
    // out holds the current entry's own state, so the feeds match and only the flag keeps the
    // search from being recorded.
    stack.setCurrentSearch(out, L"terms", 2);
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stack.entries()[1].itemId, L"");
    EXPECT_EQ(stack.entries()[1].searchText, L"");

    stack.navigating = false;
    // The same call as before now takes effect, and it replaces the entry's URL as well as its
    // item id.
    stack.updateCurrent(url(2) + L"?page=3", L"item");
    EXPECT_EQ(stack.entries()[1].feed, url(2) + L"?page=3");
    EXPECT_EQ(stack.entries()[1].itemId, L"item");
}

TEST(ContentFeedStack, ForwardAndCurrentSetTheNavigatingFlag)
{
    ContentFeedStack stack;
    ContentFeedState out = blank();
    EXPECT_FALSE(stack.current(out));
    EXPECT_FALSE(stack.forward(out));
    EXPECT_TRUE(stack.isAtFirst());
    EXPECT_TRUE(stack.isAtLast());
    EXPECT_FALSE(stack.navigating);

    // The current entry is the last one, so forward fails, and a failed step must leave the flag
    // unset.
    stack = stackOf(2);
    EXPECT_FALSE(stack.forward(out));
    EXPECT_FALSE(stack.navigating);
    // current does not move, yet it sets the flag just as a step does.
    ASSERT_TRUE(stack.current(out));
    EXPECT_EQ(out.feed, url(2));
    EXPECT_TRUE(stack.navigating);
    stack.navigating = false;
    goBack(stack);
    ASSERT_TRUE(stack.forward(out));
    EXPECT_EQ(out.feed, url(2));
    EXPECT_TRUE(stack.navigating);
}

TEST(ContentFeedStack, StatesWithoutAUrlAreNotPushed)
{
    ContentFeedStack stack = stackOf(1);
    stack.push(blank());
    EXPECT_EQ(numbers(stack), (std::vector<int>{1}));
}

TEST(ContentFeedStack, ABadLastEntryGoesAtTheNextBack)
{
    ContentFeedStack stack = stackOf(3);
    stack.bad = true;
    EXPECT_EQ(goBack(stack), url(2)) << "the bad entry goes; no further step back";
    EXPECT_FALSE(stack.bad);
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2}));
    EXPECT_TRUE(stack.isAtLast());

    // From the first entry nothing happens and the flag waits.
    goBack(stack);
    stack.bad = true;
    // The marked entry 2 is still last, but a back from the first entry returns before the
    // removal.
    EXPECT_EQ(goBack(stack), L"");
    EXPECT_TRUE(stack.bad);
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2}));
}

TEST(ContentFeedStack, ABadEntryGoesAtTheNextPush)
{
    ContentFeedStack stack = stackOf(3);
    stack.bad = true;
    // Entry 3 is removed before 4 is added, so 4 follows 2.
    stack.push(state(4));
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2, 4}));
    EXPECT_FALSE(stack.bad);
}

TEST(ContentFeedStack, TheBadFlagRemovesTheLastEntryEvenAfterGoingBack)
{
    // Back: the last entry goes and the current entry becomes the new last.
    ContentFeedStack stack = stackOf(5);
    goBack(stack);
    goBack(stack);
    stack.bad = true;
    // The current entry was 3. Removing 5 makes 4 the current one, so this back in fact lands one
    // entry later than before.
    EXPECT_EQ(goBack(stack), url(4));
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2, 3, 4}));

    // Push: the last entry goes and the rest stay before the new one.
    stack = stackOf(5);
    goBack(stack);
    goBack(stack);
    stack.bad = true;
    // Without the flag, 4 would go as a later entry and leave 1, 2, 3, 9. Here the removal of 5
    // first makes 4 the current entry, so 4 stays.
    stack.push(state(9));
    EXPECT_EQ(numbers(stack), (std::vector<int>{1, 2, 3, 4, 9}));
    EXPECT_TRUE(stack.isAtLast());
}

TEST(ContentFeedStack, ABadFlagOnAnEmptyStackIsCleared)
{
    ContentFeedStack stack;
    stack.bad = true;
    // The result tells whether an entry was removed; the flag is cleared either way.
    EXPECT_FALSE(stack.processBadFeed());
    EXPECT_FALSE(stack.bad);
    stack = stackOf(1);
    stack.bad = true;
    EXPECT_TRUE(stack.processBadFeed());
    EXPECT_TRUE(stack.entries().empty());
    // The index is 0 for an empty stack as well as for the first entry, so it cannot tell the two
    // apart; the result of current can.
    EXPECT_EQ(stack.currentIndex(), 0u);
    ContentFeedState out = blank();
    EXPECT_FALSE(stack.current(out));
    stack.push(state(2));
    EXPECT_EQ(numbers(stack), (std::vector<int>{2}));
}

TEST(ContentFeedStack, SearchIsRecordedOnlyForTheSameFeed)
{
    ContentFeedStack stack = stackOf(2);
    // The source and the exact URL decide whether a search is recorded. The first row differs in
    // item id, search text and provider and still matches; a trailing slash is enough to miss.
    const struct {
        ContentFeedState shown;
        bool recorded;
    } cases[] = {
        {ContentFeedState(ContentSourceRss, url(2), L"x", L"y", 4), true},
        {ContentFeedState(ContentSourceHalvoranQuick, url(2), L"", L"", -1), false},
        {ContentFeedState(ContentSourceRss, url(2) + L"/", L"", L"", -1), false},
    };
    for (const auto& c : cases) {
        // Puts the entry back to no search, so that a row does not see what the one before
        // recorded.
        stack.setCurrentSearch(state(2), L"", -1);
        stack.setCurrentSearch(c.shown, L"cats", 3);
        EXPECT_EQ(stack.entries()[1].searchText, c.recorded ? L"cats" : L"");
        EXPECT_EQ(stack.entries()[1].searchProviderIndex, c.recorded ? 3 : -1);
    }
}

TEST(ContentFeedState, CreateFeedRebuildsTheKindsThatCanBeRebuilt)
{
    const std::wstring feedUrl = L"http://feeds.example.test/a.xml";
    for (int source : {ContentSourceRss, ContentSourceHalvoranQuick}) {
        const ContentFeed::Ptr feed = ContentFeedState(source, feedUrl, L"id", L"", -1).createFeed();
        ASSERT_TRUE(feed) << source;
        EXPECT_EQ(feed->source(), source);
        EXPECT_EQ(feed->url(), feedUrl);
        EXPECT_TRUE(feed->items().empty()) << "nothing is loaded before a range is asked for";
        // The two states differ in item id, search text and provider index, none of which differs
        // looks at.
        EXPECT_FALSE(ContentFeedState(*feed).differs(ContentFeedState(source, feedUrl, L"", L"s", 1)));
    }
    // Plain numbers instead of the constants, so that a change to the constants' values would
    // show. The cast gives null for a feed of another class.
    EXPECT_TRUE(dynamic_cast<RssContentFeed*>(ContentFeedState(11, feedUrl, L"", L"", -1).createFeed().get()));
    EXPECT_TRUE(dynamic_cast<HalvoranQuickContentFeed*>(
        ContentFeedState(32, feedUrl, L"", L"", -1).createFeed().get()));

    // For these sources createFeed gives an empty pointer, which callers must expect.
    for (int source : {0, -1, 12, 16, 19, 22, 28, 29, 31, 33})
        EXPECT_FALSE(ContentFeedState(source, feedUrl, L"", L"", -1).createFeed()) << source;

    // Attachments: the feed of the thread the text names, here none (0).
    const ContentFeed::Ptr attachments = ContentFeedState(30, L"", L"", L"", -1).createFeed();
    ASSERT_TRUE(attachments);
    EXPECT_EQ(attachments->source(), ContentSourceAttachment);
    EXPECT_EQ(attachments->url(), L"");
    EXPECT_TRUE(attachments->items().empty());
}

} // namespace
