// test-labels: platform-dom
#include "platform/shim/html/HtmlDocument.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace tesvara::shim;

namespace {

// Feeds the parser oversized, malformed and oddly named pages and checks both what it refuses and
// what it builds. A page is made as a string, often by repeating a short piece, and then parsed;
// the tree is queried by tag name, attribute, text or markup. A refused parse yields a null
// pointer and puts its reason in the string passed in, which is compared word for word.
std::string repeat(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(HtmlDocumentTest, PagesThatWouldTieUpTheParserAreRefused)
{
    // Each would take the parser minutes and gigabytes.
    std::string refusal;
    EXPECT_FALSE(HtmlDocument::parse(repeat("<div>", 100000), &refusal));
    EXPECT_EQ(refusal, "takes too much work to parse");
    // A new <p> closes the one before it, so the 30,000 paragraphs are siblings under 4,000 open
    // divs. That is less deep than the 4,200 spans further down, and the reason given is work, not
    // depth.
    EXPECT_FALSE(HtmlDocument::parse(repeat("<div>", 4000) + repeat("<p>x", 30000), &refusal));
    EXPECT_EQ(refusal, "takes too much work to parse");

    // A deep page is served without recursion anywhere ...
    const boost::shared_ptr<HtmlDocument> deep
        = HtmlDocument::parse(repeat("<div><span>", 500) + "bottom" + repeat("</span></div>", 500));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->getElementsByTagName("span").size(), 500u);
    EXPECT_EQ(deep->body().innerText(), "bottom");
    const std::string markup = deep->documentElement().outerHtml();
    // The parser adds html, head and body itself, 39 characters; 500 pairs of 24 and the 6 of
    // "bottom" make 12,045 in all.
    EXPECT_EQ(markup.size(), std::string("<html><head></head><body></body></html>").size()
                                 + 500 * std::string("<div><span></span></div>").size() + 6);

    // ... but one nested deeper than any page is refused, though a long text
    // before it leaves the parser the work to build it.
    EXPECT_FALSE(HtmlDocument::parse(std::string(1 << 20, 'x') + repeat("<span>", 4200) + repeat("</span>", 4200),
                                     &refusal));
    EXPECT_EQ(refusal, "nested too deeply");

    // A large flat page is fine.
    EXPECT_TRUE(HtmlDocument::parse(repeat("<div><p>item <a href=x>link</a><img src=y></p></div>\n", 20000)));
}

TEST(HtmlDocumentTest, WhatTheCallerHoldsAfterTheParseCountsInItsMemory)
{
    // 47 bytes a line, so 94,000 in all. The third case below leaves just that much under the
    // limit, less than 24 bytes for each of the 4,000 p and a elements, and is refused.
    const std::string page = repeat("<p>A paragraph with <a href=/x>a link</a>.</p>\n", 2000);
    const struct {
        size_t heldAfter;
        const char* outcome;
    } cases[] = {
        {0, "parsed"},
        // The page's wide text.
        {page.size() * sizeof(wchar_t), "parsed"},
        {HtmlDocument::kMostMemoryBytes - page.size(), "builds too many elements"},
        {HtmlDocument::kMostMemoryBytes, "builds too many elements"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        const bool parsed = HtmlDocument::parse(page, &refusal, std::string_view(), c.heldAfter) != nullptr;
        // One comparison covers both outcomes: a refusal shows its reason in place of "parsed".
        EXPECT_EQ(parsed ? std::string("parsed") : refusal, c.outcome) << c.heldAfter;
    }
}

TEST(HtmlDocumentTest, RepeatedAttributesLeaveTheOthersAlone)
{
    // Also after many errors, which the parse lets go of as they come.
    for (const std::string& before : {std::string(), repeat(std::string(1, '\0') + "</x><img a a>", 3000)}) {
        // Each of the 3,000 repeats brings a NUL byte, an end tag that matches nothing and a
        // doubled attribute. The NUL is built by count because a plain literal would end at it.
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(
            before + "<input type=checkbox checked checked disabled><a class=x class href=/p>p</a>");
        ASSERT_TRUE(document);
        const std::vector<HtmlNode> input = document->getElementsByTagName("input");
        ASSERT_EQ(input.size(), 1u);
        // The first of a repeated attribute stays, in source order, and one without a value reads
        // as an empty string.
        EXPECT_EQ(input[0].attributes(), (std::vector<std::pair<std::string, std::string>>{
                                             {"type", "checkbox"}, {"checked", ""}, {"disabled", ""}}));
        std::string href;
        EXPECT_TRUE(document->getElementsByTagName("a")[0].getAttribute("href", href));
        EXPECT_EQ(href, "/p");
    }
}

TEST(HtmlDocumentTest, TruncatedAndRandomInputParses)
{
    std::ifstream in(tesvara::test::fixturePath("html/page.html"), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing fixture reads as an empty string, and the loop below would then pass without
    // parsing anything.
    ASSERT_FALSE(page.empty());
    for (size_t length = 1; length < page.size(); length += 7) {
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page.substr(0, length));
        ASSERT_TRUE(document) << length;
        EXPECT_FALSE(document->documentElement().isNull()) << length;
        // The results are dropped: walking the tree of a cut page only has to finish.
        document->documentElement().innerText();
        document->documentElement().outerHtml();
    }

    // The fixed seed gives the same noise on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    // Bytes are drawn singly, so the two that form "é" mostly land apart and, like 0xFF, make
    // invalid UTF-8.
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
    // Names come in document order. HTML names are lowercased while SVG ones keep their capitals,
    // and the template's <b> is listed too.
    EXPECT_EQ(names, (std::vector<std::string>{"html", "head", "body", "my-widget", "svg", "foreignObject", "p",
                                               "linearGradient", "template", "b"}));
    std::string value;
    EXPECT_TRUE(all[3].getAttribute("data-x", value));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(all[4].getAttribute("viewBox", value));
    // The lookup ignores case, even for a name stored with capitals.
    EXPECT_EQ(document->getElementsByTagName("FOREIGNOBJECT").size(), 1u);
    // Template contents are not shown.
    EXPECT_EQ(document->body().innerText(), "w\nin");
}

} // namespace
