#include "core/utils/HttpRequest.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tesvara;

namespace {

class Completion : public HttpRequest::Listener {
public:
    bool complete = false;
    void stateChanged(HttpRequest* request) override
    {
        if (request->state() == HttpRequest::Complete)
            complete = true;
    }
};

// One server for the whole run, with connections kept alive as a real site
// keeps them.
test::LoopbackServer& server()
{
    static std::unique_ptr<test::LoopbackServer> instance;
    if (!instance) {
        instance.reset(new test::LoopbackServer);
        instance->server().set_keep_alive_max_count(100000);
        instance->server().set_keep_alive_timeout(1);
        instance->server().Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        instance->start();
    }
    return *instance;
}

// A GET of a body of the given size, from creation to release, with the
// callbacks run on this thread as the program's thread runs them.
bool fetch(ManualThreadQueue& queue, const std::wstring& url, size_t expected)
{
    HttpRequest* request = HttpRequest::create(L"GET", url);
    Completion completion;
    request->setListener(&completion);
    if (!request->start()) {
        request->release();
        return false;
    }
    while (!completion.complete) {
        if (!queue.waitForJobs(10))
            break;
        queue.runUntilIdle();
    }
    const bool ok = completion.complete && request->responseBody().size() == expected;
    request->release();
    queue.runUntilIdle();
    return ok;
}

void BM_HttpRequests(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::wstring url = fromUtf8(server().url("/bytes/" + std::to_string(size)));
    ManualThreadQueue queue;
    for (auto _ : state)
        if (!fetch(queue, url, size)) {
            state.SkipWithError("request failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

} // namespace

// Small bodies measure requests per second; large ones MB/s.
BENCHMARK(BM_HttpRequests)->Arg(1 << 10)->Arg(64 << 10)->Arg(8 << 20)->UseRealTime();
