#include "support/FeedDump.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Utf8Text.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/ContentItem.h"
#include "feeds/DomLoader.h"
#include "feeds/LocalFileRule.h"
#include "feeds/RssContentFeed.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/win/WinServices.h"

#include <boost/make_shared.hpp>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace tesvara::test {

namespace {

// Feed documents read from the disk are given the room of a large feed.
const std::streamoff maxFileBytes = 64 << 20;

// Reads a local feed document the way the platform loader reads a page: the
// parse and the stage-1 delivery on a thread of its own, the stage-2 (or
// stage-0) delivery on the program's thread. The platform's loader reads no
// local file: a feed named by a web page never may.
class LocalFileDomLoader : public DomLoader {
public:
    LocalFileDomLoader(const std::wstring& url, const Callback& callback,
                       const boost::shared_ptr<DomLoaderOwner>& owner)
        : DomLoader(url, false, callback, nullptr, owner)
    {
    }

    void stateChanged(HttpRequest*) override {}

    bool start() override
    {
        const auto body = boost::make_shared<std::vector<char>>();
        const std::wstring path = urlToPath(url_);
        std::ifstream file(toUtf8(path), std::ios::binary | std::ios::ate);
        if (!file || file.tellg() > maxFileBytes) {
            postFailure(boost::make_shared<std::wstring>(), false);
            return false;
        }
        body->resize(static_cast<size_t>(file.tellg()));
        file.seekg(0);
        file.read(body->data(), static_cast<std::streamsize>(body->size()));
        if (!startThread([this, body] { parse(*body); })) {
            postFailure(boost::make_shared<std::wstring>(), false);
            return false;
        }
        return true;
    }

    void release() override
    {
        cancelled_ = true;
        released_ = true;
        if (finished_)
            deleteLater();
    }

private:
    // As the platform's loader: the text goes only with a body that did not
    // parse, made once the parse is over.
    void parse(std::vector<char>& body)
    {
        std::wstring refusal;
        boost::shared_ptr<DomDocument> document = CXmlDomDocument::parse(body, std::wstring(), &refusal);
        const auto text = boost::make_shared<std::wstring>();
        if (!document) {
            malloc_trim(0);
            *text = fromUtf8(body.data(), body.size());
        }
        body = std::vector<char>();
        if (!document) {
            postFailure(text, true, refusal);
            return;
        }
        deliverLent(DomLoaderStateParsed, *text, url_, document);
        // The program's thread takes the document out of the holder and lets
        // go of it there: this thread is never waited for, so it must never
        // be the one that frees it into the XML library.
        const auto handed = boost::make_shared<boost::shared_ptr<DomDocument>>();
        handed->swap(document);
        ThreadQueue::getInstance()->post([this, text, handed] {
            boost::shared_ptr<DomDocument> ready;
            ready.swap(*handed);
            deliverLent(DomLoaderStateReady, *text, url_, ready);
            finish();
        });
    }

    // Stage 0: without text or URL for a file that cannot be read, with the
    // URL alone for an empty one, with both for one that does not parse.
    void postFailure(const boost::shared_ptr<std::wstring>& text, bool arrived,
                     const std::wstring& refusal = std::wstring())
    {
        ThreadQueue::getInstance()->post([this, text, arrived, refusal] {
            if (!text->empty())
                setFailure(L"the document could not be read as XML", 0, refusal);
            deliverLent(DomLoaderStateFailed, *text, arrived ? url_ : std::wstring(), boost::shared_ptr<DomDocument>());
            finish();
        });
    }

    void finish()
    {
        finished_ = true;
        if (released_)
            deleteLater();
    }

    void deleteLater()
    {
        if (deletionPosted_)
            return;
        deletionPosted_ = true;
        LocalFileDomLoader* self = this;
        ThreadQueue::getInstance()->post([self] { delete self; });
    }

    // Program's thread only.
    bool released_ = false;
    bool finished_ = false;
    bool deletionPosted_ = false;
};

// Why the first page gave nothing, as far as the loads and the parse tell.
enum Failure { NoFailure, NotLoaded, Empty, NotXml, NotAFeed };

// The feed as the viewer reads it, with local files read by the loader above
// and the reasons of failures kept for the last line.
class DumpFeed : public RssContentFeed {
public:
    explicit DumpFeed(const std::wstring& url) : RssContentFeed(url) {}

    std::atomic<int> failure{NoFailure};
    // The parser's words for a first page it refused; program's thread.
    std::wstring unreadable;

protected:
    DomLoader* createLoader(const std::wstring& url, bool parseAsHtml, const DomLoader::Callback& callback) override
    {
        const DomLoader::Callback watched = [this, callback](DomLoaderResults* results) {
            if (results->state == DomLoaderStateFailed && items().empty() && unreadable.empty())
                unreadable = results->unreadable;
            if (results->state == DomLoaderStateFailed && items().empty())
                failure = (results->flags & DomLoaderResults::HasText) ? NotXml
                          : results->httpStatus != 0                   ? NotLoaded
                          : results->arrived()                         ? Empty
                                                                       : NotLoaded;
            callback(results);
        };
        if (isLocalFileUrl(url))
            return new LocalFileDomLoader(url, watched, shared_from_this());
        return RssContentFeed::createLoader(url, parseAsHtml, watched);
    }

    std::unique_ptr<ParsedPage> parseDocument(const boost::shared_ptr<DomDocument>& document,
                                              const std::wstring& pageUrl) override
    {
        std::unique_ptr<ParsedPage> page = RssContentFeed::parseDocument(document, pageUrl);
        failure = page->ok ? NoFailure : NotAFeed;
        return page;
    }
};

// Hears the feed's updates on the program's thread; done once both ends of
// the list are known.
class Waiter : public sigslot::has_slots<> {
public:
    void onUpdated(const ContentFeed::Ptr& feed)
    {
        if (feed->knownFirst() == INT_MIN || feed->knownEnd() == INT_MAX)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

// Runs the job on the program's thread and waits for it.
void runOnProgramThread(const Job& job)
{
    std::mutex mutex;
    std::condition_variable ran;
    bool finished = false;
    ThreadQueue::getInstance()->post([&] {
        job();
        std::unique_lock<std::mutex> lock(mutex);
        finished = true;
        ran.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished)
        ran.wait(lock);
}

std::wstring feedUrlOf(const std::string& target)
{
    const std::wstring text = fromUtf8(target);
    if (startsWithIgnoreCase(text, L"http://") || startsWithIgnoreCase(text, L"https://") ||
        startsWithIgnoreCase(text, L"file://"))
        return text;
    char* absolute = realpath(target.c_str(), nullptr);
    if (!absolute)
        return std::wstring();
    const std::wstring url = pathToUrl(fromUtf8(absolute));
    std::free(absolute);
    return url;
}

const char* failureText(int failure)
{
    switch (failure) {
    case NotLoaded:
        return "the document could not be loaded";
    case Empty:
        return "the document is empty";
    case NotXml:
        return "the document is not well-formed XML";
    case NotAFeed:
        return "the document is not a feed (its root is neither \"rss\" with a \"channel\" nor \"feed\")";
    default:
        return "the document gave no answer";
    }
}

} // namespace

std::string jsonString(const std::wstring& text)
{
    std::string out = "\"";
    for (const char c : toUtf8(text)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string itemJson(const ContentItem& item)
{
    std::ostringstream out;
    const auto text = [&](const wchar_t* key) { out << jsonString(key) << ":" << jsonString(item.getString(key)); };
    const auto list = [&](const wchar_t* key) {
        out << jsonString(key) << ":[";
        const std::vector<std::wstring>& values = item.getStringList(key);
        for (size_t i = 0; i < values.size(); ++i)
            out << (i ? "," : "") << jsonString(values[i]);
        out << "]";
    };
    const auto number = [&](const wchar_t* key) { out << jsonString(key) << ":" << item.getInt(key); };
    out << "{";
    text(L"id");
    out << ",";
    text(L"title");
    out << ",";
    text(L"description");
    out << ",";
    text(L"weblink");
    out << ",";
    text(L"mimeType");
    out << ",";
    list(L"thumbnailUrls");
    out << ",";
    list(L"hiResContentUrls");
    out << ",";
    text(L"hiResMeta");
    out << ",";
    text(L"onClickFeedUrl");
    out << ",";
    number(L"contentType");
    out << ",";
    number(L"contentSource");
    out << ",";
    number(L"roleType");
    out << "}";
    return out.str();
}

int dumpFeed(const std::string& fileOrUrl, std::ostream& out, double timeoutSeconds)
{
    const std::wstring url = feedUrlOf(fileOrUrl);
    if (url.empty()) {
        out << "{\"error\":" << jsonString(L"no such file: " + fromUtf8(fileOrUrl)) << "}" << std::endl;
        return 1;
    }

    Waiter waiter;
    boost::shared_ptr<DumpFeed> feed;
    runOnProgramThread([&] {
        feed = boost::make_shared<DumpFeed>(url);
        feed->updated.connect(&waiter, &Waiter::onUpdated);
        // Every page, in both directions.
        feed->ensureRange(IndexRange(INT_MIN, INT_MAX));
    });

    bool finished;
    {
        std::unique_lock<std::mutex> lock(waiter.mutex);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
        waiter.changed.wait_until(lock, deadline, [&] { return waiter.done; });
        finished = waiter.done;
    }

    std::vector<std::string> lines;
    int failure = NoFailure;
    std::wstring unreadable;
    runOnProgramThread([&] {
        for (const ContentFeed::ItemPtr& item : feed->items())
            lines.push_back(itemJson(*item));
        failure = feed->failure;
        unreadable = feed->unreadable;
        feed->updated.disconnect(&waiter);
        feed->stopLoading();
        feed.reset();
    });
    for (const std::string& line : lines)
        out << line << "\n";
    if (!finished) {
        out << "{\"error\":\"no answer within " << timeoutSeconds << " s\",\"items\":" << lines.size() << "}"
            << std::endl;
        return 1;
    }
    if (lines.empty() && failure != NoFailure) {
        std::wstring error = fromUtf8(failureText(failure));
        // Which limit refused it, when it was one.
        if (failure == NotXml && !unreadable.empty() && unreadable != L"not well-formed XML")
            error = L"the document is refused: " + unreadable;
        out << "{\"error\":" << jsonString(error) << "}" << std::endl;
        return 1;
    }
    out << "{\"items\":" << lines.size() << "}" << std::endl;
    return 0;
}

} // namespace tesvara::test
