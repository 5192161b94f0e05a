// How long the HTML stand-in takes over pages made to tie up a parser, over
// pages where every character or tag is a parse error or leaves formatting
// open, and over pages of ordinary shapes (an article among them), of one and
// ten megabytes each, over pages of thirty, over pages that make the parser
// walk all it holds at every tag up to what the network lets through, and
// over the ordinary pages its limits once refused, at the sizes sites serve
// them; and the parse of ordinary pages beside gumbo's own parse of them.
// Every hostile page is refused or parsed within about a second of CPU at
// one megabyte; every ordinary one is parsed unless the memory a parse may
// hold cannot take it. The label says which. Peak memory is read per page by
// running one at a time, e.g.
//   /usr/bin/time -v HtmlParseBench --benchmark_filter='hostilePage/12/10$'
#include "ProcessCpuTime.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Utf8Text.h"
#include "platform/shim/html/HtmlDocument.h"
#include "platform/win/DomDocumentWin.h"
#include "support/Fixtures.h"
#include "support/HostilePages.h"
#include "support/OrdinaryPages.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

void parse(benchmark::State& state, const std::string& name, const std::string& html)
{
    std::string refusal;
    for (auto _ : state) {
        refusal.clear();
        benchmark::DoNotOptimize(tesvara::shim::HtmlDocument::parse(html, &refusal));
    }
    state.SetLabel(name + ": " + (refusal.empty() ? "parsed" : refusal));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void hostilePage(benchmark::State& state)
{
    const tesvara::test::HostilePage page = tesvara::test::hostilePages(state.range(1) << 20)[state.range(0)];
    parse(state, page.name, page.make());
}

// Pages where every character or tag is a parse error or leaves formatting
// elements open, then the guestbook whose posts leave their fonts open.
void parseErrorPage(benchmark::State& state)
{
    const size_t bytes = state.range(1) << 20;
    const auto pages = tesvara::test::parseErrorPages(bytes);
    const size_t index = static_cast<size_t>(state.range(0));
    if (index < pages.size())
        parse(state, pages[index].name, pages[index].make());
    else
        parse(state, "font soup guestbook", tesvara::test::fontSoupGuestbookOf(bytes));
}

// Thirty megabytes of comments, which hold the most memory for their size,
// and of an article.
void thirtyMegabytePage(benchmark::State& state)
{
    const size_t bytes = size_t(30) << 20;
    if (state.range(0) == 0) {
        for (const tesvara::test::HostilePage& page : tesvara::test::parseErrorPages(bytes))
            if (std::string(page.name) == "comments")
                parse(state, page.name, page.make());
        return;
    }
    for (const tesvara::test::OrdinaryPage& page : tesvara::test::ordinaryPages(bytes))
        if (std::string(page.name) == "article")
            parse(state, page.name, page.make());
}

// SVG elements nested and closed, as deep as drawings nest them.
void nestedClosedSvg(benchmark::State& state)
{
    std::string html = "<body>";
    for (int i = 0; i < state.range(0); ++i)
        html += "<svg>";
    for (int i = 0; i < state.range(0); ++i)
        html += "</svg>";
    parse(state, std::to_string(state.range(0)) + " nested closed svg elements", html);
}

// Pages of 30 and 60 MB (the network lets 64 MB through) as the page loader
// parses them on its thread: the body, the parse with the wide text counted
// in its memory, then that text beside the tree. Comments and empty
// paragraphs, the densest markup, beside an article of the same size.
// "peak_MB" is the process's peak so far: run one row at a time, e.g.
//   HtmlParseBench --benchmark_filter='loaderPage/0/60'
void loaderPage(benchmark::State& state)
{
    const size_t bytes = state.range(1) << 20;
    std::string name;
    std::vector<char> made;
    if (state.range(0) == 2) {
        for (const tesvara::test::OrdinaryPage& page : tesvara::test::ordinaryPages(bytes))
            if (std::string(page.name) == "article") {
                name = page.name;
                const std::string html = page.make();
                made.assign(html.begin(), html.end());
            }
    } else {
        name = state.range(0) == 0 ? "comments" : "empty paragraphs";
        const std::string piece = state.range(0) == 0 ? "<!---->" : "<p></p>";
        made.reserve(bytes);
        while (made.size() + piece.size() <= bytes)
            made.insert(made.end(), piece.begin(), piece.end());
    }
    std::wstring refusal;
    for (auto _ : state) {
        // Taken, as the loader takes the body from its request.
        std::vector<char> body = std::move(made);
        std::thread parse([&] {
            boost::shared_ptr<tesvara::DomDocument> document = tesvara::DomDocumentWin::parse(
                body, L"text/html", &refusal, (body.size() + 1) * sizeof(wchar_t));
            if (!document)
                malloc_trim(0);
            const std::wstring text = tesvara::fromUtf8(body.data(), body.size());
            benchmark::DoNotOptimize(text.data());
        });
        parse.join();
    }
    state.SetLabel(name + ": " + (refusal.empty() ? "parsed" : tesvara::toUtf8(refusal)));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

// The pages whose every tag makes the parser walk all it holds, each at 1,
// 10, 20 and 63 MB (the network lets 64 through), beside an article of the
// same size from the same run: each page is parsed in a child process of its
// own, whose CPU time (of the parse alone) and resident peak (of the whole
// child, the page included) are read here. Row 0 of each size is the
// article, the last three the ordinary pages densest in nodes; "vs_article"
// is a page's CPU over the article's. The third
// argument, when 1, takes the page loader's road: the body parsed with its
// wide text counted, then that text made beside the tree.
struct ChildRun {
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    std::string outcome;
};

// After the article and the pages of walks, the ordinary pages that build
// as many nodes a byte as the densest of those do.
const char* const kDenseOrdinaryPages[] = {"dense list items", "dense line breaks", "long table"};

std::string ordinaryWalkPage(const char* wanted, size_t bytes, std::string* name)
{
    for (const tesvara::test::OrdinaryPage& page : tesvara::test::ordinaryPages(bytes))
        if (std::string(page.name) == wanted) {
            *name = page.name;
            return page.make();
        }
    return std::string();
}

std::string walkPage(size_t shape, size_t bytes, std::string* name)
{
    if (shape == 0)
        return ordinaryWalkPage("article", bytes, name);
    const std::vector<tesvara::test::HostilePage> hostile = tesvara::test::walkPages(bytes);
    if (shape > hostile.size())
        return ordinaryWalkPage(kDenseOrdinaryPages[shape - 1 - hostile.size()], bytes, name);
    const tesvara::test::HostilePage& page = hostile[shape - 1];
    *name = page.name;
    return page.make();
}

ChildRun runInChild(size_t shape, size_t bytes, bool loaderRoad)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string name;
        const std::string html = walkPage(shape, bytes, &name);
        std::string outcome;
        const double before = tesvara::bench::processCpuSeconds();
        if (loaderRoad) {
            std::vector<char> body(html.begin(), html.end());
            std::wstring refusal;
            std::thread parse([&] {
                boost::shared_ptr<tesvara::DomDocument> document = tesvara::DomDocumentWin::parse(
                    body, L"text/html", &refusal, (body.size() + 1) * sizeof(wchar_t));
                const std::wstring text = tesvara::fromUtf8(body.data(), body.size());
                benchmark::DoNotOptimize(text.data());
            });
            parse.join();
            outcome = refusal.empty() ? "parsed" : tesvara::toUtf8(refusal);
        } else {
            std::string refusal;
            benchmark::DoNotOptimize(tesvara::shim::HtmlDocument::parse(html, &refusal));
            outcome = refusal.empty() ? "parsed" : refusal;
        }
        const double cpu = tesvara::bench::processCpuSeconds() - before;
        const std::string report = std::to_string(cpu) + " " + name + ": " + outcome;
        if (write(pipeEnds[1], report.data(), report.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    ChildRun run;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;
    const size_t space = report.find(' ');
    if (space == std::string::npos) {
        run.outcome = "the child ended without a report";
        return run;
    }
    run.cpuSeconds = std::stod(report.substr(0, space));
    run.outcome = report.substr(space + 1);
    return run;
}

void walkPageTable(benchmark::State& state)
{
    const size_t kilobytes = static_cast<size_t>(state.range(0));
    const size_t shape = static_cast<size_t>(state.range(1));
    const bool loaderRoad = state.range(2) != 0;
    // The article's CPU for each size and road, from this run.
    static std::map<std::pair<size_t, bool>, double> articleSeconds;
    ChildRun run;
    for (auto _ : state)
        run = runInChild(shape, kilobytes << 10, loaderRoad);
    if (shape == 0)
        articleSeconds[{kilobytes, loaderRoad}] = run.cpuSeconds;
    else if (!articleSeconds.count({kilobytes, loaderRoad}))
        articleSeconds[{kilobytes, loaderRoad}] = runInChild(0, kilobytes << 10, loaderRoad).cpuSeconds;
    const double article = articleSeconds[{kilobytes, loaderRoad}];
    state.SetLabel(run.outcome);
    state.counters["cpu_s"] = run.cpuSeconds;
    state.counters["peak_MB"] = run.peakMegabytes;
    state.counters["vs_article"] = article > 0 ? run.cpuSeconds / article : 0;
}

// The first two: a results page of a site, its items repeated under a
// layout forty elements deep, and a gallery whose links close across their
// blocks; then the shapes of support/OrdinaryPages.h.
const int kOwnOrdinaryPages = 2;

void ordinaryPage(benchmark::State& state)
{
    const size_t bytes = state.range(1) << 20;
    std::string html;
    if (state.range(0) == 0) {
        std::ifstream in(tesvara::test::fixturePath("sites/youtube/results.html"), std::ios::binary);
        const std::string results((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int i = 0; i < 40; ++i)
            html += "<div class=l" + std::to_string(i) + ">";
        while (html.size() < bytes)
            html += results;
        parse(state, "site results under a deep layout", html);
    } else if (state.range(0) == 1) {
        while (html.size() < bytes)
            html += "<a href=/photo/1><div class=item><img src=/t/1.jpg>A photo</a> by <b>someone</b></div>\n";
        parse(state, "misnested gallery", html);
    } else {
        const tesvara::test::OrdinaryPage page
            = tesvara::test::ordinaryPages(bytes)[static_cast<size_t>(state.range(0) - kOwnOrdinaryPages)];
        parse(state, page.name, page.make());
    }
}

// The ordinary pages the parser's limits once refused, as sites serve them.
void refusedOncePage(benchmark::State& state)
{
    const auto& texts = tesvara::test::legacyTexts();
    const size_t index = static_cast<size_t>(state.range(0));
    if (index < texts.size()) {
        parse(state, std::string(texts[index].encoding) + ", 256 KB under 60 divs",
              tesvara::test::legacyEncodedPage(texts[index], 256 << 10, 60));
        return;
    }
    switch (index - texts.size()) {
    case 0:
        parse(state, "300 rows outside a table", tesvara::test::rowsOutsideTable(300));
        break;
    case 1:
        parse(state, "600 repeated html tags", tesvara::test::repeatedHtmlTags(600));
        break;
    case 2:
        parse(state, "200 nested forms", tesvara::test::nestedForms(200));
        break;
    case 3:
        parse(state, "a guestbook of 100 posts", tesvara::test::fontSoupGuestbook(100));
        break;
    default:
        parse(state, "a guestbook of 300 posts", tesvara::test::fontSoupGuestbook(300));
        break;
    }
}

// The CPU of the process, user and system, in seconds.
struct CpuTimes {
    double user = 0;
    double system = 0;
    double total() const { return user + system; }
};

CpuTimes cpuTimes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Ordinary pages of 1 to 40 KB, as most pages a browser meets are: the
// pages of the sites among the fixtures, then each ordinary shape in UTF-8
// at each size in kilobytes.
const std::vector<std::string>& smallPages()
{
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> made;
        for (const char* fixture :
             {"html/page.html", "feeds/pages/discovery.html", "sites/yahoo/results.html", "sites/bebo/photos.html",
              "sites/myspace/pictures.html", "sites/facebook/album.html", "sites/ask/results.html",
              "sites/google/results.html", "sites/hi5/photos.html", "sites/aol/results.html",
              "sites/metacafe/videos.html", "sites/messy-links.html", "sites/youtube/results.html",
              "sites/live/results.html", "sites/flickr/member.html", "sites/flickr/results.html"}) {
            std::ifstream in(tesvara::test::fixturePath(fixture), std::ios::binary);
            made.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t legacy = tesvara::test::legacyTexts().size();
        for (size_t kilobytes = 1; kilobytes <= 40; ++kilobytes) {
            const std::vector<tesvara::test::OrdinaryPage> shapes = tesvara::test::ordinaryPages(kilobytes << 10);
            for (size_t k = legacy; k < shapes.size(); ++k)
                made.push_back(shapes[k].make());
        }
        return made;
    }();
    return pages;
}

// The pages of one row of the table beside gumbo: the small pages, or one
// shape at a size.
const char* const kBesideGumboShapes[] = {"article",
                                          "dense list items",
                                          "dense line breaks",
                                          "long table",
                                          "bold closed across paragraphs",
                                          "paragraph end tags in the body",
                                          "nobr elements adopted one by one"};

std::vector<std::string> besideGumboPages(size_t row, size_t bytes, std::string* name)
{
    if (row == 0) {
        *name = std::to_string(smallPages().size()) + " small pages";
        return smallPages();
    }
    const std::string wanted = kBesideGumboShapes[row - 1];
    *name = wanted;
    for (const tesvara::test::OrdinaryPage& page : tesvara::test::ordinaryPages(bytes))
        if (page.name == wanted)
            return {page.make()};
    for (const tesvara::test::HostilePage& page : tesvara::test::walkPages(bytes))
        if (page.name == wanted)
            return {page.make()};
    return {};
}

// The pages through HtmlDocument::parse, the road every downloaded page
// takes, and through gumbo's own parse with its own allocator (the output
// destroyed, as the document is), in the same process: each several times
// in a row (three, nine for a megabyte), gumbo's first, so that each side
// runs as it does parsing page after page (gumbo's heap keeps the memory of
// its last parse; the pool of chunks keeps what it may). Each side's least
// CPU is kept, with the system time of that run; "vs_gumbo" is the parse's
// CPU over gumbo's. Row 0 is the small pages, the others one page of a
// shape at 1 or 10 MB.
void besideGumbo(benchmark::State& state)
{
    const size_t row = static_cast<size_t>(state.range(0));
    std::string name;
    const std::vector<std::string> pages = besideGumboPages(row, state.range(1) << 20, &name);
    size_t bytes = 0;
    for (const std::string& html : pages)
        bytes += html.size();
    const int runs = bytes < (size_t(4) << 20) ? 9 : 3;
    const auto leastOf = [runs](const std::function<void()>& run) {
        CpuTimes least{1e9, 0};
        for (int k = 0; k < runs; ++k) {
            const CpuTimes before = cpuTimes();
            run();
            const CpuTimes after = cpuTimes();
            if (after.total() - before.total() < least.total())
                least = {after.user - before.user, after.system - before.system};
        }
        return least;
    };
    std::string outcome;
    CpuTimes own;
    CpuTimes gumbo;
    for (auto _ : state) {
        gumbo = leastOf([&] {
            for (const std::string& html : pages) {
                GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
                benchmark::DoNotOptimize(output);
                gumbo_destroy_output(&kGumboDefaultOptions, output);
            }
        });
        own = leastOf([&] {
            for (const std::string& html : pages) {
                std::string refusal;
                boost::shared_ptr<tesvara::shim::HtmlDocument> document
                    = tesvara::shim::HtmlDocument::parse(html, &refusal);
                benchmark::DoNotOptimize(document.get());
                document.reset();
                outcome = refusal.empty() ? "parsed" : refusal;
            }
        });
    }
    state.SetLabel(name + ": " + (row == 0 ? "last " : "") + outcome);
    state.counters["cpu_s"] = own.total();
    state.counters["sys_s"] = own.system;
    state.counters["gumbo_cpu_s"] = gumbo.total();
    state.counters["gumbo_sys_s"] = gumbo.system;
    state.counters["vs_gumbo"] = gumbo.total() > 0 ? own.total() / gumbo.total() : 0;
}

// The first of the small pages through HtmlDocument::parse, once, as many
// as the argument says: the system calls of the parse of a hundred are
// counted by running the row of 100 alone, and that of 0 (the pages made,
// none parsed), e.g.
//   strace -c -f -e trace=mmap,munmap HtmlParseBench --benchmark_filter='firstSmallPages/100'
void firstSmallPages(benchmark::State& state)
{
    const std::vector<std::string>& pages = smallPages();
    const size_t count = std::min(pages.size(), static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        for (size_t k = 0; k < count; ++k)
            benchmark::DoNotOptimize(tesvara::shim::HtmlDocument::parse(pages[k]).get());
}

} // namespace

BENCHMARK(hostilePage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(tesvara::test::hostilePages(0).size()) - 1, 1), {1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parseErrorPage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(tesvara::test::parseErrorPages(0).size()), 1), {1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(nestedClosedSvg)->Arg(3550)->Unit(benchmark::kMillisecond);
BENCHMARK(thirtyMegabytePage)->DenseRange(0, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(loaderPage)
    ->ArgsProduct({{0, 1, 2}, {30, 60}})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(walkPageTable)
    ->ArgsProduct({{1 << 10, 10 << 10, 20 << 10, 63 << 10},
                   benchmark::CreateDenseRange(
                       0, int(tesvara::test::walkPages(0).size() + std::size(kDenseOrdinaryPages)), 1),
                   {0}})
    // The adopted nobr elements at 10.7 MB, and on the page loader's road at
    // 10 and 10.7 MB.
    ->Args({10957, 0, 0})
    ->Args({10957, int(tesvara::test::walkPages(0).size()), 0})
    ->Args({10 << 10, 0, 1})
    ->Args({10 << 10, int(tesvara::test::walkPages(0).size()), 1})
    ->Args({10957, 0, 1})
    ->Args({10957, int(tesvara::test::walkPages(0).size()), 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ordinaryPage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kOwnOrdinaryPages + int(tesvara::test::ordinaryPages(0).size()) - 1, 1),
                   {1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refusedOncePage)
    ->DenseRange(0, int(tesvara::test::legacyTexts().size()) + 4, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(besideGumbo)
    ->Args({0, 0})
    ->ArgsProduct({benchmark::CreateDenseRange(1, int(std::size(kBesideGumboShapes)), 1), {1, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstSmallPages)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
