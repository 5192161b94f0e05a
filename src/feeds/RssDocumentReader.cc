/*
 * Reads an RSS or Atom tree into ContentItems and channel data. read finds the channel element and
 * walks its children once, passing items to readItem and links to readChannelLink; readItem in
 * turn hands media contents to readMediaContent and orders a group's URLs by size. Elements are
 * told apart by local name, and by namespace where Media RSS, Atom or the test namespace matters.
 * URLs go through resolveLink or resolveMedia, where an empty result means that the value is not
 * to be used. The name buffers are shared members, so one reader must not read on two threads at
 * once.
 */
#include "feeds/RssDocumentReader.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentItem.h"
#include "feeds/ContentSource.h"
#include "feeds/LocalFileRule.h"

#include <climits>
#include <cstdlib>

namespace tesvara {

// Published without the trailing slash, so both spellings match.
const wchar_t* const RssDocumentReader::mediaRssNamespace = L"http://search.yahoo.com/mrss";
const wchar_t* const RssDocumentReader::atomNamespace = L"http://www.w3.org/2005/Atom";
const wchar_t* const RssDocumentReader::atom03NamespacePrefix = L"http://purl.org/atom/";
const wchar_t* const RssDocumentReader::categorySchemeUri = L"http://www.tesvara.com/schema";
const wchar_t* const RssDocumentReader::testNamespaceUri = L"http://www.halvoran.com/ns/internal-test";

namespace {

// The largest possible key, so in a SizeList contents without a usable size come after all that
// have a smaller distance.
const int noSize = INT_MAX;

// Attribute names, built once rather than on every look-up.
const std::wstring kUrlAttribute(L"url");
const std::wstring kTypeAttribute(L"type");
const std::wstring kWidthAttribute(L"width");
const std::wstring kHeightAttribute(L"height");
const std::wstring kSchemeAttribute(L"scheme");
const std::wstring kRelAttribute(L"rel");
const std::wstring kHrefAttribute(L"href");
const std::wstring kVideo(L"video");

// The name after its prefix, as a view into the name.
std::wstring_view localPart(const std::wstring& name)
{
    // "media:title" gives "title", "title" stays whole and "media:" gives an empty view, which
    // callers skip. The view points into the given string, so it is valid only until that string
    // is changed or read into again.
    const size_t colon = name.find(L':');
    return colon == std::wstring::npos ? std::wstring_view(name) : std::wstring_view(name).substr(colon + 1);
}

// An optional sign and at least one digit, nothing else. Large values stop
// growing once they are far beyond any distance that fits the key.
bool readSize(const std::wstring& text, long long& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Empty text and a lone sign both end here, before the loop could accept them as zero.
    if (i == text.size())
        return false;
    long long number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        // The limit is 2^40, about 1.1 trillion. A number below it takes one more digit and so
        // stays near 11 trillion at most, far inside a long long; further digits are still checked
        // but no longer counted.
        if (number < (1LL << 40))
            number = number * 10 + (text[i] - L'0');
    }
    // "-0" passes as zero, while "-5" is refused. The caller's value is written only on success.
    if (negative && number != 0)
        return false;
    value = number;
    return true;
}

// The element's "type" attribute in lower case; "image" when it is missing
// or empty.
std::wstring mimeTypeOf(DomNode& node)
{
    // Lower case lets the stored type be compared without regard to how the document spelled it.
    std::wstring type = node.getAttribute(kTypeAttribute);
    if (type.empty())
        return std::wstring(L"image");
    lowerCaseWideInPlace(type);
    return type;
}

} // namespace

RssDocumentReader::RssDocumentReader(const boost::weak_ptr<ContentFeed>& feed, const std::wstring& pageUrl)
    : feed_(feed), pageUrl_(pageUrl)
{
}

bool RssDocumentReader::isMediaRssNamespace(const std::wstring& uri)
{
    // Comparing only the start accepts the namespace with or without a trailing slash, in any
    // letter case.
    static const std::wstring prefix(mediaRssNamespace);
    return startsWithIgnoreCase(uri, prefix);
}

bool RssDocumentReader::isAtomNamespace(const std::wstring& uri)
{
    // Atom 1.0 must match exactly, whereas the 0.3 namespace needs only its beginning to match.
    return uri == atomNamespace || startsWith(uri, atom03NamespacePrefix);
}

int RssDocumentReader::sizeKey(const std::wstring& width, const std::wstring& height)
{
    long long w = 0, h = 0;
    if (!readSize(width, w) || !readSize(height, h))
        return noSize;
    // A 1024 x 768 picture gives 576 + 432 = 1008, a 1920 x 1080 one 320 + 120 = 440, and 1600 x
    // 1200 gives 0. Too large and too small count alike, so the lowest key is the closest size,
    // not the biggest picture.
    const long long key = std::llabs(1600 - w) + std::llabs(1200 - h);
    // The sum is made in long long because readSize can return values beyond an int; the
    // comparison has to come before the cast.
    return key > INT_MAX ? noSize : static_cast<int>(key);
}

bool RssDocumentReader::allowed(const std::wstring& url) const
{
    return documentMayName(pageUrl_, url);
}

std::wstring RssDocumentReader::resolveLink(const std::wstring& value) const
{
    // Returned by name, so the text is moved, never copied.
    std::wstring url = resolveUrl(pageUrl_, value);
    // The check needs the resolved URL, since a relative value shows its scheme only after it is
    // joined to the page URL.
    if (!allowed(url))
        return std::wstring();
    return url;
}

std::wstring RssDocumentReader::resolveMedia(const std::wstring& value) const
{
    if (value.empty())
        return std::wstring();
    const std::wstring resolved = resolveLink(value);
    if (resolved.empty())
        return std::wstring();
    // Decoding can change the text, and the decoded form is the one that gets stored, so the local
    // file rule is asked again about that form.
    std::wstring decoded = urlDecode(resolved);
    if (!allowed(decoded))
        return std::wstring();
    return decoded;
}

bool RssDocumentReader::read(const boost::shared_ptr<DomDocument>& document)
{
    // A null document and one without a root element end the same way, with a reason in
    // unreadable.
    const boost::shared_ptr<DomNode> root = document ? document->documentElement() : nullptr;
    if (!root) {
        unreadable = L"the document is empty";
        return false;
    }
    boost::shared_ptr<DomNode> channel;
    const std::wstring rootTag = root->tagName();
    if (rootTag == L"rss")
        channel = root->firstChildByTag(L"channel");
    else if (rootTag == L"feed")
        channel = root;
    if (!channel) {
        if (rootTag == L"rss")
            unreadable = L"its <rss> element holds no <channel>";
        else if (equalsIgnoreCase(rootTag, L"html"))
            unreadable = L"it is a web page";
        else
            unreadable = L"its root element is <" + rootTag + L">, not <rss> or <feed>";
        return false;
    }

    // The channel's own scratch strings: reading an item reuses the others.
    std::wstring tag, ns;
    // Only direct children of the channel are visited, in document order. For Atom the channel is
    // the root itself, for RSS the element below it.
    for (const boost::shared_ptr<DomNode>& child : channel->children()) {
        child->readName(tag, ns);
        const std::wstring_view name = localPart(tag);
        if (name.empty())
            continue;
        if (name == L"item" || name == L"entry") {
            // readItem answers with an empty pointer for an item that cannot be shown; such an
            // item is dropped without making the whole document fail.
            if (const ItemPtr item = readItem(child))
                items.push_back(item);
        } else if (name == L"link") {
            readChannelLink(child, ns);
        } else if (iconUrl.empty() && (name == L"logo" || name == L"icon")) {
            // An empty value leaves the search open for a later child.
            const std::wstring value = name == L"logo" ? child->getAttribute(kUrlAttribute) : child->text();
            if (!value.empty())
                iconUrl = resolveLink(value);
        }
    }
    // A channel without a single valid item still counts as a feed that was read.
    return true;
}

void RssDocumentReader::readChannelLink(const boost::shared_ptr<DomNode>& node, const std::wstring& ns)
{
    // The RSS channel's own link, outside the Atom namespaces, is not read.
    if (!isAtomNamespace(ns))
        return;
    const std::wstring rel = node->getAttribute(kRelAttribute);
    std::wstring* target = nullptr;
    if (rel == L"previous")
        target = &previousUrl;
    else if (rel == L"next")
        target = &nextUrl;
    else if (rel == L"alternate")
        target = &alternateLink;
    // "bgaudio" and every other relation: nothing is kept.
    if (!target)
        return;
    const std::wstring href = resolveLink(node->getAttribute(kHrefAttribute));
    // A link that resolveLink refuses leaves an earlier one of the same relation in place.
    if (!href.empty())
        *target = href;
}

RssDocumentReader::ItemPtr RssDocumentReader::readItem(const boost::shared_ptr<DomNode>& node) const
{
    const ItemPtr item(new ContentItem(feed_));
    int roleType = 1;

    // A reference, not a copy: each readName below refills childNamespace_, and ns then shows the
    // namespace of the current child.
    const std::wstring& ns = childNamespace_;
    for (const boost::shared_ptr<DomNode>& child : node->children()) {
        child->readName(childTag_, childNamespace_);
        const std::wstring_view name = localPart(childTag_);
        if (name.empty())
            continue;

        // This branch comes first so that a Media RSS "title" or "description" does not fall
        // through to the plain ones. The Media RSS text overwrites, while the plain text only
        // fills an empty value, so a non-empty Media RSS text wins in either order.
        if (isMediaRssNamespace(ns)) {
            if (name == L"title") {
                item->setString(L"title", child->text());
            } else if (name == L"description") {
                item->setString(L"description", child->text());
            } else if (name == L"thumbnail") {
                std::wstring url = resolveMedia(child->getAttribute(kUrlAttribute));
                if (!url.empty())
                    item->appendString(L"thumbnailUrls", std::move(url));
            } else if (name == L"content") {
                // Contents outside a group keep document order.
                SizeList ignored;
                // The URL is already appended to the item by the call; the size list is filled
                // too, but nothing sorts by it here.
                readMediaContent(item, child, ignored);
            } else if (name == L"group") {
                SizeList sizes;
                for (const boost::shared_ptr<DomNode>& member : child->children()) {
                    // Members are read into their own buffers, because name and ns still refer to
                    // the group's strings in childTag_ and childNamespace_.
                    member->readName(memberTag_, memberNamespace_);
                    if (!isMediaRssNamespace(memberNamespace_))
                        continue;
                    const std::wstring_view memberName = localPart(memberTag_);
                    if (memberName == L"content") {
                        readMediaContent(item, member, sizes);
                    } else if (memberName == L"thumbnail") {
                        std::wstring url = resolveMedia(member->getAttribute(kUrlAttribute));
                        if (!url.empty())
                            item->appendString(L"thumbnailUrls", std::move(url));
                    }
                }
                // Replaces the whole URL list, including what readMediaContent appended during the
                // loop, with the sorted one. Contents of 640 x 480 (key 960 + 720 = 1680) and 1600
                // x 1200 (key 0), met in that order, come out with the larger one first.
                setHiResFromSizes(item, sizes);
            } else if (name == L"category") {
                // Both the scheme and the text must match exactly; the role is kept in a local and
                // stored after the loop.
                if (child->getAttribute(kSchemeAttribute) == categorySchemeUri && child->text() == L"ad")
                    roleType = 2;
            }
        } else if (ns == testNamespaceUri && name == L"onClickFeedUrl") {
            // Resolved but not percent-decoded, because this is a feed address and not a media
            // URL.
            const std::wstring url = resolveLink(child->text());
            if (!url.empty())
                item->setString(L"onClickFeedUrl", url);
        } else if (name == L"enclosure") {
            std::wstring url = resolveMedia(child->getAttribute(kUrlAttribute));
            if (!url.empty()) {
                item->appendString(L"hiResContentUrls", std::move(url));
                // Each accepted enclosure or media content overwrites the type, so the last one
                // decides the content type below.
                item->setString(L"mimeType", mimeTypeOf(*child));
            }
        } else if (name == L"title") {
            // Tests for empty text rather than for a first title, so a title element without text
            // does not block a later one.
            if (item->getString(L"title").empty())
                item->setString(L"title", child->text());
        } else if (name == L"link") {
            // Kept as read, whatever its scheme: the item's identity defaults
            // to it, and the viewer opens only web addresses.
            item->setString(L"weblink", resolveUrl(pageUrl_, child->text()));
        } else if (name == L"guid" || name == L"id") {
            item->setString(L"id", child->text());
        } else if (name == L"description" || name == L"summary") {
            if (item->getString(L"description").empty())
                item->setString(L"description", child->text());
        }
    }

    item->setInt(L"roleType", roleType);
    // Has to follow the loop, when the type is final: "video/mp4" gives 2, "image/jpeg" gives 1,
    // and so does the "image" that stands for a missing type.
    item->setInt(L"contentType", containsIgnoreCase(item->getString(L"mimeType"), kVideo) ? 2 : 1);
    item->setInt(L"contentSource", ContentSourceRss);

    // A detail page in hiResMeta is enough, since the feed's second pass can still get a full-size
    // URL from it.
    const bool hasFullSize =
        !item->getStringList(L"hiResContentUrls").empty() || !item->getString(L"hiResMeta").empty();
    if (item->getStringList(L"thumbnailUrls").empty() || !hasFullSize)
        return ItemPtr();
    // Done after the loop because the link may come later in the document than the id. An item
    // with neither keeps an empty id.
    if (item->getString(L"id").empty())
        item->setString(L"id", item->getString(L"weblink"));
    return item;
}

void RssDocumentReader::readMediaContent(const ItemPtr& item, const boost::shared_ptr<DomNode>& node,
                                         SizeList& sizes) const
{
    // A missing, empty or refused URL leaves the item, its type and the size list untouched.
    std::wstring url = resolveMedia(node->getAttribute(kUrlAttribute));
    if (url.empty())
        return;
    // A site name is part of the URL: most URLs need not be parsed.
    if (url.find(L"youtube") != std::wstring::npos && Url(url).getSiteName() == L"youtube")
        item->setString(L"hiResMeta", url);
    else
        item->appendString(L"hiResContentUrls", url);
    // Uses the node, not the URL, and the URL itself is moved away only in the last statement,
    // after the item has received its copy.
    item->setString(L"mimeType", mimeTypeOf(*node));
    // Each attribute read once; an empty or missing one gives no size.
    const int key = sizeKey(node->getAttribute(kWidthAttribute), node->getAttribute(kHeightAttribute));
    // A multimap inserts an equal key after those already present.
    sizes.emplace(key, std::move(url));
}

void RssDocumentReader::setHiResFromSizes(const ItemPtr& item, const SizeList& sizes)
{
    std::vector<std::wstring> urls;
    urls.reserve(sizes.size());
    // A multimap is walked in ascending key order, so the smallest distance comes first and the
    // noSize entries last.
    for (const SizeList::value_type& entry : sizes)
        urls.push_back(entry.second);
    item->setStringList(L"hiResContentUrls", std::move(urls));
}

} // namespace tesvara
