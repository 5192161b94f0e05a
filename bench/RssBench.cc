#include "feeds/ContentItem.h"
#include "feeds/RssContentFeed.h"
#include "platform/ie/CXmlDomDocument.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

const int kItems = 500;
const std::wstring kFeedUrl = L"http://feeds.example.com/photos/recent.xml";

// A Media RSS page as photo sites write them: each item with a title, a
// description, a link, a group of three sizes and two thumbnails.
std::vector<char> mediaRssDocument()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
                      "xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel>"
                      "<title>Recent photos</title><atom:link rel=\"next\" href=\"recent.xml?page=2\"/>"
                      "<atom:link rel=\"alternate\" href=\"http://photos.example.com/recent\"/>";
    for (int i = 0; i < kItems; ++i) {
        const std::string n = std::to_string(i);
        xml += "<item><title>Photo number " + n + "</title><link>http://photos.example.com/p/" + n +
               "</link><guid isPermaLink=\"false\">photo-" + n + "</guid><description>A caption of photo " + n +
               " with &lt;b&gt;markup&lt;/b&gt; in it.</description><media:group>"
               "<media:content url=\"http://img.example.com/" + n + "_m.jpg\" width=\"500\" height=\"375\" "
               "type=\"image/jpeg\"/><media:content url=\"http://img.example.com/" + n +
               "_b.jpg\" width=\"1024\" height=\"768\" type=\"image/jpeg\"/><media:content "
               "url=\"http://img.example.com/" + n + "_o%20full.jpg\" width=\"3000\" height=\"2000\" "
               "type=\"image/jpeg\"/><media:thumbnail url=\"http://img.example.com/" + n +
               "_s.jpg\" width=\"75\" height=\"75\"/></media:group><media:thumbnail url=\"http://img.example.com/" +
               n + "_t.jpg\"/></item>";
    }
    xml += "</channel></rss>";
    return std::vector<char>(xml.begin(), xml.end());
}

} // namespace

// The page parser alone, on a document already parsed.
static void BM_RssParsePage(benchmark::State& state)
{
    const boost::shared_ptr<tesvara::DomDocument> document = tesvara::CXmlDomDocument::parse(mediaRssDocument());
    const auto feed = boost::make_shared<tesvara::RssContentFeed>(kFeedUrl);
    for (auto _ : state) {
        std::wstring previous, next;
        std::vector<tesvara::ContentFeed::ItemPtr> items;
        feed->parsePage(document, kFeedUrl, previous, next, items);
        if (items.size() != static_cast<size_t>(kItems))
            state.SkipWithError("wrong item count");
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RssParsePage)->Unit(benchmark::kMillisecond);

// All the parse thread does with a loaded page: the XML parse, then the page
// parser.
static void BM_RssParseThreadWork(benchmark::State& state)
{
    const std::vector<char> body = mediaRssDocument();
    const auto feed = boost::make_shared<tesvara::RssContentFeed>(kFeedUrl);
    for (auto _ : state) {
        const boost::shared_ptr<tesvara::DomDocument> document = tesvara::CXmlDomDocument::parse(body);
        std::wstring previous, next;
        std::vector<tesvara::ContentFeed::ItemPtr> items;
        feed->parsePage(document, kFeedUrl, previous, next, items);
        if (items.size() != static_cast<size_t>(kItems))
            state.SkipWithError("wrong item count");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_RssParseThreadWork)->Unit(benchmark::kMillisecond);

// The XML library's own parse of the same bytes, the floor of what reading
// the feed can cost.
static void BM_Libxml2ReadMemory(benchmark::State& state)
{
    const std::vector<char> body = mediaRssDocument();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                      XML_PARSE_NONET);
        if (!doc)
            state.SkipWithError("not parsed");
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_Libxml2ReadMemory)->Unit(benchmark::kMillisecond);

namespace {

// The thread's own CPU time: on a shared, loaded machine the two sides'
// wall times swing with what else runs, their CPU times do not.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The allocator defers part of the work of a free (merging small chunks)
// to the next large allocation, whoever makes it. Making one here, untimed,
// settles what was freed so far: otherwise the release of our items, which
// is not timed, would be paid inside the library's next parse.
void settleHeap()
{
    void* block = std::malloc(size_t(1) << 16);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

} // namespace

// Ours and the library's parse, timed in turn in one run: the counter
// "vs_libxml2" is the library's time over ours (1 would be its speed; the
// goal is 0.8), and the label says it in words. The heap is settled before
// each side, so neither pays for what the other freed.
static void BM_RssBesideLibxml2(benchmark::State& state)
{
    const std::vector<char> body = mediaRssDocument();
    const auto feed = boost::make_shared<tesvara::RssContentFeed>(kFeedUrl);
    double ours = 0.0, library = 0.0;
    for (auto _ : state) {
        settleHeap();
        const double start = threadSeconds();
        xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                      XML_PARSE_NONET);
        xmlFreeDoc(doc);
        const double libraryEnd = threadSeconds();
        settleHeap();
        const double middle = threadSeconds();
        // The items are what the feed keeps, so their release is not timed;
        // the document is dropped once read, as the library's is.
        std::vector<tesvara::ContentFeed::ItemPtr> items;
        {
            const boost::shared_ptr<tesvara::DomDocument> document = tesvara::CXmlDomDocument::parse(body);
            std::wstring previous, next;
            feed->parsePage(document, kFeedUrl, previous, next, items);
        }
        const double end = threadSeconds();
        if (items.size() != static_cast<size_t>(kItems))
            state.SkipWithError("wrong item count");
        library += libraryEnd - start;
        ours += end - middle;
    }
    const double ratio = ours > 0.0 ? library / ours : 0.0;
    state.counters["vs_libxml2"] = ratio;
    const double rounds = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["libxml2_ms"] = library * 1e3 / rounds;
    state.counters["ours_ms"] = ours * 1e3 / rounds;
    char label[96];
    std::snprintf(label, sizeof label, "ours at %.2fx libxml2's parse (goal 0.80x)", ratio);
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RssBesideLibxml2)->Unit(benchmark::kMillisecond);
