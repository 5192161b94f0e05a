#pragma once

#include "feeds/ContentFeed.h"
#include "feeds/DomLoader.h"

#include <boost/thread/mutex.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tesvara {

class AsyncTimer;

// What one page parse found. Made on the loader's parse thread and stored on
// the program's thread; a feed whose parse finds more derives its own.
class ParsedPage {
public:
    virtual ~ParsedPage() {}

    bool ok = false;
    std::vector<boost::shared_ptr<ContentItem>> items;
    std::wstring previousUrl;
    std::wstring nextUrl;
    // Why a document the feed could not read is not one of its own, in
    // words ("its root element is <opml>, not <rss> or <feed>"); may be
    // empty.
    std::wstring unreadable;
};

// A feed over a chain of pages that link only to the page before and after
// them. Items are numbered from the first page loaded (earlier pages get
// negative indices); pages load one at a time, in whichever direction the
// viewer needs items, and an end becomes known when a page has no link that
// way, or links only to a page already loaded. Each page is parsed on its loader's thread and stored on the
// program's thread.
class RelativePagingContentFeed : public ContentFeed {
public:
    // What the current or last load is.
    enum Direction { FirstPage = 0, NextPage = 1, PreviousPage = 2 };

    RelativePagingContentFeed(ContentSource source, const std::wstring& url);
    ~RelativePagingContentFeed() override;

    void ensureRange(const IndexRange& range) override;
    // The viewer no longer shows the feed: what it still loads or waits to
    // load would reach nobody (stopLoading). A later range loads again.
    void stop() override;
    // Forgets the page loader when it is the one being destroyed.
    void releaseLoader(DomLoader* loader) override;
    // Stores the document as the first page, on this thread, and emits
    // nothing.
    void loadFromDocument(const boost::shared_ptr<DomDocument>& document,
                          const std::wstring& pageUrl) override;

    // Drops the pending timer and the running load; the wanted range shrinks
    // to the window.
    virtual void stopLoading();
    virtual bool parsesAsHtml() const;
    // The site's parser: appends the page's items in page order and stores
    // the page's links as found. Runs on a loader's parse thread and must
    // touch nothing of the feed but its arguments.
    virtual bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                           std::wstring& previousUrl, std::wstring& nextUrl,
                           std::vector<ItemPtr>& items) = 0;
    // The page to load next for the wanted range, or empty; sets the
    // direction.
    virtual std::wstring nextPageUrl();
    // Called after each stored page and after giving up.
    virtual void selectStartItem();

    Direction direction() const { return direction_; }
    int consecutiveFailures() const { return consecutiveFailures_; }
    bool isFirstRequestPending() const { return firstRequest_; }
    const std::wstring& nextPageLink() const { return nextPageUrl_; }
    const std::wstring& previousPageLink() const { return previousPageUrl_; }
    bool isLoading() const { return loader_ != nullptr; }
    bool isLoadScheduled() const { return delayTimer_ != nullptr; }

protected:
    // The whole parse of one page, on the loader's parse thread (on the
    // program's thread for loadFromDocument): parsePage into a new record.
    // A feed that collects more overrides it and returns its own record.
    virtual std::unique_ptr<ParsedPage> parseDocument(const boost::shared_ptr<DomDocument>& document,
                                                      const std::wstring& pageUrl);
    // On the program's thread, before the page is stored and `updated` is
    // emitted: a feed applies what its own parse found beyond items and links.
    virtual void applyParsedPage(ParsedPage& page);
    // A new loader, not started, owned by this feed.
    virtual DomLoader* createLoader(const std::wstring& url, bool parseAsHtml,
                                    const DomLoader::Callback& callback);

    void loadNextPage();
    void scheduleLoad(double delay);
    void storePage(const std::wstring& pageUrl, const std::vector<ItemPtr>& items,
                   std::wstring nextUrl, std::wstring previousUrl, bool ok);
    void onDomLoaderResult(DomLoaderResults* results);
    void loadFailed(DomLoaderResults* results);
    void releasePageLoader();
    // The feed's own shared pointer, for callbacks that keep it alive.
    boost::shared_ptr<RelativePagingContentFeed> self();

    DomLoader* loader_ = nullptr;
    AsyncTimer* delayTimer_ = nullptr;
    float delay_ = 0.5f;
    int consecutiveFailures_ = 0;
    int maxFailures_ = 3;
    // A page's load, its retries included, gives up this long after its
    // first request (each request also has the document deadline).
    static constexpr double kGiveUpSeconds = 90;
    // When the first request for the page now loading was made.
    double loadStartedAt_ = 0;
    Direction direction_ = FirstPage;
    bool firstRequest_ = true;
    std::wstring nextPageUrl_;
    std::wstring previousPageUrl_;

private:
    // Every page stored so far, by URL without fragment and in lower case;
    // a link to one of them ends the list that way.
    std::set<std::wstring> loadedPages_;
    // The page the current or last load asked for, and the failed loads of
    // every page (keyed as loadedPages_) over the feed's life.
    std::wstring requestedUrl_;
    std::map<std::wstring, int> pageFailures_;
    std::unique_ptr<ParsedPage> takeParsedPage(DomLoader* loader);

    // Pages parsed by loaders that have not delivered them yet. Kept here
    // rather than only in the loader's payload, so that the page of a loader
    // released between its two deliveries goes with the loader.
    boost::mutex parsedMutex_;
    std::map<DomLoader*, std::unique_ptr<ParsedPage>> parsedPages_;
};

} // namespace tesvara
