// test-labels: hostile-input
// Pages where every character or tag is a parse error, and pages that leave
// formatting open, end by the parse's own budgets at the sizes sites serve
// and ten times that. Apart from the other hostile pages, so that the two
// programs of large pages run side by side.
#include "platform/shim/html/HtmlDocument.h"
#include "support/HostilePages.h"
#include "support/OrdinaryPages.h"
#include "support/ProcessMemory.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

std::string parseOutcome(const std::string& html)
{
    std::string refusal;
    return HtmlDocument::parse(html, &refusal) ? "parsed" : refusal;
}

// Pages where every character or tag is a parse error end by the parse's
// own budgets at both sizes: the errors the parser records are charged what
// recording them costs it, and are let go of, so such a page no longer fills
// the memory a parse may hold. The sanitizer trees try the megabyte pages
// alone; the ten-megabyte ones, where the ceiling on a parse's memory takes
// over, are the release tree's (and bench/HtmlParseBench's).
TEST(HtmlParseErrorPages, EachEndsAtBothSizes)
{
    const struct {
        const char* name;
        const char* atOneMegabyte;
        const char* atTenMegabytes;
    } expected[] = {
        {"NUL bytes", "parsed", "parsed"},
        {"control characters", "parsed", "parsed"},
        {"C1 control characters", "parsed", "parsed"},
        {"U+FFFF", "parsed", "parsed"},
        {"text after a frameset", "parsed", "parsed"},
        {"end tags after the html end tag", "parsed", "parsed"},
        {"stray end tags after the html end tag", "parsed", "parsed"},
        {"comments", "parsed", "parsed"},
        {"a bold element left open in each paragraph", "parsed", "parsed"},
        // Counted as the pages its blocks take, it fits the ceiling at ten.
        {"font soup", "parsed", "parsed"},
        {"font soup guestbook", "takes too much work to parse", "takes too much work to parse"},
    };
    const std::vector<size_t> sizes = test::kSanitizerBuild ? std::vector<size_t>{1} : std::vector<size_t>{1, 10};
    for (const size_t megabytes : sizes) {
        std::vector<test::HostilePage> pages = test::parseErrorPages(megabytes << 20);
        pages.push_back({"font soup guestbook", [megabytes] { return test::fontSoupGuestbookOf(megabytes << 20); }});
        ASSERT_EQ(pages.size(), std::size(expected));
        for (size_t k = 0; k < pages.size(); ++k) {
            ASSERT_STREQ(pages[k].name, expected[k].name);
            EXPECT_EQ(parseOutcome(pages[k].make()),
                      megabytes == 1 ? expected[k].atOneMegabyte : expected[k].atTenMegabytes)
                << pages[k].name << " at " << megabytes << " MB";
        }
    }
}

// Pages whose every tag makes the parser walk all it holds open, or adopt
// the element before, end by the parse's own budgets (at a megabyte here;
// bench/HtmlParseBench has them at 10, 20 and 63 beside an article).
TEST(HtmlParseErrorPages, WalksEndByTheBudgets)
{
    const struct {
        const char* name;
        const char* outcome;
    } expected[] = {
        {"end tags that match nothing under 3,000 SVG groups", "takes too much work to parse"},
        {"end tags that match nothing after the html end tag", "parsed"},
        {"end tags that match nothing under 2,000 MathML identifiers", "takes too much work to parse"},
        {"NUL bytes under 4,000 divs", "takes too much work to parse"},
        {"bold closed across paragraphs", "parsed"},
        {"paragraph end tags in the body", "parsed"},
        {"nobr elements adopted one by one", "parsed"},
    };
    const std::vector<test::HostilePage> pages = test::walkPages(1 << 20);
    ASSERT_EQ(pages.size(), std::size(expected));
    for (size_t k = 0; k < pages.size(); ++k) {
        ASSERT_STREQ(pages[k].name, expected[k].name);
        EXPECT_EQ(parseOutcome(pages[k].make()), expected[k].outcome) << pages[k].name;
    }
}

// Each nobr element is adopted by the next, which lets blocks go among those
// still in use: the parse counts what it holds whatever that order, so at ten
// megabytes it stays under the ceiling by its own count, and the process's
// resident peak grows by no more than that count.
TEST(HtmlParseErrorPages, AdoptedElementsAreCountedAsTheyAreHeld)
{
    std::string html;
    for (const test::HostilePage& page : test::walkPages(10 << 20))
        if (std::string(page.name) == "nobr elements adopted one by one")
            html = page.make();
    ASSERT_FALSE(html.empty());
    // The peak so far is reset to what is resident now.
    const bool peakReset = test::resetPeakResident();
    const size_t before = test::processStatusBytes("VmRSS");
    std::string refusal;
    const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(html, &refusal);
    const size_t peak = test::processStatusBytes("VmHWM");
    EXPECT_TRUE(document || refusal == "builds too many elements") << refusal;
    const size_t counted = HtmlDocument::peakBytesForTesting();
    EXPECT_GT(counted, html.size());
    EXPECT_LE(counted, HtmlDocument::kMostMemoryBytes);
#if !defined(__SANITIZE_ADDRESS__)
    // (The sanitizer's shadow and its quarantine of freed blocks hold more.)
    ASSERT_TRUE(peakReset);
    EXPECT_LE(peak - before, counted);
    EXPECT_LT(peak, size_t(1) << 30);
#else
    (void)peakReset;
    (void)before;
    (void)peak;
#endif
}

} // namespace
