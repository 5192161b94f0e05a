// test-labels: hostile-input threads
// Responses without end: a compressed body that decodes to gigabytes, a
// plain body of 100 MB and a server that sends a byte every few seconds all
// end as failed, in bounded memory and time.
#include "core/utils/HttpRequest.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "support/LoopbackServer.h"
#include "support/ProcessMemory.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tesvara;

namespace {

// The process's peak resident memory in kB.
long peakResidentKb()
{
    return static_cast<long>(test::processStatusBytes("VmHWM") >> 10);
}

struct Listener : HttpRequest::Listener {
    bool complete = false;
    void stateChanged(HttpRequest* request) override { complete = request->state() == HttpRequest::Complete; }
    void progress(HttpRequest*) override {}
};

// Fetches RESPONSE_BOUNDS_URL until the request completes: 0, or the exit
// code of a child that could not.
int fetch(ManualThreadQueue& queue, Listener& listener, HttpRequest*& request)
{
    request = HttpRequest::create(L"GET", fromUtf8(std::getenv("RESPONSE_BOUNDS_URL")));
    if (!request)
        return 2;
    request->setListener(&listener);
    if (!request->start())
        return 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!listener.complete) {
        if (std::chrono::steady_clock::now() > deadline)
            return 4;
        queue.waitForJobs(0.05);
        queue.runUntilIdle();
    }
    return 0;
}

// Fetches RESPONSE_BOUNDS_URL and prints "<status> <body bytes> <peak kB
// before> <peak kB after>".
TESVARA_CHILD_MAIN(fetchAndMeasure)
{
    ManualThreadQueue queue;
    const long before = peakResidentKb();
    Listener listener;
    HttpRequest* request = nullptr;
    if (const int failed = fetch(queue, listener, request))
        return failed;
    int32_t status = 0;
    request->statusCode(status);
    std::printf("%d %zu %ld %ld", static_cast<int>(status), request->responseBody().size(), before,
                peakResidentKb());
    request->release();
    return 0;
}

// Fetches RESPONSE_BOUNDS_URL and prints "<status> <why it failed>".
TESVARA_CHILD_MAIN(fetchAndSayWhy)
{
    ManualThreadQueue queue;
    Listener listener;
    HttpRequest* request = nullptr;
    if (const int failed = fetch(queue, listener, request))
        return failed;
    int32_t status = 0;
    request->statusCode(status);
    std::printf("%d %s", static_cast<int>(status), toUtf8(request->failureReason()).c_str());
    request->release();
    // The request is deleted in a later pass of the queue.
    queue.runUntilIdle();
    return 0;
}

// A gzip stream of `size` zero bytes.
std::string gzipOfZeros(size_t size)
{
    z_stream z = {};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (size_t left = size; left > 0 || z.avail_in == 0;) {
        const size_t piece = std::min(left, zeros.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(piece);
        left -= piece;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            result = deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return out;
}

struct Measured {
    int status = 0;
    size_t bytes = 0;
    long peakBeforeKb = 0;
    long peakKb = 0;
};

Measured fetchInChild(const std::string& url, std::map<std::string, std::string> environment = {})
{
    environment["RESPONSE_BOUNDS_URL"] = url;
    // Freed memory is returned at once, so the peak is the program's own.
    environment["ASAN_OPTIONS"] = "quarantine_size_mb=0:detect_leaks=0";
    std::string output;
    Measured measured;
    EXPECT_EQ(test::runChild("fetchAndMeasure", environment, &output), 0) << url;
    std::sscanf(output.c_str(), "%d %zu %ld %ld", &measured.status, &measured.bytes, &measured.peakBeforeKb,
                &measured.peakKb);
    return measured;
}

} // namespace

TEST(ResponseBounds, EndlessBodiesEndAsFailedInBoundedMemory)
{
    const std::string bomb = gzipOfZeros(size_t(2) << 30);
    ASSERT_LT(bomb.size(), 4u << 20);
    const std::string block(1 << 16, 'x');
    test::LoopbackServer server;
    server.server().Get("/bomb", [&](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(bomb, "application/octet-stream");
    });
    server.server().Get("/huge", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(100) << 20, "application/octet-stream",
                                      [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                          (void)offset;
                                          return sink.write(block.data(), std::min(length, block.size()));
                                      });
    });
    server.start();

    for (const char* path : {"/bomb", "/huge"}) {
        SCOPED_TRACE(path);
        const Measured measured = fetchInChild(server.url(path));
        EXPECT_EQ(measured.status, 404);
        EXPECT_LE(measured.bytes, size_t(64) << 20);
#if !defined(__SANITIZE_THREAD__)
        // What the request cost in resident memory (the thread checker's
        // shadow memory would dwarf the program's own).
        EXPECT_GT(measured.peakBeforeKb, 0);
        EXPECT_LT(measured.peakKb - measured.peakBeforeKb, 200 * 1024);
#endif
    }
}

TEST(ResponseBounds, AServerThatTricklesFailsWithinTheLowSpeedWindow)
{
    test::LoopbackServer server;
    server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/xml", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::seconds(5));
            if (offset >= 12) {
                sink.done();
                return true;
            }
            return sink.write("<", 1);
        });
    });
    server.start();
    const auto start = std::chrono::steady_clock::now();
    const Measured measured = fetchInChild(server.url("/trickle"), {{"TESVARA_LOW_SPEED_SECONDS", "2"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(measured.status, 404);
    // Twelve bytes five seconds apart would take a minute.
    EXPECT_LT(seconds, 30.0);
}

TEST(ResponseBounds, AServerThatTricklesFastEnoughStillMeetsTheDeadline)
{
    // Two bytes a second pass the low-speed rule, and a body of 100 MB at
    // that pace would hold the request for over a year.
    test::LoopbackServer server;
    server.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(100000000), "text/xml",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                          return sink.write("<r", 2);
                                      });
    });
    server.start();
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(test::runChild("fetchAndSayWhy",
                             {{"RESPONSE_BOUNDS_URL", server.url("/feed.xml")},
                              {"TESVARA_DEADLINE_SECONDS", "2"},
                              {"TESVARA_LOW_SPEED_SECONDS", "30"}},
                             &output),
              0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(output, "404 timed out");
    // Cut at the deadline, not by the low-speed rule's half minute.
    EXPECT_LT(seconds, 25.0);
}
