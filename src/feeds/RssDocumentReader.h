#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;
class ContentItem;
class DomDocument;
class DomNode;

// Reads one syndication document, RSS 2.0 (root "rss" with a "channel") or
// Atom 1.0 / 0.3 (root "feed"), each possibly with Media RSS elements, into
// items and the channel's page links, alternate link and icon.
//
// It only reads the document and builds new items bound to the given feed, so
// it runs on a loader's parse thread; what it finds about the channel is
// handed to the feed on the program's thread.
//
// URLs are resolved against the page URL; image and media URLs are then
// percent-decoded, web links, feed links and icon URLs are not. A document
// that is not itself a local file names no local file: its "file:" URLs
// (thumbnails, enclosures, contents, icons, feed links) are dropped, while an
// item's own web link is kept as written.
class RssDocumentReader {
public:
    typedef boost::shared_ptr<ContentItem> ItemPtr;
    // Full-size URLs by their distance from a 1600 x 1200 picture; equal
    // keys keep document order.
    typedef std::multimap<int, std::wstring> SizeList;

    // Namespaces the reader tells apart.
    static const wchar_t* const mediaRssNamespace;
    static const wchar_t* const atomNamespace;
    static const wchar_t* const atom03NamespacePrefix;
    // The category scheme that marks advertisements ("ad").
    static const wchar_t* const categorySchemeUri;
    // The namespace of "onClickFeedUrl".
    static const wchar_t* const testNamespaceUri;

    RssDocumentReader(const boost::weak_ptr<ContentFeed>& feed, const std::wstring& pageUrl);

    // True when the document is a feed. Appends the valid items in document
    // order and sets the links below; a later link of a relation replaces an
    // earlier one.
    bool read(const boost::shared_ptr<DomDocument>& document);

    // One "item" or "entry"; empty when it lacks a thumbnail, or both a
    // full-size URL and a detail page.
    ItemPtr readItem(const boost::shared_ptr<DomNode>& node) const;
    // A Media RSS "content": its URL becomes the detail page (YouTube) or a
    // full-size URL, and enters the size list.
    void readMediaContent(const ItemPtr& item, const boost::shared_ptr<DomNode>& node,
                          SizeList& sizes) const;
    // "hiResContentUrls" becomes the size list's URLs in key order.
    static void setHiResFromSizes(const ItemPtr& item, const SizeList& sizes);
    // |1600 - width| + |1200 - height|, or INT_MAX when either text is not a
    // non-negative decimal number or the distance does not fit an int.
    static int sizeKey(const std::wstring& width, const std::wstring& height);

    static bool isMediaRssNamespace(const std::wstring& uri);
    static bool isAtomNamespace(const std::wstring& uri);

    std::vector<ItemPtr> items;
    std::wstring previousUrl;
    std::wstring nextUrl;
    // Empty when the document names none.
    std::wstring alternateLink;
    // The first icon the channel names ("logo" url attribute or "icon" text),
    // resolved; empty when none.
    std::wstring iconUrl;
    // When read answers false: why the document is no feed, in words.
    std::wstring unreadable;

private:
    // The value resolved against the page URL; empty when the result is a
    // local file this document may not name.
    std::wstring resolveLink(const std::wstring& value) const;
    // resolveLink, then percent-decoded; empty for an empty value, which
    // names no media (it would resolve to the page itself).
    std::wstring resolveMedia(const std::wstring& value) const;
    bool allowed(const std::wstring& url) const;
    // The node's namespace URI comes with it.
    void readChannelLink(const boost::shared_ptr<DomNode>& node, const std::wstring& ns);

    boost::weak_ptr<ContentFeed> feed_;
    std::wstring pageUrl_;
    // Room for the names and namespaces of the nodes being read (a child of
    // the channel or an item, and a member of a media group), reused from
    // node to node.
    mutable std::wstring childTag_;
    mutable std::wstring childNamespace_;
    mutable std::wstring memberTag_;
    mutable std::wstring memberNamespace_;
};

} // namespace tesvara
