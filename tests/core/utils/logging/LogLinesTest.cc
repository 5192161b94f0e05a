// test-labels: platform-net threads
#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/logging/Logger.h"

#include "support/Fixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

using namespace tesvara;

namespace {

// Drives the log from before its set-up to four threads writing at once, and compares the file
// with the expected text. The helpers rebuild a whole line from an index, a time and a thread id.
// The order of the steps matters: statements made before the configuration is applied are kept and
// written first, and each later check counts on the lines already in the file.
const double kStart = 1.0e9 + 0.75;

unsigned long threadId()
{
    // The kernel's id of the calling thread, the number that follows the T in a line.
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

std::string clockText(double seconds)
{
    // The cast cuts the fraction off, so the .75 in kStart makes a log that rounds to the nearest
    // second fail.
    const time_t whole = static_cast<time_t>(seconds);
    struct tm local = {};
    // Local time on both sides keeps the test independent of the machine's time zone.
    localtime_r(&whole, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string line(size_t index, double time, unsigned long thread, const std::string& text)
{
    return "[" + std::to_string(index) + "] [" + clockText(time) + "] [T" + std::to_string(thread) + "] " + text;
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);)
        lines.push_back(text);
    return lines;
}

} // namespace

TEST(LogLines, KeptLinesThenTheStartLineThenLiveLines)
{
    test::TestClock clock(kStart);
    ManualThreadQueue queue;
    const unsigned long self = threadId();

    // Before the set-up every statement passes and is kept, up to a bound;
    // the time and thread are those of the statement.
    EXPECT_EQ(getLogLevelThreshold().load(), 0);
    const size_t kept = Logger::kMaxKeptMessages;
    // With the worker's line this makes kept + 3 statements, three over the bound, so backlog 0, 1
    // and 2 go and backlog 3 comes first.
    for (size_t i = 0; i < kept + 2; ++i)
        TLOG_PERF << "backlog " << i;
    unsigned long worker = 0;
    // Joined at once, so that the worker's statement is the last one kept and its id can be read
    // without a lock.
    std::thread([&] {
        worker = threadId();
        TLOG_INFO << "from a worker";
    }).join();
    EXPECT_NE(worker, self);

    // The configuration names a log file in the working folder.
    test::TempDir dir;
    // Must come before the set-up, or the file would be created in another folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // One hour, one minute and one second, so that each part of the clock text differs between
    // kept and live lines.
    clock.step(3661);
    ConfigManager::getInstance()->fetchConfigFile(fromUtf8(test::fixturePath("config/logging-debug.xml")));
    // The threshold stays 0 until the set-up has run, so a change ends the loop.
    while (getLogLevelThreshold().load() == 0 && queue.waitForJobs(10))
        queue.runUntilIdle();
    EXPECT_EQ(getLogLevelThreshold().load(), 4000);

    TLOG_DEBUG << "live " << std::wstring(L"caf\u00e9");
    TLOG_PERF << "below the threshold";
    // The statement's own line end must not be doubled: an extra empty line would raise the count
    // below.
    TLOG_ERROR << "already ended\n";

    const std::vector<std::string> lines = readLines(dir.file("tesvara-test.log"));
    // The kept lines, the start line, the debug line and the error line; the perf line is held
    // back.
    ASSERT_EQ(lines.size(), kept + 3);
    // The oldest kept lines were dropped; the index counts written lines.
    EXPECT_EQ(lines[0], line(1, kStart, self, "[perf] backlog 3"));
    EXPECT_EQ(lines[kept - 2], line(kept - 1, kStart, self, "[perf] backlog " + std::to_string(kept + 1)));
    EXPECT_EQ(lines[kept - 1], line(kept, kStart, worker, "[info] from a worker"));
    const double later = kStart + 3661;
    EXPECT_EQ(lines[kept], line(kept + 1, later, self, "[debug] --------- LOGGING STARTS ---------"));
    EXPECT_EQ(lines[kept + 1], line(kept + 2, later, self, "[debug] live caf\xc3\xa9"));
    EXPECT_EQ(lines[kept + 2], line(kept + 3, later, self, "[error] already ended"));

    // Set up once per process: applying again changes nothing.
    ConfigManager::getInstance()->fetchConfigFile(fromUtf8(test::fixturePath("config/logging-debug.xml")));
    while (queue.waitForJobs(0.5))
        queue.runUntilIdle();
    EXPECT_EQ(readLines(dir.file("tesvara-test.log")).size(), kept + 3);

    // Lines written at once from several threads in the same second stay
    // whole, each with its own index and its writer's thread.
    std::vector<unsigned long> writers(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < writers.size(); ++t)
        threads.emplace_back([&writers, t] {
            // Each thread writes only its own element, and the joins come before the reads, so no
            // lock is needed.
            writers[t] = threadId();
            for (int i = 0; i < 50; ++i)
                TLOG_ERROR << "writer " << t << " line " << i;
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> all = readLines(dir.file("tesvara-test.log"));
    ASSERT_EQ(all.size(), kept + 3 + 200);
    // The writers may interleave freely, but each one's lines must come in its own order, so a
    // counter per writer gives the number expected next.
    std::vector<int> next(writers.size(), 0);
    for (size_t n = kept + 3; n < all.size(); ++n) {
        const std::string& text = all[n];
        const size_t at = text.find("] [error] writer ");
        ASSERT_NE(at, std::string::npos) << text;
        // The searched text is 17 characters long, so the writer's digit follows it; one digit is
        // enough for four writers.
        const size_t t = static_cast<size_t>(text[at + 17] - '0');
        ASSERT_LT(t, writers.size()) << text;
        EXPECT_EQ(text, line(n + 1, later, writers[t], "[error] writer " + std::to_string(t) + " line "
                                                           + std::to_string(next[t]++)));
    }
    ASSERT_EQ(chdir("/"), 0);
}
