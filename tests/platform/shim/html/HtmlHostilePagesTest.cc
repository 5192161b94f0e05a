// test-labels: hostile-input hostile-input-2
// Pages that open elements without closing them, in every way the parser
// allows, are parsed or refused, with the limit they met named.
#include "platform/shim/html/HtmlDocument.h"
#include "platform/shim/html/HtmlNestingScan.h"
#include "support/HostilePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tesvara;
using namespace tesvara::shim;

// How long each takes is bench/HtmlParseBench's to say; here each ends,
// and a refusal says why.
TEST(HtmlHostilePages, EachParsesOrIsRefusedWithAReason)
{
    for (const test::HostilePage& page : test::hostilePages(1 << 20)) {
        std::string refusal;
        if (!HtmlDocument::parse(page.html, &refusal)) {
            EXPECT_NE(refusal, "") << page.name;
        }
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
        // A breakout tag ends SVG and MathML content ...
        {"<svg><g><div/><div/><div/>", 3},
        {"<math><mrow><div/><div/><div/>", 3},
        // ... and the children of integration points are HTML, but for
        // MathML's glyphs.
        {"<svg><foreignObject><div/><div/>", 4},
        {"<svg><desc><g/>", 3},
        {"<math><mi><mglyph/><div/>", 3},
        {"<svg><foreignObject><style><div></style><div>", 3},
        // An end tag does not close across a scope boundary.
        {"<div><object></div><div>", 3},
        {"<div><table></div><div>", 3},
        // Within the scope it closes what lies above its element, and an
        // end tag of another kind stops at a block.
        {"<ul><li><div></ul><ul><li><div></ul>", 2},
        {"<span><div></span><span>", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlNestingScan::run(c.html, 100, 100).maxDepth, c.depth) << c.html;
}

TEST(HtmlHostilePages, ARefusalNamesTheLimit)
{
    const size_t bytes = 1 << 20;
    const struct {
        const char* name;
        const char* refusal;
    } expected[] = {
        {"self-closed tags in SVG", "nested too deeply"},
        {"self-closed tags in MathML", "nested too deeply"},
        {"self-closed tags in a foreign object", "nested too deeply"},
        {"end tags across a scope boundary", "nested too deeply"},
        {"formatting elements reopened in every paragraph", "builds too many elements"},
    };
    const std::vector<test::HostilePage> pages = test::hostilePages(bytes);
    for (const auto& e : expected) {
        const auto page = std::find_if(pages.begin(), pages.end(),
                                       [&](const test::HostilePage& p) { return std::string(p.name) == e.name; });
        ASSERT_NE(page, pages.end()) << e.name;
        std::string refusal;
        EXPECT_FALSE(HtmlDocument::parse(page->html, &refusal)) << e.name;
        EXPECT_EQ(refusal, e.refusal) << e.name;
    }

    // Dense ordinary markup of the same size stays well within the bounds.
    std::string links = "<ul>";
    while (links.size() < bytes)
        links += "<li><a href=x>y</a> <b>z</b>";
    std::string refusal;
    EXPECT_TRUE(HtmlDocument::parse(links, &refusal)) << refusal;
}
