// test-labels: hostile-input
// What a parse holds as the process sees it: within what the parse counts,
// no more than its page needs, given back when its document goes, mapped
// once rather than over and over; and what it is charged, the same whatever
// the process parsed before.
#include "platform/shim/html/ChunkPool.h"
#include "platform/shim/html/HtmlDocument.h"
#include "support/ChildProcess.h"
#include "support/HostilePages.h"
#include "support/OrdinaryPages.h"
#include "support/ProcessMemory.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

const size_t kMegabyte = size_t(1) << 20;

// Bold elements of sixteen attributes, 350 of them made again in each of 40
// paragraphs: the work charged is within 2 % of what a page of its size may
// take.
const int kNearLimitBolds = 350;
const int kNearLimitParagraphs = 40;

std::string verdictOf(const std::string& html)
{
    std::string refusal;
    const bool parsed = HtmlDocument::parse(html, &refusal) != nullptr;
    return (parsed ? std::string("parsed") : refusal) + ", work " + std::to_string(HtmlDocument::workForTesting());
}

TESVARA_CHILD_MAIN(verdictAlone)
{
    std::cout << verdictOf(test::sixteenAttributeBoldsReopened(kNearLimitBolds, kNearLimitParagraphs));
    return 0;
}

// The page near its work limit is charged the same, and so given the same
// verdict, in a process of its own and after pages whose copies of such
// elements wait in the pool: a block the parser has not filled yet is never
// read as a node.
TEST(HtmlParseMemory, AVerdictIsTheSameAloneAndAfterOtherPages)
{
    const std::string page = test::sixteenAttributeBoldsReopened(kNearLimitBolds, kNearLimitParagraphs);
    std::string alone;
    ASSERT_EQ(test::runChild("verdictAlone", {}, &alone), 0);
    EXPECT_EQ(alone.compare(0, 7, "parsed,"), 0) << alone;
    const uint64_t limit = (uint64_t(1) << 27) + 128 * uint64_t(page.size());
    EXPECT_GT(HtmlDocument::parse(page) ? HtmlDocument::workForTesting() : 0, limit / 50 * 49) << alone;
    for (const std::string& before : {test::sixteenAttributeBoldsReopened(500, 40), test::sixteenAttributeBoldsReopened(64, 2000), page}) {
        HtmlDocument::parse(before);
        EXPECT_EQ(verdictOf(page), alone);
    }
}

TESVARA_CHILD_MAIN(peakOverCount)
{
    // The libraries and the pool's first chunks in place, as a tiny page
    // leaves them; the page made before the peak is read.
    HtmlDocument::parse("<p>tiny</p>");
    const std::string name = std::getenv("PAGE");
    const size_t bytes = std::stoul(std::getenv("MEGABYTES")) * kMegabyte;
    std::vector<test::OrdinaryPage> pages = test::manySizedPages(bytes);
    for (const test::OrdinaryPage& page : test::ordinaryPages(bytes))
        if (std::string(page.name) == "article")
            pages.push_back(page);
    for (const test::OrdinaryPage& page : test::longTextPages(bytes))
        pages.push_back(page);
    pages.push_back({"lines ended by breaks", [bytes] { return test::repeatedTo(bytes, "", "A line<br>\n"); }});
    std::string html;
    for (const test::OrdinaryPage& page : pages)
        if (page.name == name)
            html = page.make();
    if (html.empty() || !test::resetPeakResident())
        return 1;
    const size_t before = test::processStatusBytes("VmHWM");
    std::string refusal;
    const bool parsed = HtmlDocument::parse(html, &refusal) != nullptr;
    const size_t grown = test::processStatusBytes("VmHWM") - before;
    // The count holds the page's bytes, resident before the parse.
    std::cout << grown << " " << HtmlDocument::peakBytesForTesting() - html.size() << " "
              << (parsed ? "parsed" : refusal);
    return 0;
}

// What the parse of a page in a process of its own held, as peakOverCount
// reports it: the growth of the process's peak, the peak the parse counted
// (the page's bytes apart) and its verdict.
struct ParsedAlone {
    size_t grown = 0;
    size_t counted = 0;
    std::string verdict;
    std::string report;
};

ParsedAlone parseAlone(const std::string& page, size_t megabytes)
{
    ParsedAlone parsed;
    EXPECT_EQ(test::runChild("peakOverCount", {{"PAGE", page}, {"MEGABYTES", std::to_string(megabytes)}}, &parsed.report), 0)
        << page << " at " << megabytes << " MB";
    std::istringstream read(parsed.report);
    read >> parsed.grown >> parsed.counted >> std::ws;
    std::getline(read, parsed.verdict);
    return parsed;
}

// Each page in a process of its own: its peak over what a tiny page left
// stays within what the parse counted, refused or not (a parse near the
// ceiling then holds no more than the ceiling).
TEST(HtmlParseMemory, ThePeakOfAProcessStaysWithinTheCount)
{
    if (test::kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow of the memory and its quarantine move the process's figures";
    // What the count leaves out: the parser's few blocks of the C library's
    // own and the stacks of its frames.
    const size_t slack = 4 * kMegabyte;
    for (const char* page : {"article", "attributes of many sizes", "texts of many sizes"})
        for (const size_t megabytes : {10, 60}) {
            const ParsedAlone parsed = parseAlone(page, megabytes);
            EXPECT_GT(parsed.counted, size_t(20) * kMegabyte) << page << " at " << megabytes << " MB: " << parsed.report;
            EXPECT_LE(parsed.grown, parsed.counted + slack) << page << " at " << megabytes << " MB: " << parsed.report;
        }
}

// A page of one long text, in a process of its own, holds at its peak
// within a tenth of what the text needs beside the page: the text the
// parser reads, the buffer it gathers the text in (which doubles from five
// bytes as it grows) and the text's string made from it; not the buffers it
// outgrew, nor the buffer once the string is made.
TEST(HtmlParseMemory, ALongTextPeaksAtWhatItNeeds)
{
    if (test::kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow of the memory and its quarantine move the process's figures";
    for (const auto& [page, megabytes] : {std::pair{"a log in a pre", 60}, std::pair{"lines in a table", 63}}) {
        const ParsedAlone parsed = parseAlone(page, megabytes);
        const size_t text = megabytes * kMegabyte;
        size_t buffer = 5;
        while (buffer < text)
            buffer *= 2;
        const size_t needs = 2 * text + buffer;
        EXPECT_EQ(parsed.verdict, "parsed") << page << ": " << parsed.report;
        EXPECT_LE(parsed.counted, needs + needs / 10) << page << ": " << parsed.report;
        EXPECT_LE(parsed.grown, needs + needs / 10) << page << ": " << parsed.report;
    }
}

// Lines each ended by a break, 25 MB of them, in a process of its own,
// build within 6 % of the most a parse may hold: the old copies of the
// body's list of children, each half the next, were enough to have them
// refused.
TEST(HtmlParseMemory, LinesOfBreaksNearTheCeilingParse)
{
    if (test::kSanitizerBuild)
        GTEST_SKIP() << "the gaps the sanitizer build leaves between a document's blocks take it past the ceiling";
    const ParsedAlone parsed = parseAlone("lines ended by breaks", 25);
    EXPECT_EQ(parsed.verdict, "parsed") << parsed.report;
}

TESVARA_CHILD_MAIN(longLivedProcess)
{
    std::vector<std::string> small;
    for (size_t kilobytes = 1; kilobytes <= 40; kilobytes += 3)
        for (const test::OrdinaryPage& page : test::ordinaryPages(kilobytes << 10))
            small.push_back(page.make());
    const auto parseSmallPages = [&] {
        for (size_t k = 0; k < 1000; ++k)
            HtmlDocument::parse(small[k % small.size()]);
    };
    parseSmallPages();
    const size_t before = test::processStatusBytes("VmRSS");
    for (const test::OrdinaryPage& page : test::manySizedPages(60 * kMegabyte))
        if (std::string(page.name) == "texts of many sizes") {
            const std::string html = page.make();
            std::string refusal;
            std::cout << (HtmlDocument::parse(html, &refusal) ? std::string("parsed") : refusal) << "\n";
        }
    const size_t after = test::processStatusBytes("VmRSS");
    parseSmallPages();
    const size_t again = test::processStatusBytes("VmRSS");
    std::cout << before << " " << after << " " << again;
    return 0;
}

// A process that parses page after page holds at most 40 MB more once a
// long page's document is gone (what may wait in the pool included), and
// still once small pages follow.
TEST(HtmlParseMemory, ALongLivedProcessGetsALongPagesMemoryBack)
{
    if (test::kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow of the memory and its quarantine move the process's figures";
    std::string report;
    ASSERT_EQ(test::runChild("longLivedProcess", {}, &report), 0);
    std::istringstream read(report);
    std::string texts;
    std::getline(read, texts);
    size_t before = 0;
    size_t after = 0;
    size_t again = 0;
    read >> before >> after >> again;
    EXPECT_EQ(texts, "parsed") << report;
    ASSERT_GT(before, 0u) << report;
    EXPECT_LE(after, before + 40 * kMegabyte) << report;
    EXPECT_LE(again, before + 40 * kMegabyte) << report;
}

// Each error under a stack grown past what a chunk's block holds copies the
// stack into a block of its own, one a little larger than the last, and
// lets the one before go: the mapping of one is taken again for the next.
TEST(HtmlParseMemory, AStackGrowingAtEachErrorMapsAFewTimes)
{
    const std::string html = test::repeatedTo(10 * kMegabyte, "<table>", "<b>x");
    const size_t before = ChunkPool::systemCallsForTesting();
    std::string refusal;
    EXPECT_FALSE(HtmlDocument::parse(html, &refusal));
    EXPECT_EQ(refusal, "takes too much work to parse");
    // Some tens: the chunks of the parse's first blocks, and a mapping for
    // each eighth the copy of the stack grows by.
    EXPECT_LT(ChunkPool::systemCallsForTesting() - before, 200u);
}

} // namespace
