// test-labels: core-text threads
// Function-local static expressions first used by many threads at once: each
// is built once, and every thread matches with the finished expression. The
// expressions of the URL parser and the HTML helpers are first used here, so
// this program must not touch them before the threads start.
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/Url.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;

namespace {

std::atomic<int> compilations{0};

Regex compileCounted(const wchar_t* pattern)
{
    ++compilations;
    // Hold the first builder inside its initialisation so the other threads
    // arrive while it is still under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Regex(pattern);
}

const Regex& itemIdExpression()
{
    static const Regex expression = compileCounted(L".*[?&]id=(\\d+).*");
    return expression;
}

// Releases every waiting thread at once.
class StartLine
{
public:
    explicit StartLine(int count) : waiting_(count) {}
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0)
            ready_.notify_all();
        else
            ready_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int waiting_;
};

} // namespace

TEST(StaticExpressionThreads, BuiltOnceAndMatchingOnEveryThread)
{
    const int threadCount = 8;
    StartLine start(threadCount);
    std::vector<std::string> failures(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &start, &failures] {
            std::string& failure = failures[t];
            auto check = [&failure](bool ok, const char* what) {
                if (!ok && failure.empty())
                    failure = what;
            };
            const std::wstring n = std::to_wstring(t);
            start.arriveAndWait();
            for (int round = 0; round < 20; ++round) {
                RegexMatch match;
                std::wstring id;
                check(itemIdExpression().search(L"http://h/view?x=1&id=" + n + L"0" + n, match) &&
                          match.getGroup(1, id) && id == n + L"0" + n,
                      "static expression");
                check(!itemIdExpression().test(L"http://h/view?id=x"), "static expression rejects");

                const Url url(L"http://www.site" + n + L".co.uk:80/p/" + n + L"?a=" + n + L"#f");
                check(url.flags == 31 && url.path == L"/p/" + n && url.query == L"a=" + n,
                      "url parse");
                check(url.getSiteName() == L"site" + n, "site name");

                check(htmlToText(L"a<br/>" + n + L"<i\n>b</i>&nbsp;") == L"a " + n + L"b ",
                      "htmlToText");
                check(lineBreaksToSpaces(L"a\r\n" + n + L"\r") == L"a " + n + L" ",
                      "lineBreaksToSpaces");
                check(htmlEntityDecode(xmlEscape(L"<" + n + L"&>")) == L"<" + n + L"&>",
                      "entity table");
                check(resolveUrl(L"http://h/a/b?q", L"?id=" + n) == L"http://h/a/b?id=" + n,
                      "resolveUrl");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(compilations.load(), 1);
}
