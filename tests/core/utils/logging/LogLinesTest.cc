// test-labels: platform-net threads
#include "core/utils/ConfigManager.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/logging/Logger.h"

#include "platform/ie/CXmlDomDocument.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

using namespace tesvara;

namespace {

unsigned long threadId()
{
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "[index] [hh:mm:ss] [Tthread] text", with the time near now.
void expectLine(const std::string& line, size_t index, unsigned long thread, const std::string& text)
{
    static const std::regex shape(R"(\[(\d+)\] \[(\d\d):(\d\d):(\d\d)\] \[T(\d+)\] (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    EXPECT_EQ(std::stoul(m[1]), index) << line;
    EXPECT_EQ(std::stoul(m[5]), thread) << line;
    EXPECT_EQ(m[6].str(), text) << line;
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    const int written = std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stoi(m[4]);
    const int current = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_LE((current - written + 86400) % 86400, 60) << line;
}

} // namespace

TEST(LogLines, KeptLinesThenTheStartLineThenLiveLines)
{
    // Before the set-up every statement passes and is kept, up to a bound.
    EXPECT_EQ(getLogLevelThreshold().load(), 0);
    const size_t kept = Logger::kMaxKeptMessages;
    for (size_t i = 0; i < kept + 2; ++i)
        TLOG_PERF << "backlog " << i;
    unsigned long worker = 0;
    std::thread([&] {
        worker = threadId();
        TLOG_INFO << "from a worker";
    }).join();

    char dir[] = "/tmp/tesvara-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    std::ifstream in(test::fixturePath("config/logging-debug.xml"), std::ios::binary);
    const std::vector<char> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(body));
    EXPECT_EQ(getLogLevelThreshold().load(), 4000);

    TLOG_DEBUG << "live " << std::wstring(L"caf\u00e9");
    TLOG_PERF << "below the threshold";
    TLOG_ERROR << "already ended\n";

    const std::vector<std::string> lines = readLines(std::string(dir) + "/tesvara-test.log");
    ASSERT_EQ(lines.size(), kept + 3);
    const unsigned long self = threadId();
    // The oldest kept lines were dropped; the index counts written lines.
    expectLine(lines[0], 1, self, "[perf] backlog 3");
    expectLine(lines[kept - 2], kept - 1, self, "[perf] backlog " + std::to_string(kept + 1));
    expectLine(lines[kept - 1], kept, worker, "[info] from a worker");
    expectLine(lines[kept], kept + 1, self, "[debug] --------- LOGGING STARTS ---------");
    expectLine(lines[kept + 1], kept + 2, self, "[debug] live caf\xc3\xa9");
    expectLine(lines[kept + 2], kept + 3, self, "[error] already ended");

    // Set up once per process: applying again changes nothing.
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(body));
    EXPECT_EQ(readLines(std::string(dir) + "/tesvara-test.log").size(), kept + 3);

    unlink((std::string(dir) + "/tesvara-test.log").c_str());
    rmdir(dir);
}
