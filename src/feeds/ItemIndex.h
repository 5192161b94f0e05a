#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace tesvara {

class ContentFeed;
class ContentItem;
class DomNode;

// A page's index from (feed key, item key, value) to the feed and item that
// a page element stands for. Feed keys are the id of the link that announced
// the feed (or the feed's alternate link) and the wildcard "*"; item keys are
// "linkUrl", "contentUrl", "thumbnailUrl" and "uid". The first entry for a
// key wins. Program's thread only.
class ItemIndex {
public:
    typedef boost::shared_ptr<ContentFeed> FeedPtr;
    typedef boost::shared_ptr<ContentItem> ItemPtr;
    // One index lookup, as a page context answers it (which may do more than
    // consult the index).
    typedef boost::function<bool(const std::wstring& feedKey, const std::wstring& itemKey,
                                 const std::wstring& value, FeedPtr& feed, ItemPtr& item)>
        Lookup;

    // Ignored when the key is present.
    void indexItem(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
                   const FeedPtr& feed, const ItemPtr& item);
    // Every item the feed holds now, in order, under the feed key and "*":
    // its web link, each full-size URL, each thumbnail URL, then its id.
    void indexFeed(const std::wstring& feedKey, const FeedPtr& feed);
    // False, with the outputs untouched, when the key is absent.
    bool find(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
              FeedPtr& feed, ItemPtr& item) const;
    size_t size() const { return entries_.size(); }

    // The line of an in-page markup span, "#name value" with optional white
    // space around it; false when the text has another form or is longer
    // than 4096 characters.
    static bool readMarkupLine(const std::wstring& text, std::wstring& name, std::wstring& value);

    // The feed and item a hovered element stands for. The anchor is the
    // element when it is an "a", else its parent. With `readMarkup`, the
    // first markup span among the anchor's children that reads decides
    // (lookup (name, "uid", value)). Then the anchor's resolved, decoded href
    // (("*", "linkUrl", href)); on a miss the element's resolved, decoded src,
    // as a thumbnail and then as a full-size URL.
    static bool findItemForElement(const boost::shared_ptr<DomNode>& element, const std::wstring& pageUrl,
                                   bool readMarkup, const Lookup& lookup, FeedPtr& feed, ItemPtr& item);

private:
    typedef std::tuple<std::wstring, std::wstring, std::wstring> Key;
    std::map<Key, std::pair<FeedPtr, ItemPtr>> entries_;
};

} // namespace tesvara
