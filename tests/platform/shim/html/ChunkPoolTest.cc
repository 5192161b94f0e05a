// test-labels: platform-dom hostile-input threads
// The memory of the parses of pages waits for the next parse rather than
// going back to the system, within its bounds.
#include "platform/shim/html/ChunkPool.h"
#include "platform/shim/html/HtmlDocument.h"
#include "support/Fixtures.h"
#include "support/OrdinaryPages.h"
#include "support/ProcessMemory.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Once a set of ordinary pages has been parsed, parsing them again maps and
// unmaps nothing: every chunk they take waits for them.
TEST(ChunkPool, OrdinaryPagesParsedAgainMakeNoSystemCall)
{
    std::vector<std::string> pages;
    for (const char* fixture : {"html/page.html", "sites/flickr/results.html", "sites/youtube/results.html"}) {
        std::ifstream in(test::fixturePath(fixture), std::ios::binary);
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(pages.back().empty()) << fixture;
    }
    for (const test::OrdinaryPage& page : test::ordinaryPages(30 << 10))
        pages.push_back(page.make());
    const auto parseAll = [&] {
        for (const std::string& page : pages) {
            std::string refusal;
            EXPECT_TRUE(HtmlDocument::parse(page, &refusal)) << refusal;
        }
    };
    parseAll();
    const size_t before = ChunkPool::systemCallsForTesting();
    parseAll();
    EXPECT_EQ(ChunkPool::systemCallsForTesting(), before);
}

// Parses on several threads at once share what waits: each reads its pages
// as a parse alone reads them.
TEST(ChunkPool, PagesParsedOnSeveralThreadsAtOnceReadAsAlone)
{
    std::vector<std::string> pages;
    for (const test::OrdinaryPage& page : test::ordinaryPages(20 << 10))
        pages.push_back(page.make());
    // And one long enough to take chunks in large pages.
    pages.push_back(test::ordinaryPages(512 << 10).back().make());
    std::vector<std::string> alone;
    for (const std::string& page : pages) {
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page);
        ASSERT_TRUE(document);
        alone.push_back(document->documentElement().outerHtml());
    }
    std::vector<std::vector<std::string>> read(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < read.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round)
                for (size_t k = 0; k < pages.size(); ++k) {
                    // Each thread in its own order.
                    const std::string& page = pages[(k + t) % pages.size()];
                    const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page);
                    read[t].push_back(document ? document->documentElement().outerHtml() : std::string());
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < read.size(); ++t)
        for (size_t k = 0; k < read[t].size(); ++k)
            EXPECT_TRUE(read[t][k] == alone[(k + t) % pages.size()])
                << "thread " << t << ", page " << (k + t) % pages.size();
}

// A long page takes far more than may wait: once its document is gone, the
// process holds no more than what waits (and what the C library keeps of a
// copy of the text).
TEST(ChunkPool, ALongPageLeavesNoMoreThanWhatMayWait)
{
    if (test::kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow of the memory and its quarantine move the process's figures";
    std::string html;
    for (const test::OrdinaryPage& page : test::ordinaryPages(4 << 20))
        if (std::string(page.name) == "dense list items")
            html = page.make();
    ASSERT_FALSE(html.empty());
    const size_t before = test::processStatusBytes("VmRSS");
    std::string refusal;
    boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(html, &refusal);
    ASSERT_TRUE(document) << refusal;
    const size_t held = test::processStatusBytes("VmRSS");
    document.reset();
    const size_t after = test::processStatusBytes("VmRSS");
    const size_t mayWait = ChunkPool::kMostWaitingSmallBytes + ChunkPool::kMostWaitingHugeChunks * ChunkPool::kChunkBytes;
    EXPECT_GT(held, before + 2 * mayWait);
    EXPECT_LE(after, before + mayWait + 2 * html.size());
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizer, memory of the pool that no block holds reads as
// poison: a node of a document gone, after the next page has been parsed
// (its chunk waits behind the others), and the bytes after a document's
// node, before the next.
TEST(ChunkPoolDeathTest, ReadsWhereNoBlockIsAreReported)
{
    std::ifstream in(test::fixturePath("sites/flickr/results.html"), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    const auto read = [](const void* at) { return *static_cast<const volatile char*>(at); };
    EXPECT_DEATH(
        {
            const void* gone = HtmlDocument::parse(page)->documentElement().identity();
            HtmlDocument::parse("<p>next</p>");
            read(gone);
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page);
            read(static_cast<const char*>(document->documentElement().identity()) + sizeof(HtmlNodeData));
        },
        "use-after-poison");
}
#endif

} // namespace
