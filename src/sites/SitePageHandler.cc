#include "sites/SitePageHandler.h"

#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/WebPage.h"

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
    if (feed)
        return feed;
    feed = createSiteFeed(url);
    // Without a document nothing is stored; the feed then loads its first
    // page itself when items are wanted.
    if (fillFromPage)
        feed->loadFromDocument(page.document(), fillUrl.empty() ? page.url() : fillUrl);
    return feed;
}

} // namespace tesvara
