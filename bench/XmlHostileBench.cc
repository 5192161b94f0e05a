// How long the XML stand-in takes over documents made to tie up a parser,
// and over ordinary feeds, of one and of ten megabytes: each hostile one ends
// within about a second of CPU at one megabyte and three at ten, refused or
// parsed; ordinary feeds, and markup that is only dense, parse at the
// library's own pace. The label says which, and why. Dense markup up to the
// size of the largest response shows the memory ceiling. The CPU column is
// the process's. "peak_MB" is the process's peak resident memory so far: for
// one shape's, run it alone, e.g.
//   XmlHostileBench --benchmark_filter='hostile/3/10/'
// (shape 3 at 10 MB).
//
// "feed_reader" runs the whole road a feed takes, in a child process of its
// own: the feed-dump program reads each document from a loopback server
// through the platform's loader (the body, its wide text, the parse) and the
// syndication feed. Its CPU ("cpu_s", user and system) and peak resident
// memory ("peak_MB", as it reports it itself) are the child's alone, so
// every row stands on its own; the label gives the reader's last line.
#include "platform/shim/xml/XmlDocument.h"
#include "support/HostileXml.h"
#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

void parse(benchmark::State& state, const tesvara::test::HostileXml& shape)
{
    const std::string xml = shape.make(static_cast<size_t>(state.range(1)) << 20);
    std::string refusal;
    for (auto _ : state) {
        refusal.clear();
        benchmark::DoNotOptimize(tesvara::shim::XmlDocument::load(xml, std::string_view(), &refusal));
    }
    state.SetLabel(std::string(shape.name) + ": " + (refusal.empty() ? "parsed" : refusal));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void hostile(benchmark::State& state)
{
    parse(state, tesvara::test::hostileXml()[static_cast<size_t>(state.range(0))]);
}

void ordinary(benchmark::State& state)
{
    parse(state, tesvara::test::ordinaryXml()[static_cast<size_t>(state.range(0))]);
}

// The densest markup up to the largest response.
void ceiling(benchmark::State& state)
{
    parse(state, {"empty elements, densely", tesvara::test::hostile_xml::denseElements, ""});
}

// The documents of the feed road: dense markup, markup whose tree reaches
// the memory ceiling only as it is built, and an ordinary feed of the same
// size beside them.
const tesvara::test::HostileXml& roadShape(int64_t shape)
{
    using namespace tesvara::test;
    static const HostileXml shapes[] = {
        {"empty elements, densely", hostile_xml::denseElements, ""},
        {"empty elements with an attribute",
         [](size_t bytes) { return hostile_xml::fill("<r>", "<a b=\"\"/>", bytes, "</r>"); }, ""},
        ordinaryXml()[0],
    };
    return shapes[shape];
}

void feedReader(benchmark::State& state)
{
    const tesvara::test::HostileXml& shape = roadShape(state.range(0));
    const std::string xml = shape.make(static_cast<size_t>(state.range(1)) << 20);
    tesvara::test::LoopbackServer server;
    server.server().Get("/feed.xml", [&xml](const httplib::Request&, httplib::Response& response) {
        response.set_content(xml, "application/rss+xml");
    });
    server.start();
    const std::string url = server.url("/feed.xml");
    std::string last;
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::string program = FEED_DUMP;
        std::string peakOption = "--peak";
        char* argv[] = {program.data(), peakOption.data(), const_cast<char*>(url.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, FEED_DUMP, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // A parsed feed prints an item a line: only the last of its lines
        // and the peak are kept.
        std::string pending;
        char buffer[1 << 16];
        const auto take = [&](const std::string& line) {
            if (line.compare(0, 8, "peak_kB ") == 0)
                peak = std::stod(line.substr(8)) / 1024;
            else if (!line.empty() && line[0] == '{')
                last = line;
        };
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
            pending.append(buffer, static_cast<size_t>(got));
            size_t start = 0;
            for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
                take(pending.substr(start, end - start));
            pending.erase(0, start);
        }
        close(out[0]);
        take(pending);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(child, &status, 0, &usage) != child) {
            state.SkipWithError("feed-dump did not run");
            return;
        }
        cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
              + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(cpu);
    }
    state.SetLabel(std::string(shape.name) + ": " + last);
    state.counters["cpu_s"] = cpu;
    state.counters["peak_MB"] = peak;
}

// Shape by shape, at 1 MB and 10 MB.
void shapes(benchmark::internal::Benchmark* benchmark, size_t count)
{
    for (size_t shape = 0; shape < count; ++shape)
        for (int megabytes : {1, 10})
            benchmark->Args({static_cast<int64_t>(shape), megabytes});
}

} // namespace

BENCHMARK(hostile)
    ->Apply([](benchmark::internal::Benchmark* b) { shapes(b, tesvara::test::hostileXml().size()); })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ordinary)
    ->Apply([](benchmark::internal::Benchmark* b) { shapes(b, tesvara::test::ordinaryXml().size()); })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ceiling)->Args({0, 20})->Args({0, 60})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// The feed road at 30 and 60 MB (the network lets 64 MB through), dense
// markup beside an ordinary feed.
BENCHMARK(feedReader)
    ->ArgsProduct({{0, 1, 2}, {30, 60}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
