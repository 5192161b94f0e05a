/*
 * Finds the quick-view documents that a page's "link" elements announce and makes a feed of the
 * page's images for each. pageChanged prepares the page's context and passes new feeds to
 * watchFeed of the base class, which loads and later indexes them. feedForPage afterwards offers
 * the first linked feed that holds items.
 */
#include "feeds/HalvoranQuickPageHandler.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/HalvoranQuickContentFeed.h"
#include "feeds/LocalFileRule.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"

#include <set>

namespace tesvara {

HalvoranQuickPageHandler::HalvoranQuickPageHandler()
{
    siteLabels_.push_back(L"halvoranquick");
}

HalvoranQuickPageHandler::~HalvoranQuickPageHandler() {}

bool HalvoranQuickPageHandler::announcesQuickView(const std::wstring& type)
{
    // A substring test, so a type with parameters, such as "application/x-halvoran-quick;
    // charset=utf-8", is accepted too.
    return containsIgnoreCase(type, L"application/x-halvoran-quick");
}

HalvoranQuickPageHandler::HalvoranQuickContext* HalvoranQuickPageHandler::context(WebPage& page) const
{
    return dynamic_cast<HalvoranQuickContext*>(contextFor(page));
}

void HalvoranQuickPageHandler::pageChanged(WebPage& page)
{
    const std::vector<boost::shared_ptr<DomNode>> links = pageElements(page, L"link");
    if (links.empty())
        return;
    // The page's images as they are now; images added later are not read.
    const std::vector<boost::shared_ptr<DomNode>> images = pageElements(page, L"img");
    // The context has to exist before a feed's update arrives, since onFeedUpdated skips the
    // indexing without one. A context already there is kept, and with it the entries of feeds
    // indexed earlier.
    if (!context(page))
        page.setContext(this, new HalvoranQuickContext);

    // The set stops two links to one URL within this call; page.findFeed stops a URL whose feed
    // was added by an earlier call.
    std::set<std::wstring> handled;
    for (const boost::shared_ptr<DomNode>& link : links) {
        if (!announcesQuickView(link->getAttribute(L"type")))
            continue;
        const std::wstring url = resolveUrl(page.url(), link->getAttribute(L"href"));
        // A web page names no local document.
        if (!documentMayName(page.url(), url) || !handled.insert(url).second || page.findFeed(url))
            continue;
        watchFeed(page, boost::shared_ptr<ContentFeed>(new HalvoranQuickContentFeed(url, images, page.url())),
                  link->getAttribute(L"id"));
    }
}

bool HalvoranQuickPageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    // Links are tried in document order, and a feed still loading or empty is passed over; the
    // output stays untouched when none fits.
    for (const boost::shared_ptr<DomNode>& link : pageElements(page, L"link")) {
        if (const boost::shared_ptr<ContentFeed> loaded = loadedFeedOfLink(page, link)) {
            feed = loaded;
            return true;
        }
    }
    return false;
}

} // namespace tesvara
