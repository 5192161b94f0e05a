// test-labels: hostile-input
// What a parse is charged: the same whatever the process parsed before.
#include "platform/shim/html/HtmlDocument.h"
#include "support/ChildProcess.h"
#include "support/HostilePages.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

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

} // namespace
