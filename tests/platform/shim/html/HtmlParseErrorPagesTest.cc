// test-labels: hostile-input
// Pages where every character or tag is a parse error, and pages that leave
// formatting open, end by the parse's own budgets at the sizes sites serve
// and ten times that. Apart from the other hostile pages, so that the two
// programs of large pages run side by side.
#include "platform/shim/html/HtmlDocument.h"
#include "support/HostilePages.h"
#include "support/OrdinaryPages.h"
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
        {"font soup", "parsed", "builds too many elements"},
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

} // namespace
