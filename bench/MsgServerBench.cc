// List replies from the loopback messaging service: the time from the
// request to the revision handed to the poller, and the longest stretch the
// program's thread spent in one batch of jobs meanwhile (parsing,
// unmarshalling and storing run on the server worker).
#include "core/msg/contact/ContactManager.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/ConfigManager.h"
#include "support/MessagingServerTesting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace tesvara;

namespace {

void BM_ContactsList(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    test::ServerTestBed bed("", true);
    const std::string quiet = "<Tesvara><TQServerRequest><Server>127.0.0.1:" + std::to_string(bed.service.port()) +
                              "</Server></TQServerRequest><DsObjectDb><DsObjects>true</DsObjects></DsObjectDb>"
                              "<LogManager><Level>Error</Level></LogManager></Tesvara>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(quiet.begin(), quiet.end())));
    const uint64_t user = bed.logIn();
    bed.service.addContacts(user, count);
    PollManager* poller = PollManager::getInstance();
    double longest = 0;
    for (auto _ : state) {
        poller->reset();
        TQServerApi::getInstance()->list(L"Contacts", 0, false, 0, -1);
        const bool done = test::runQueueUntil(bed.queue, [&] { return poller->knownRevision(L"Contacts") != 0; });
        if (!done) {
            state.SkipWithError("no reply");
            break;
        }
        state.PauseTiming();
        // Each round is a first listing: the contacts arrive as new ones.
        ContactManager::getInstance()->clear();
        state.ResumeTiming();
    }
    // The longest batch of one more listing, measured job batch by batch.
    poller->reset();
    ContactManager::getInstance()->clear();
    TQServerApi::getInstance()->list(L"Contacts", 0, false, 0, -1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (poller->knownRevision(L"Contacts") == 0 && std::chrono::steady_clock::now() < deadline) {
        const auto start = std::chrono::steady_clock::now();
        bed.queue.runPending();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                        .count());
        bed.queue.waitForJobs(0.01);
    }
    state.counters["objects"] = static_cast<double>(count);
    state.counters["longest_program_job_ms"] = longest;
}

} // namespace

BENCHMARK(BM_ContactsList)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
