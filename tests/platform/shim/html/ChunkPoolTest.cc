// test-labels: platform-dom hostile-input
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

} // namespace
