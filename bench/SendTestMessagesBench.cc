// The canned bulk sends of the test traffic sender against the loopback
// messaging service: the time from the first message composed to the last
// Send reply handled, for each run from "foo_" (2 messages) to "test10000_"
// (50,000 messages, 3 attachments each, two messages a request).
#include "core/msg/net/TQServerApi.h"
#include "core/msg/test/TestMessageSender.h"
#include "core/utils/ConfigManager.h"
#include "support/MessagingServerTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tesvara;

namespace {

// Like ServerTestBed::settle, with time for the largest runs.
bool allRepliesHandled(test::ServerTestBed& bed)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (TQServerApi::completedForTesting() != TQServerApi::postedForTesting()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        bed.queue.runPending();
        bed.queue.waitForJobs(0.01);
    }
    bed.queue.runUntilIdle();
    return true;
}

void BM_SendTestMessages(benchmark::State& state)
{
    const TestMessageSender::Run& run = TestMessageSender::runs().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(run.prefix);
    test::ServerTestBed bed;
    const std::string quiet = "<Tesvara><TQServerRequest><Server>127.0.0.1:" + std::to_string(bed.service.port()) +
                              "</Server></TQServerRequest><LogManager><Level>Error</Level></LogManager></Tesvara>";
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(quiet.begin(), quiet.end())));
    bed.logIn();
    for (auto _ : state) {
        TestMessageSender::perform(run);
        if (!allRepliesHandled(bed)) {
            state.SkipWithError("not every Send was answered");
            break;
        }
    }
    state.counters["messages"] = static_cast<double>(run.messages);
    state.counters["requests"] = static_cast<double>(bed.sent("Messages/Send"));
    state.SetItemsProcessed(state.iterations() * run.messages);
}

} // namespace

BENCHMARK(BM_SendTestMessages)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
