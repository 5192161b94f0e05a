// test-labels: platform-browser hostile-input
// A page's server that keeps sending, however slowly, holds the page's load
// no longer than the loader's time cap.
#include "host/PageLoader.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using tesvara::host::PageLoader;

namespace {

// Two minutes' worth of bytes at the server's pace.
constexpr size_t kPageBytes = 2400;

} // namespace

TEST(PageLoader, AServerThatTricklesMeetsTheTimeCap)
{
    // Twenty bytes a second pass the low-speed rule, here an hour long; the
    // page, a byte every 50 ms, takes at least two minutes. Only the time
    // cap, two seconds here, can end the load sooner.
    ASSERT_EQ(::setenv("TESVARA_PAGE_LOAD_SECONDS", "2", 1), 0);
    ASSERT_EQ(::setenv("TESVARA_LOW_SPEED_SECONDS", "3600", 1), 0);
    std::atomic<bool> done{false};
    tesvara::test::LoopbackServer server;
    server.server().Get("/page.html", [&done](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html", [&done](size_t offset, httplib::DataSink& sink) {
            if (done)
                return false;
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (offset >= kPageBytes) {
                sink.done();
                return true;
            }
            return sink.write(offset == 0 ? "<" : "p", 1);
        });
    });
    server.start();

    std::string bytes, reason;
    const bool loaded = PageLoader::load(L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/page.html", bytes,
                                         &reason);
    done = true;
    EXPECT_FALSE(loaded) << bytes.size() << " bytes";
    EXPECT_EQ(reason, "no answer from the server (timed out)");
}
