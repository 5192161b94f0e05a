#pragma once

// One second pass of a two-pass site feed on a fresh item of a fresh feed,
// with what it stored and announced:
//   const SecondPassRun run = runSecondPass<SomeFeed>(url, L"id", L"", text, L"hiResContentUrls");
//   EXPECT_EQ(1u, run.announced.size());

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "support/FakeDom.h"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace tesvara::test {

struct SecondPassRun {
    // The item's "hiResContentUrls" afterwards.
    std::vector<std::wstring> urls;
    // The keys of the feed's itemPropertyLoaded signals, in order.
    std::vector<std::wstring> announced;
};

struct AnnouncedKeys : public sigslot::has_slots<> {
    void onLoaded(const ContentFeed::Ptr&, const ContentFeed::ItemPtr&, const std::wstring& key)
    {
        keys.push_back(key);
    }
    std::vector<std::wstring> keys;
};

// The item has the id and, when not empty, the detail page `hiResMeta`.
template <class Feed>
SecondPassRun runSecondPass(const std::wstring& feedUrl, const std::wstring& id, const std::wstring& hiResMeta,
                            const std::wstring& pageText, const std::wstring& key)
{
    const auto feed = boost::make_shared<Feed>(feedUrl);
    AnnouncedKeys announced;
    feed->itemPropertyLoaded.connect(&announced, &AnnouncedKeys::onLoaded);
    const auto item = boost::make_shared<ContentItem>(feed->weak_from_this());
    item->setString(L"id", id);
    if (!hiResMeta.empty())
        item->setString(L"hiResMeta", hiResMeta);
    feed->secondPass(FakeDocument::make(), pageText, item, key);
    return SecondPassRun{item->getStringList(L"hiResContentUrls"), announced.keys};
}

} // namespace tesvara::test
