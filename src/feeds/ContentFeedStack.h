#pragma once

#include "feeds/ContentFeedState.h"

#include <cstddef>
#include <deque>
#include <string>

namespace tesvara {

// The viewer's back-and-forward history of feeds, oldest first, at most
// `maxEntries` long. Program's thread only.
//
// The viewer sets `navigating` through the calls that reopen an entry (so
// that the pushes and updates its reopening causes are ignored) and clears
// it itself; it sets `bad` when the shown feed finished empty, and the next
// `push` or `back` removes the last entry.
class ContentFeedStack {
public:
    static const size_t maxEntries = 100;

    // Ignored while navigating and for a state without a URL. Drops the
    // entries after the current one; the state becomes the current entry.
    void push(const ContentFeedState& state);
    // Each copies the entry it moves to (or the current one) to `out` and
    // sets `navigating`; false when there is nowhere to go.
    bool back(ContentFeedState& out);
    bool forward(ContentFeedState& out);
    bool current(ContentFeedState& out);

    // True also when empty.
    bool isAtFirst() const;
    bool isAtLast() const;

    // Unless navigating or empty: the current entry's URL and item.
    void updateCurrent(const std::wstring& feedUrl, const std::wstring& itemId);
    // Unless navigating, empty, or the current entry differs from `state`.
    void setCurrentSearch(const ContentFeedState& state, const std::wstring& searchText,
                          int providerIndex);

    // With `bad` set: clears it and removes the last entry, which the current
    // position then follows to the new last one. True when an entry went.
    bool processBadFeed();

    const std::deque<ContentFeedState>& entries() const { return entries_; }
    // entries().size() when empty.
    size_t currentIndex() const { return current_; }

    bool navigating = false;
    bool bad = false;

private:
    std::deque<ContentFeedState> entries_;
    size_t current_ = 0;
};

} // namespace tesvara
