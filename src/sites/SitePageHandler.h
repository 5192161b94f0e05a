#pragma once

#include "feeds/WebPageHandler.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class PageElement;
class Url;

// What the site adapters' handlers share: the site label test, the page made
// supported when its label is the site's, and the page's own feed found or
// made on the page URL and filled once from the page's document. A site
// handler keeps no per-page state: all it makes is in the page's feed list.
class SitePageHandler : public WebPageHandler {
public:
    // Marks the page supported when its site label is one of the handler's.
    void pageChanged(WebPage& page) override;
    // The page's feed on its own URL, made and filled from the page's
    // document on the first call; false, with `feed` untouched, for a page of
    // another site.
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;

protected:
    // True when the URL's site label is one of the handler's labels.
    bool passesLabelTest(const Url& url) const;
    bool passesLabelTest(const std::wstring& url) const;

    // The results page a clicked result of a search engine belongs to. On a
    // page whose URL holds `searchPath`, the page the link's `key` parameter
    // names; on a result's own page (URL holding `resultPath`), the page the
    // page's `key` names (both decoded, resolved, and kept only when http or
    // https); otherwise the page itself, and `ownPage` is set. Paths are
    // compared ignoring case.
    static std::wstring resultsPageOf(WebPage& page, const PageElement& element, const wchar_t* searchPath,
                                      const wchar_t* resultPath, const wchar_t* key, bool& ownPage);

    // A new feed of the site on the URL, nothing loaded.
    virtual boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const = 0;
    // The page's feed on the URL, or a new one on it; a new feed is filled
    // from the page's document only when `fillFromPage` is set (the URL is
    // the page's own), read as the page at `fillUrl` (the page's URL when
    // empty). The page's feed list is left as it was.
    boost::shared_ptr<ContentFeed> findOrCreateFeed(WebPage& page, const std::wstring& url, bool fillFromPage,
                                                    const std::wstring& fillUrl = std::wstring()) const;
    // What a handler that makes its own feed does last: the feed on the URL
    // found or made (filled from the page's document when it is the page's
    // own), the item of `startId` as the start item when that is not empty,
    // and the feed added to the page. False, nothing changed, for an empty
    // URL.
    bool openFeed(WebPage& page, const std::wstring& feedUrl, bool ownPage, const std::wstring& startId,
                  boost::shared_ptr<ContentFeed>& feed, boost::shared_ptr<ContentItem>& startItem) const;
};

} // namespace tesvara
