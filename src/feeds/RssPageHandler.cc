/*
 * Finds the feeds a web page announces in its "link" elements and makes RssContentFeeds for them.
 * pageChanged sorts the links: ordinary ones are watched at once, while those of class "mbf-only"
 * are noted in the page's RssContext. findFeedAndItem and feedForPage later make feeds from these
 * notes when they are needed, so pageChanged has to run first for markup links to have any effect.
 */
#include "feeds/RssPageHandler.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/LocalFileRule.h"
#include "feeds/PageElement.h"
#include "feeds/RssContentFeed.h"
#include "feeds/WebPage.h"

#include <set>

namespace tesvara {

bool RssPageHandler::RssContext::findFeedAndItem(const std::wstring& feedKey, const std::wstring& itemKey,
                                                 const std::wstring& value, ItemIndex::FeedPtr& feed,
                                                 ItemIndex::ItemPtr& item)
{
    if (IndexContext::findFeedAndItem(feedKey, itemKey, value, feed, item))
        return true;
    const auto markup = feedUrlById.find(feedKey);
    if (markup == feedUrlById.end())
        return false;
    // Each call that gets this far makes a new feed; it is not entered in feedUrlById or the index
    // here. The start item is set before anything has loaded, so it stays pending inside the feed.
    const boost::shared_ptr<RssContentFeed> made(new RssContentFeed(markup->second));
    made->setStartItem(itemKey, value);
    feed = made;
    item.reset();
    return true;
}

RssPageHandler::RssPageHandler()
{
    siteLabels_.push_back(L"mediarss");
}

RssPageHandler::~RssPageHandler() {}

bool RssPageHandler::announcesFeed(const std::wstring& type)
{
    return containsIgnoreCase(type, L"application/rss+xml") || containsIgnoreCase(type, L"application/atom+xml") ||
           containsIgnoreCase(type, L"text/xml");
}

RssPageHandler::RssContext* RssPageHandler::context(WebPage& page) const
{
    // Null both when the page has no context and when its context is of another type.
    return dynamic_cast<RssContext*>(contextFor(page));
}

std::wstring RssPageHandler::feedKey(const std::wstring& linkId, const ContentFeed& feed) const
{
    return linkId.empty() ? feed.alternateLink() : linkId;
}

void RssPageHandler::pageChanged(WebPage& page)
{
    const std::vector<boost::shared_ptr<DomNode>> links = pageElements(page, L"link");
    if (links.empty())
        return;
    RssContext* context = this->context(page);
    if (!context) {
        context = new RssContext;
        page.setContext(this, context);
    }

    // Holds resolved URLs, so two links that spell one address differently, say relative and
    // absolute, are handled once, by the first of them.
    std::set<std::wstring> handled;
    for (const boost::shared_ptr<DomNode>& link : links) {
        if (!announcesFeed(link->getAttribute(L"type")))
            continue;
        const std::wstring url = resolveUrl(page.url(), link->getAttribute(L"href"));
        // A web page names no local feed.
        if (!documentMayName(page.url(), url) || !handled.insert(url).second)
            continue;

        const std::wstring id = link->getAttribute(L"id");
        if (containsIgnoreCase(link->getAttribute(L"class"), L"mbf-only")) {
            if (context->markupFeedUrl.empty()) {
                page.setSupported(true, false);
                context->markupFeedUrl = url;
            }
            // A markup link with an id is only recorded, and a repeated id takes the later URL.
            // Without an id it goes on and is watched like an ordinary link.
            if (!id.empty()) {
                context->feedUrlById[id] = url;
                continue;
            }
        }
        if (!page.findFeed(url))
            watchFeed(page, boost::shared_ptr<ContentFeed>(new RssContentFeed(url)), id);
    }
}

bool RssPageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    for (const boost::shared_ptr<DomNode>& link : pageElements(page, L"link")) {
        if (const boost::shared_ptr<ContentFeed> loaded = loadedFeedOfLink(page, link)) {
            feed = loaded;
            return true;
        }
        // Once a markup URL is known the loop ends at its first link, with that link's loaded feed
        // or else a new markup feed. Without one, the links are tried in order until one has a
        // loaded feed.
        const RssContext* context = this->context(page);
        if (context && !context->markupFeedUrl.empty()) {
            // The viewer loads it when it shows it.
            feed.reset(new RssContentFeed(context->markupFeedUrl));
            return true;
        }
    }
    return false;
}

} // namespace tesvara
