#include "feeds/RelativePagingContentFeed.h"

#include "core/utils/AsyncTimer.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/logging/LogStatement.h"
#include "feeds/ContentItem.h"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <cwctype>

namespace tesvara {

namespace {

// Pages that differ only in their fragment or letter case are one page.
std::wstring pageKey(const std::wstring& url)
{
    return lowerCaseCopy(Url(url).withoutFragment());
}

// The parser's words are cut this short: they may quote the reply.
constexpr size_t kUnreadableShown = 80;

// A reply that arrived and is no feed, as the user is told it: with the
// parser's words when there are any.
std::wstring notAFeed(const std::wstring& unreadable)
{
    std::wstring why = trimWhitespace(unreadable);
    while (!why.empty() && why.back() == L'.')
        why.pop_back();
    if (why.empty())
        return L"The reply is not a feed.";
    if (why.size() > kUnreadableShown)
        why = why.substr(0, kUnreadableShown - 3) + L"...";
    return L"The reply is not a feed: " + why + L".";
}

// Why a first page failed, as the user is told it.
std::wstring causeInWords(const DomLoaderResults& results)
{
    if (results.httpStatus != 0) {
        // The cause as a sentence of its own.
        std::wstring cause = httpStatusCause(results.httpStatus);
        cause[0] = static_cast<wchar_t>(std::towupper(cause[0]));
        return cause + L".";
    }
    if (!results.arrived()) {
        // The words pictures get, which say which way where that is known.
        const std::wstring& failure = results.failure;
        if (startsWith(failure, L"no answer from the server"))
            return L"N" + failure.substr(1) + L".";
        return L"The server did not answer.";
    }
    return notAFeed(results.unreadable);
}

} // namespace

RelativePagingContentFeed::RelativePagingContentFeed(ContentSource source, const std::wstring& url)
    : ContentFeed(source, url)
{
}

RelativePagingContentFeed::~RelativePagingContentFeed()
{
    stopLoading();
}

boost::shared_ptr<RelativePagingContentFeed> RelativePagingContentFeed::self()
{
    return boost::static_pointer_cast<RelativePagingContentFeed>(shared_from_this());
}

void RelativePagingContentFeed::ensureRange(const IndexRange& range)
{
    int first = std::max(range.first, knownFirst_);
    int end = std::min(range.end, knownEnd_);
    if (end < first)
        first = end = 0;
    if (first >= windowFirst_ && end <= windowEnd_)
        return;
    if (first >= wantedFirst_ && end <= wantedEnd_)
        return;
    wantedFirst_ = first;
    wantedEnd_ = end;
    consecutiveFailures_ = 0;
    if (firstRequest_)
        loadNextPage();
    else if (!delayTimer_ && !loader_)
        scheduleLoad(delay_);
    // Otherwise the running or scheduled load reads the new range when it
    // asks nextPageUrl.
}

void RelativePagingContentFeed::stop()
{
    stopLoading();
}

void RelativePagingContentFeed::releaseLoader(DomLoader* loader)
{
    // Detail loaders and released page loaders die later than a newer page
    // loader may start; only the page loader itself is forgotten here.
    if (loader == loader_)
        loader_ = nullptr;
    boost::mutex::scoped_lock lock(parsedMutex_);
    parsedPages_.erase(loader);
}

void RelativePagingContentFeed::loadFromDocument(const boost::shared_ptr<DomDocument>& document,
                                                 const std::wstring& pageUrl)
{
    if (!document)
        return;
    direction_ = FirstPage;
    std::unique_ptr<ParsedPage> page = parseDocument(document, pageUrl);
    applyParsedPage(*page);
    storePage(pageUrl, page->items, page->nextUrl, page->previousUrl, page->ok);
}

void RelativePagingContentFeed::stopLoading()
{
    delete delayTimer_;
    delayTimer_ = nullptr;
    releasePageLoader();
    wantedFirst_ = windowFirst_;
    wantedEnd_ = windowEnd_;
}

bool RelativePagingContentFeed::parsesAsHtml() const
{
    return true;
}

std::wstring RelativePagingContentFeed::nextPageUrl()
{
    if (windowFirst_ >= windowEnd_ && direction_ == FirstPage)
        return url();
    // In wide arithmetic: a range may reach to INT_MIN or INT_MAX.
    const long long after = static_cast<long long>(std::min(knownEnd_, wantedEnd_)) - windowEnd_;
    const long long before = static_cast<long long>(windowFirst_) - std::max(wantedFirst_, knownFirst_);
    if (after < before) {
        if (before <= 0)
            return std::wstring();
        direction_ = PreviousPage;
        return previousPageUrl_;
    }
    if (after <= 0)
        return std::wstring();
    direction_ = NextPage;
    return nextPageUrl_;
}

void RelativePagingContentFeed::selectStartItem() {}

std::unique_ptr<ParsedPage> RelativePagingContentFeed::parseDocument(
    const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl)
{
    std::unique_ptr<ParsedPage> page(new ParsedPage);
    if (document)
        page->ok = parsePage(document, pageUrl, page->previousUrl, page->nextUrl, page->items);
    return page;
}

void RelativePagingContentFeed::applyParsedPage(ParsedPage&) {}

DomLoader* RelativePagingContentFeed::createLoader(const std::wstring& url, bool parseAsHtml,
                                                   const DomLoader::Callback& callback)
{
    DomLoader* loader = DomLoader::create(url, parseAsHtml, callback, nullptr, shared_from_this());
    // A feed read from the local disk may page through local documents; a
    // feed from the network never reads local files.
    if (loader && startsWithIgnoreCase(this->url(), L"file:"))
        loader->allowLocalFile();
    return loader;
}

void RelativePagingContentFeed::loadNextPage()
{
    delete delayTimer_;
    delayTimer_ = nullptr;
    const std::wstring url = nextPageUrl();
    if (!loader_ && !url.empty()) {
        requestedUrl_ = url;
        loader_ = createLoader(url, parsesAsHtml(),
                               boost::bind(&RelativePagingContentFeed::onDomLoaderResult, this,
                                           boost::placeholders::_1));
        if (loader_) {
            // A retry has what is left of the whole load's time.
            const double now = currentTimeSeconds();
            if (consecutiveFailures_ == 0)
                loadStartedAt_ = now;
            const double left = kGiveUpSeconds - (now - loadStartedAt_);
            loader_->setDeadline(std::max(1.0, std::min(HttpRequest::kDocumentDeadlineSeconds, left)));
            loader_->start();
        }
    }
    firstRequest_ = false;
}

void RelativePagingContentFeed::scheduleLoad(double delay)
{
    releasePageLoader();
    delete delayTimer_;
    const boost::shared_ptr<RelativePagingContentFeed> keep = self();
    delayTimer_ = AsyncTimer::create([keep] { keep->loadNextPage(); }, delay, false);
    delayTimer_->start();
}

void RelativePagingContentFeed::releasePageLoader()
{
    DomLoader* loader = loader_;
    loader_ = nullptr;
    if (loader)
        loader->release();
}

std::unique_ptr<ParsedPage> RelativePagingContentFeed::takeParsedPage(DomLoader* loader)
{
    boost::mutex::scoped_lock lock(parsedMutex_);
    const auto found = parsedPages_.find(loader);
    if (found == parsedPages_.end())
        return std::unique_ptr<ParsedPage>();
    std::unique_ptr<ParsedPage> page = std::move(found->second);
    parsedPages_.erase(found);
    return page;
}

void RelativePagingContentFeed::onDomLoaderResult(DomLoaderResults* results)
{
    switch (results->state) {
    case DomLoaderStateParsed: {
        // The loader's parse thread: parse, and leave everything else of the
        // feed to the program's thread.
        std::unique_ptr<ParsedPage> page = parseDocument(results->document, results->url);
        results->payload = page.get();
        results->flags |= DomLoaderResults::HasPayload;
        boost::mutex::scoped_lock lock(parsedMutex_);
        parsedPages_[results->loader] = std::move(page);
        break;
    }
    case DomLoaderStateReady: {
        std::unique_ptr<ParsedPage> page = takeParsedPage(results->loader);
        if (!page)
            page.reset(new ParsedPage);
        // The loader has delivered all it will. Letting it go now means a
        // range asked for while the page is announced starts a load, rather
        // than finding a finished loader in the way.
        if (results->loader == loader_)
            releasePageLoader();
        consecutiveFailures_ = 0;
        // A first page that the feed's parser could not read is a failure,
        // not an empty answer.
        const bool unread = direction_ == FirstPage && !page->ok && page->items.empty();
        if (unread) {
            loadFailure_ = L"the document is not one this feed can read";
            loadFailureCause_ = notAFeed(page->unreadable);
            TLOG_ERROR << "feed page not read, " << loadFailure_ << ": " << Url(results->url).withoutQuery();
        }
        if (direction_ == FirstPage)
            noteFeedPageTry(url(), unread ? loadFailureCause_ : std::wstring());
        applyParsedPage(*page);
        storePage(results->url, page->items, page->nextUrl, page->previousUrl, page->ok);
        const boost::shared_ptr<ContentFeed> keep = shared_from_this();
        updated.emit(keep);
        selectStartItem();
        if (!page->items.empty())
            scheduleLoad(delay_);
        break;
    }
    case DomLoaderStateFailed:
        loadFailed(results);
        break;
    }
}

void RelativePagingContentFeed::loadFailed(DomLoaderResults* results)
{
    // A body that arrived and did not parse, or arrived empty, reads the
    // same next time. Anything else is tried again (a server without an
    // answer, or one answering with an error such as a passing 502 or 503),
    // but only so often over the feed's life (a new range starts the
    // consecutive count again, and the wall asks for new ranges at every
    // scroll), and only while the load has time left. Each try is told
    // outside as it ends: a viewer closed before the last still knew why.
    // An empty answer (no body, no error status) holds no items: no failure.
    const bool emptyAnswer =
        results->text.empty() && (results->flags & DomLoaderResults::HasUrl) && results->httpStatus == 0;
    if (direction_ == FirstPage)
        noteFeedPageTry(url(), emptyAnswer ? std::wstring() : causeInWords(*results));
    const int failures = ++pageFailures_[pageKey(requestedUrl_)];
    const bool bodyArrived = (results->flags & (DomLoaderResults::HasText | DomLoaderResults::HasUrl)) != 0;
    const bool timeLeft = currentTimeSeconds() + delay_ - loadStartedAt_ < kGiveUpSeconds - 1;
    if (consecutiveFailures_ < maxFailures_ && failures <= maxFailures_ && !bodyArrived && timeLeft) {
        ++consecutiveFailures_;
        scheduleLoad(delay_);
        return;
    }
    TLOG_ERROR << "feed page not loaded, " << results->failure << ": " << Url(requestedUrl_).withoutQuery();
    if (direction_ == FirstPage && !emptyAnswer) {
        loadFailure_ = results->failure;
        loadFailureCause_ = causeInWords(*results);
    }
    releasePageLoader();
    storePage(results->url, std::vector<ItemPtr>(), std::wstring(), std::wstring(), false);
    knownFirst_ = windowFirst_;
    knownEnd_ = windowEnd_;
    const boost::shared_ptr<ContentFeed> keep = shared_from_this();
    updated.emit(keep);
    selectStartItem();
}

void RelativePagingContentFeed::storePage(const std::wstring& pageUrl, const std::vector<ItemPtr>& items,
                                          std::wstring nextUrl, std::wstring previousUrl, bool ok)
{
    loadedPages_.insert(pageKey(pageUrl));
    if (items.empty() || !ok) {
        previousUrl.clear();
        nextUrl.clear();
    }

    const int count = static_cast<int>(items.size());
    switch (direction_) {
    case FirstPage:
        nextPageUrl_ = nextUrl;
        previousPageUrl_ = previousUrl;
        windowFirst_ = 0;
        windowEnd_ = count;
        addItems(items, pageUrl, true);
        break;
    case NextPage:
        nextPageUrl_ = nextUrl;
        windowEnd_ += count;
        addItems(items, pageUrl, true);
        break;
    case PreviousPage:
        previousPageUrl_ = previousUrl;
        windowFirst_ -= count;
        addItems(items, pageUrl, false);
        break;
    }
    // A link back to this page or to any page loaded before, in either
    // direction, leads nowhere new: following it would load the same pages
    // again and again.
    if (loadedPages_.count(pageKey(nextPageUrl_)))
        nextPageUrl_.clear();
    if (loadedPages_.count(pageKey(previousPageUrl_)))
        previousPageUrl_.clear();
    if (nextPageUrl_.empty())
        knownEnd_ = windowEnd_;
    if (previousPageUrl_.empty())
        knownFirst_ = windowFirst_;
}

} // namespace tesvara
