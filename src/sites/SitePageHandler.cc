/*
 * Carries the common path from a page to its feed: a label test on the URL, a lookup in the page's
 * feed list, and on a miss a new feed from the subclass's createSiteFeed. findOrCreateFeed does
 * not add the feed to the list; feedForPage and openFeed do so after it, which lets a later call
 * for the same URL find it again. For search engines, resultsPageOf works out the URL and the
 * ownPage flag that openFeed takes.
 */
#include "sites/SitePageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/SiteUrl.h"

namespace tesvara {

bool SitePageHandler::passesLabelTest(const Url& url) const
{
    return handlesDomain(url.getSiteName());
}

bool SitePageHandler::passesLabelTest(const std::wstring& url) const
{
    return passesLabelTest(Url(url));
}

void SitePageHandler::pageChanged(WebPage& page)
{
    if (passesLabelTest(page.url()))
        page.setSupported(true, false);
}

bool SitePageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    const std::wstring url = page.url();
    if (!passesLabelTest(url))
        return false;
    feed = findOrCreateFeed(page, url, true);
    page.addFeed(feed);
    return true;
}

boost::shared_ptr<ContentFeed> SitePageHandler::findOrCreateFeed(WebPage& page, const std::wstring& url,
                                                                 bool fillFromPage, const std::wstring& fillUrl) const
{
    boost::shared_ptr<ContentFeed> feed = page.findFeed(url);
    // A feed already on the page is returned as it is: the document is not read again, even with
    // fillFromPage set.
    if (feed)
        return feed;
    feed = createSiteFeed(url);
    // Without a document nothing is stored; the feed then loads its first
    // page itself when items are wanted.
    if (fillFromPage)
        feed->loadFromDocument(page.document(), fillUrl.empty() ? page.url() : fillUrl);
    return feed;
}

bool SitePageHandler::openFeed(WebPage& page, const std::wstring& feedUrl, bool ownPage, const std::wstring& startId,
                               boost::shared_ptr<ContentFeed>& feed, boost::shared_ptr<ContentItem>& startItem) const
{
    if (feedUrl.empty())
        return false;
    // A feed on another page loads its first page itself once items are
    // wanted.
    feed = findOrCreateFeed(page, feedUrl, ownPage);
    // With an empty id, startItem keeps whatever the caller passed in.
    if (!startId.empty())
        startItem = feed->itemById(startId);
    page.addFeed(feed);
    return true;
}

std::wstring SitePageHandler::resultsPageOf(WebPage& page, const PageElement& element, const wchar_t* searchPath,
                                            const wchar_t* resultPath, const wchar_t* key, bool& ownPage)
{
    const std::wstring pageUrl = page.url();
    // A missing key reads as empty; a query that does not split keeps the
    // pairs before the fault.
    Url::QueryParameters hrefParams, pageParams;
    Url(element.href()).getQueryParameters(hrefParams);
    Url(pageUrl).getQueryParameters(pageParams);
    // Stays false on both early returns, because the current document is not the page they name
    // and must not fill its feed. If the named page is no web address the result is empty, which
    // openFeed answers with false.
    ownPage = false;
    // The link's key is tried before the page's own. If it holds "%2Fb%3Fp%3D2", decoding gives
    // "/b?p=2", which is then resolved against the page URL.
    if (containsIgnoreCase(pageUrl, searchPath) && !hrefParams[key].empty())
        return webUrlOrEmpty(resolveUrl(pageUrl, urlDecode(hrefParams[key])));
    if (containsIgnoreCase(pageUrl, resultPath) && !pageParams[key].empty())
        return webUrlOrEmpty(resolveUrl(pageUrl, urlDecode(pageParams[key])));
    ownPage = true;
    return pageUrl;
}

} // namespace tesvara
