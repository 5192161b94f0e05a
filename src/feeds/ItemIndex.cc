/*
 * Maps the URLs and ids of feed items to the feed and item they belong to, and finds the item for
 * a hovered page element. indexFeed writes the entries under exact strings; findItemForElement
 * derives candidate strings from the element and tries them in turn. It reaches the entries
 * through a callback rather than directly, so a page context can answer a lookup in its own way.
 */
#include "feeds/ItemIndex.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"

namespace tesvara {

namespace {

const wchar_t* const wildcard = L"*";

// Markup lines are a name and an item id. The expression backtracks over a
// run of white space inside a long text in quadratic time, and hovering runs
// it on the program's thread, so longer texts are passed over unread.
const size_t maxMarkupLength = 4096;

bool isMarkupSpan(const boost::shared_ptr<DomNode>& node)
{
    return equalsIgnoreCase(node->tagName(), L"span") && containsIgnoreCase(node->getAttribute(L"class"), L"mbf-item");
}

} // namespace

void ItemIndex::indexItem(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
                          const FeedPtr& feed, const ItemPtr& item)
{
    // The entry shares ownership of the feed and the item, so both live at least as long as the
    // index holds them.
    entries_.insert(std::make_pair(Key(feedKey, itemKey, value), std::make_pair(feed, item)));
}

void ItemIndex::indexFeed(const std::wstring& feedKey, const FeedPtr& feed)
{
    if (!feed)
        return;
    // Each value is entered twice: the feed's own key serves lookups that name a feed, as markup
    // spans do, and "*" serves those that know only a URL. An item with a link, one full-size URL,
    // one thumbnail and an id thus makes up to eight entries, fewer when a key is already taken.
    for (const ItemPtr& item : feed->items()) {
        const std::wstring& link = item->getString(L"weblink");
        indexItem(feedKey, L"linkUrl", link, feed, item);
        indexItem(wildcard, L"linkUrl", link, feed, item);
        for (const std::wstring& url : item->getStringList(L"hiResContentUrls")) {
            indexItem(feedKey, L"contentUrl", url, feed, item);
            indexItem(wildcard, L"contentUrl", url, feed, item);
        }
        for (const std::wstring& url : item->getStringList(L"thumbnailUrls")) {
            indexItem(feedKey, L"thumbnailUrl", url, feed, item);
            indexItem(wildcard, L"thumbnailUrl", url, feed, item);
        }
        const std::wstring& id = item->getString(L"id");
        indexItem(feedKey, L"uid", id, feed, item);
        indexItem(wildcard, L"uid", id, feed, item);
    }
}

bool ItemIndex::find(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
                     FeedPtr& feed, ItemPtr& item) const
{
    const auto found = entries_.find(Key(feedKey, itemKey, value));
    if (found == entries_.end())
        return false;
    feed = found->second.first;
    item = found->second.second;
    return true;
}

bool ItemIndex::readMarkupLine(const std::wstring& text, std::wstring& name, std::wstring& value)
{
    // Static, so the expression is compiled once and not for each span. The name's character set
    // has no space, so the first space after it ends the name.
    static const Regex expression(L"\\s*#([\\-A-Za-z0-9_:.]+) (.+?)\\s*");
    if (text.size() > maxMarkupLength)
        return false;
    RegexMatch match;
    if (!expression.search(text, match))
        return false;
    return match.getGroup(1, name) && match.getGroup(2, value);
}

bool ItemIndex::findItemForElement(const boost::shared_ptr<DomNode>& element, const std::wstring& pageUrl,
                                   bool readMarkup, const Lookup& lookup, FeedPtr& feed, ItemPtr& item)
{
    if (!element)
        return false;
    // For an image directly inside a link this is the link. For an image in a "span" inside a link
    // it is the "span", and without an "href" there the search goes on to the image's own "src".
    const boost::shared_ptr<DomNode> anchor =
        equalsIgnoreCase(element->tagName(), L"a") ? element : element->parent();

    if (anchor && readMarkup) {
        for (const boost::shared_ptr<DomNode>& child : anchor->children()) {
            std::wstring name, value;
            // A span that reads is final: when its lookup misses, the result is false and neither
            // the link nor the image source is tried.
            if (isMarkupSpan(child) && readMarkupLine(child->text(), name, value))
                return lookup(name, L"uid", value, feed, item);
        }
    }
    if (anchor && anchor->hasAttribute(L"href")) {
        const std::wstring href = urlDecode(resolveUrl(pageUrl, anchor->getAttribute(L"href")));
        if (lookup(wildcard, L"linkUrl", href, feed, item))
            return true;
    }
    const std::wstring src = urlDecode(resolveUrl(pageUrl, element->getAttribute(L"src")));
    // Quick-view items carry the page's own image URL as their thumbnail, so this step can find
    // them even when the image stands outside any link.
    if (lookup(wildcard, L"thumbnailUrl", src, feed, item))
        return true;
    return lookup(wildcard, L"contentUrl", src, feed, item);
}

} // namespace tesvara
