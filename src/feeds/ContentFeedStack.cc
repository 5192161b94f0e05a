/*
 * Keeps the visited feeds in a deque, with current_ as the position in it. push() cuts off what
 * lies ahead and appends; back(), forward() and current() copy an entry out and set navigating,
 * which makes push() and the update calls do nothing until the caller clears it. push() and back()
 * also let processBadFeed() take out the last entry.
 */
#include "feeds/ContentFeedStack.h"

#include <cstdio>

namespace tesvara {

void ContentFeedStack::push(const ContentFeedState& state)
{
    if (navigating || state.feed.empty())
        return;
    processBadFeed();
    if (current_ + 1 < entries_.size())
        entries_.erase(entries_.begin() + current_ + 1, entries_.end());
    // At 100 entries the oldest goes first, so the append brings the count back to 100 and
    // current_ to 99.
    if (entries_.size() >= maxEntries)
        entries_.pop_front();
    entries_.push_back(state);
    current_ = entries_.size() - 1;
}

bool ContentFeedStack::back(ContentFeedState& out)
{
    if (entries_.empty() || current_ == 0)
        return false;
    // Removing the bad entry is already the step back: with A, B and B bad, current_ goes from 1
    // to 0, and a further decrement would wrap it.
    if (!processBadFeed())
        --current_;
    out = entries_[current_];
    navigating = true;
    return true;
}

bool ContentFeedStack::forward(ContentFeedState& out)
{
    if (isAtLast())
        return false;
    ++current_;
    out = entries_[current_];
    navigating = true;
    return true;
}

bool ContentFeedStack::current(ContentFeedState& out)
{
    if (current_ >= entries_.size())
        return false;
    out = entries_[current_];
    navigating = true;
    return true;
}

bool ContentFeedStack::isAtFirst() const
{
    return entries_.empty() || current_ == 0;
}

bool ContentFeedStack::isAtLast() const
{
    return entries_.empty() || current_ + 1 >= entries_.size();
}

void ContentFeedStack::updateCurrent(const std::wstring& feedUrl, const std::wstring& itemId)
{
    if (navigating || current_ >= entries_.size())
        return;
    entries_[current_].feed = feedUrl;
    entries_[current_].itemId = itemId;
}

void ContentFeedStack::setCurrentSearch(const ContentFeedState& state, const std::wstring& searchText,
                                        int providerIndex)
{
    if (navigating || current_ >= entries_.size() || entries_[current_].differs(state))
        return;
    entries_[current_].searchText = searchText;
    entries_[current_].searchProviderIndex = providerIndex;
}

bool ContentFeedStack::processBadFeed()
{
    if (!bad)
        return false;
    std::fputs("ContentFeedStack::processBadFeed\n", stdout);
    std::fflush(stdout);
    bad = false;
    if (entries_.empty())
        return false;
    entries_.pop_back();
    // On an empty deque size() - 1 would wrap to a huge index, hence the 0.
    current_ = entries_.empty() ? 0 : entries_.size() - 1;
    return true;
}

} // namespace tesvara
