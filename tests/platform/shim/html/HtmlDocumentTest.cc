// test-labels: platform-dom
#include "platform/shim/html/HtmlDocument.h"

#include "platform/shim/html/HtmlNestingScan.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace tesvara::shim;

namespace {

std::string repeat(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(HtmlNestingScanTest, EstimatesNestingFromTags)
{
    struct Case {
        const char* html;
        size_t depth;
        size_t work;
    };
    const Case cases[] = {
        {"<div><div></div><div></div></div>", 2, 2},
        {"<DIV><Span>x</SPAN></div>", 2, 1},
        // Void, self-closed and implicitly closed elements do not nest.
        {"<p>a<p>b<li>c<li>d<img src=x><br/><svg><path/></svg>", 1, 1},
        // Raw text and comments hide their tags.
        {"<script>if (a<b) document.write('<div><div>')</script><div>", 1, 0},
        {"<!-- <div><div> --><style><div></style><div>", 1, 0},
        // Quoted values may hold '>' and '/'.
        {"<a title='<div>' href=\"a/>b\"><b>", 2, 1},
        {"<a href=/x/><b>", 2, 1},
        // End tags never take the depth below zero.
        {"</div></div><div>", 1, 0},
        {"<plaintext><div><div>", 0, 0},
        {"a < b and <3 and < div", 0, 0},
        {"<div", 1, 0},
    };
    for (const Case& c : cases) {
        const HtmlNestingScan scan = HtmlNestingScan::run(c.html, 100, 100);
        EXPECT_EQ(scan.maxDepth, c.depth) << c.html;
        EXPECT_EQ(scan.work, c.work) << c.html;
        EXPECT_TRUE(scan.withinLimits) << c.html;
    }
    EXPECT_FALSE(HtmlNestingScan::run(repeat("<div>", 11), 10, 1000).withinLimits);
    EXPECT_TRUE(HtmlNestingScan::run(repeat("<div>", 10), 10, 1000).withinLimits);
    // 0 + 1 + 2 + 3 for the four b, then 4 under each of 30 paragraphs.
    EXPECT_FALSE(HtmlNestingScan::run(repeat("<b>", 4) + repeat("<p>x", 30), 10, 125).withinLimits);
    EXPECT_TRUE(HtmlNestingScan::run(repeat("<b>", 4) + repeat("<p>x", 30), 10, 126).withinLimits);
}

TEST(HtmlDocumentTest, PagesThatWouldTieUpTheParserAreRefused)
{
    // Each would take the parser minutes and gigabytes.
    EXPECT_FALSE(HtmlDocument::parse(repeat("<div>", 100000)));
    EXPECT_FALSE(HtmlDocument::parse(repeat("<div>", 4000) + repeat("<p>x", 30000)));

    // A deep but reasonable page is served without recursion anywhere.
    const boost::shared_ptr<HtmlDocument> deep
        = HtmlDocument::parse(repeat("<div><span>", 1500) + "bottom" + repeat("</span></div>", 1500));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->getElementsByTagName("span").size(), 1500u);
    EXPECT_EQ(deep->body().innerText(), "bottom");
    const std::string markup = deep->documentElement().outerHtml();
    EXPECT_EQ(markup.size(), std::string("<html><head></head><body></body></html>").size()
                                 + 1500 * std::string("<div><span></span></div>").size() + 6);

    // A large flat page is fine.
    EXPECT_TRUE(HtmlDocument::parse(repeat("<div><p>item <a href=x>link</a><img src=y></p></div>\n", 20000)));
}

TEST(HtmlDocumentTest, TruncatedAndRandomInputParses)
{
    std::ifstream in(tesvara::test::fixturePath("html/page.html"), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    for (size_t length = 1; length < page.size(); length += 7) {
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page.substr(0, length));
        ASSERT_TRUE(document) << length;
        EXPECT_FALSE(document->documentElement().isNull()) << length;
        document->documentElement().innerText();
        document->documentElement().outerHtml();
    }

    std::mt19937 random(7);
    const std::string alphabet = "<>/=\"' !-abdipv\n&;#x\xC3\xA9\xFF";
    for (int round = 0; round < 200; ++round) {
        std::string noise(1 + random() % 400, ' ');
        for (char& c : noise)
            c = alphabet[random() % alphabet.size()];
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(noise);
        ASSERT_TRUE(document) << noise;
        document->documentElement().innerText();
        document->documentElement().outerHtml();
        document->getElementsByTagName("*");
    }
}

TEST(HtmlDocumentTest, ForeignAndUnknownElementNames)
{
    const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(
        "<My-Widget Data-X=1>w</My-Widget><svg viewBox='0 0 1 1'><foreignObject><p>in</p></foreignObject>"
        "<linearGradient/></svg><template id=t><b>hidden</b></template>");
    ASSERT_TRUE(document);
    const std::vector<HtmlNode> all = document->getElementsByTagName("*");
    std::vector<std::string> names;
    for (const HtmlNode& node : all)
        names.push_back(node.tagName());
    EXPECT_EQ(names, (std::vector<std::string>{"html", "head", "body", "my-widget", "svg", "foreignObject", "p",
                                               "linearGradient", "template", "b"}));
    std::string value;
    EXPECT_TRUE(all[3].getAttribute("data-x", value));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(all[4].getAttribute("viewBox", value));
    EXPECT_EQ(document->getElementsByTagName("FOREIGNOBJECT").size(), 1u);
    // Template contents are not shown.
    EXPECT_EQ(document->body().innerText(), "w\nin");
}

} // namespace
