// test-labels: hostile-input
// Pages that open elements without closing them, in every way the parser
// allows, are parsed or refused at once, never after minutes.
#include "platform/shim/html/HtmlDocument.h"
#include "platform/shim/html/HtmlNestingScan.h"
#include "support/HostilePages.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tesvara;
using namespace tesvara::shim;

TEST(HtmlHostilePages, EachParsesOrIsRefusedAtOnce)
{
    for (const test::HostilePage& page : test::hostilePages(1 << 20)) {
        const auto start = std::chrono::steady_clock::now();
        HtmlDocument::parse(page.html);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A generous bound, under sanitizers: these took minutes before.
        EXPECT_LT(seconds, 10.0) << page.name;
    }
}

TEST(HtmlHostilePages, TheScanFollowsTheParsersRules)
{
    const struct {
        const char* html;
        size_t depth;
    } cases[] = {
        // A "/" does not close an HTML element ...
        {"<div/><div/><div/>", 3},
        // ... but does close SVG and MathML ones.
        {"<svg><g/><g/></svg><math><mi/></math>", 1},
        // An end tag closes back to the element of its name, or nothing.
        {"<div></b><div></b>", 2},
        {"<div><span><b></div><div>", 3},
        // "<!-->" and "<!--->" are whole comments; "--!>" ends one.
        {"<!--><div><div>", 2},
        {"<!---><div>", 1},
        {"<!-- x --!><div>", 1},
        {"<!-- <div> -- still a comment --><div>", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlNestingScan::run(c.html, 100, 100).maxDepth, c.depth) << c.html;
}
