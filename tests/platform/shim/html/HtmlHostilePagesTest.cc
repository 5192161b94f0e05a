// test-labels: hostile-input
// Pages made to tie up the parser are parsed or refused, with the limit they
// met named; ordinary pages of any size and shape are parsed.
#include "platform/shim/html/HtmlDocument.h"
#include "support/Fixtures.h"
#include "support/HostilePages.h"
#include "support/OrdinaryPages.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// U+FFFD in UTF-8, as the page's text holds it.
const char kReplacementCharacter[] = "\xef\xbf\xbd";

std::string parseOutcome(const std::string& html)
{
    std::string refusal;
    return HtmlDocument::parse(html, &refusal) ? "parsed" : refusal;
}

// How long each takes is bench/HtmlParseBench's to say; here each ends, and
// a refusal names the limit.
TEST(HtmlHostilePages, EachIsParsedOrRefusedWithTheLimitNamed)
{
    const std::map<std::string, std::string> expected = {
        {"plain deep nesting", "takes too much work to parse"},
        {"self-closed non-void elements", "takes too much work to parse"},
        {"stray end tags", "takes too much work to parse"},
        {"after a whole comment", "takes too much work to parse"},
        {"after a short comment", "takes too much work to parse"},
        // Counted as the pages its blocks take (no longer with a C library's
        // block header each), it fits the memory of a megabyte's parse.
        {"formatting elements under paragraphs", "parsed"},
        {"nested tables", "takes too much work to parse"},
        {"self-closed tags in SVG", "takes too much work to parse"},
        {"self-closed tags in MathML", "takes too much work to parse"},
        {"self-closed tags in a foreign object", "takes too much work to parse"},
        {"end tags across a scope boundary", "takes too much work to parse"},
        {"formatting elements reopened in every paragraph", "takes too much work to parse"},
        {"option groups nested in the body", "takes too much work to parse"},
        {"open spans under end tags that match nothing", "takes too much work to parse"},
        {"sections after a font that leaves SVG", "takes too much work to parse"},
        {"ruby base outside ruby", "takes too much work to parse"},
        {"ruby text outside ruby", "takes too much work to parse"},
        {"ruby text containers outside ruby", "takes too much work to parse"},
        {"ruby parentheses outside ruby", "takes too much work to parse"},
        {"text deep under a formatting element", "takes too much work to parse"},
        {"formatting elements told apart by an attribute", "takes too much work to parse"},
        {"formatting elements with hundreds of attributes", "takes too much work to parse"},
        {"html tags adding attributes", "too many attributes on one element"},
        {"body tags adding attributes", "too many attributes on one element"},
        {"one tag with distinct attributes", "too many attributes on one element"},
        {"one tag repeating an attribute", "parsed"},
        {"long SVG names under end tags that match nothing", "takes too much work to parse"},
        {"plain dense markup", "parsed"},
        {"a long attribute name and a short one repeated", "takes too much work to parse"},
    };
    for (const test::HostilePage& page : test::hostilePages(1 << 20)) {
        const auto want = expected.find(page.name);
        ASSERT_NE(want, expected.end()) << page.name;
        EXPECT_EQ(parseOutcome(page.make()), want->second) << page.name;
    }
}

// Foreign elements cost the parser a walk through them only where an end tag
// does not match the current node: nested drawings as deep as the tree may
// nest are parsed whole.
TEST(HtmlHostilePages, DeepClosedForeignElementsAreParsed)
{
    for (const char* name : {"svg", "math"}) {
        std::string html = "<body>";
        for (int i = 0; i < 3550; ++i)
            html += std::string("<") + name + ">";
        for (int i = 0; i < 3550; ++i)
            html += std::string("</") + name + ">";
        html += "<p>after</p>";
        std::string refusal;
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(html, &refusal);
        ASSERT_TRUE(document) << name << ": " << refusal;
        EXPECT_EQ(document->getElementsByTagName(name).size(), 3550u) << name;
        // All closed: the paragraph after them is the body's.
        const std::vector<HtmlNode> after = document->getElementsByTagName("p");
        ASSERT_EQ(after.size(), 1u) << name;
        EXPECT_EQ(after[0].parentElement().tagName(), "body") << name;
    }
    // The same elements left open, each closed by an end tag that matches
    // none of them, make the parser compare every one at every end tag.
    std::string unmatched = "<body>";
    for (int i = 0; i < 3550; ++i)
        unmatched += "<svg>";
    for (int i = 0; i < 20000; ++i)
        unmatched += "</x>";
    EXPECT_EQ(parseOutcome(unmatched), "takes too much work to parse");
}

TEST(HtmlHostilePages, OrdinaryShapesAreNeverRefused)
{
    const auto repeated = [](const std::string& head, const std::string& piece, size_t times) {
        std::string out = head;
        for (size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    std::string layout;
    for (int i = 0; i < 40; ++i)
        layout += "<div class=l" + std::to_string(i) + ">";
    const struct {
        const char* name;
        std::string html;
        const char* tag;
        size_t count;
    } pages[] = {
        // A gallery whose links close across the block they hold: the parser
        // closes each link there, so nothing stays open from item to item.
        {"misnested gallery",
         repeated("", "<a href=/photo/1><div class=item><img src=/t/1.jpg>A photo</a> by <b>someone</b></div>\n", 4200),
         "a", 8400},
        {"misnested fonts", repeated("", "<font color=red><div>x</font></div>\n", 4200), "font", 8400},
        {"long listing under a deep layout",
         layout + repeated("<ul>", "<li><a href=/v?id=1 title='A clip'><img src=/i.jpg></a><span>0:31</span></li>\n", 12000),
         "li", 12000},
        {"long table", repeated("<table>", "<tr><td><a href=/x>x</a><td>1<td><i>note</i>\n", 20000), "td", 60000},
        {"nested lists", repeated("", "<ul><li>a<ul><li>b<ol><li>c</ol></ul></ul>\n", 10000), "li", 30000},
        {"paragraphs with formatting", repeated("", "<p>Some <b>bold <i>and</b> italic</i> text\n", 20000), "p", 20000},
    };
    for (const auto& page : pages) {
        std::string refusal;
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page.html, &refusal);
        ASSERT_TRUE(document) << page.name << ": " << refusal;
        EXPECT_EQ(document->getElementsByTagName(page.tag).size(), page.count) << page.name;
    }

    // An article of ten megabytes, the size the pages of errors are tried
    // at, and one of thirty with the wide text the page loader makes of it
    // afterwards: the C library gives back what the parser let go of. The
    // sanitizer trees try the ten alone (a parse of ten already may hold no
    // more than the ceiling); the thirty is the release tree's, and
    // bench/HtmlParseBench's.
    const std::vector<size_t> sizes = test::kSanitizerBuild ? std::vector<size_t>{10} : std::vector<size_t>{10, 30};
    size_t articles = 0;
    for (const size_t megabytes : sizes)
        for (const test::OrdinaryPage& page : test::ordinaryPages(megabytes << 20))
            if (std::string(page.name) == "article") {
                ++articles;
                const std::string html = page.make();
                std::string refusal;
                const boost::shared_ptr<HtmlDocument> document
                    = HtmlDocument::parse(html, &refusal, std::string_view(), html.size() * sizeof(wchar_t));
                ASSERT_TRUE(document) << megabytes << " MB: " << refusal;
                EXPECT_GT(document->getElementsByTagName("p").size(), megabytes * 8000) << megabytes << " MB";
            }
    EXPECT_EQ(articles, sizes.size());
}

// Shapes the parser's limits once refused, at the sizes sites serve them.
TEST(HtmlHostilePages, OrdinaryPagesTheLimitsOnceRefusedAreParsed)
{
    const auto textOf = [](const boost::shared_ptr<HtmlDocument>& document, const std::string& tag) {
        const std::vector<HtmlNode> found = document->getElementsByTagName(tag);
        return found.empty() ? std::string("(none)") : found[0].innerText();
    };
    const struct {
        std::string name;
        std::string html;
        const char* tag;
        size_t count;
    } pages[] = {
        // Each ignored tag brings its attributes to no element.
        {"300 rows outside a table", test::rowsOutsideTable(300), "td", 0},
        {"600 repeated html tags", test::repeatedHtmlTags(600), "p", 600},
        {"200 nested forms", test::nestedForms(200), "input", 200},
        // Each post's fonts are opened again after it, and copied each time.
        {"a guestbook of 100 posts", test::fontSoupGuestbook(100), "div", 100},
        {"a guestbook of 300 posts", test::fontSoupGuestbook(300), "div", 300},
    };
    for (const auto& page : pages) {
        std::string refusal;
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page.html, &refusal);
        ASSERT_TRUE(document) << page.name << ": " << refusal;
        EXPECT_EQ(document->getElementsByTagName(page.tag).size(), page.count) << page.name;
    }

    const boost::shared_ptr<HtmlDocument> rows = HtmlDocument::parse(test::rowsOutsideTable(300));
    ASSERT_TRUE(rows);
    EXPECT_NE(rows->body().innerText().find("Item 299"), std::string::npos);
    const boost::shared_ptr<HtmlDocument> html = HtmlDocument::parse(test::repeatedHtmlTags(600));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->documentElement().attributes(), (std::vector<std::pair<std::string, std::string>>{{"lang", "en"}}));
    const boost::shared_ptr<HtmlDocument> guestbook = HtmlDocument::parse(test::fontSoupGuestbook(300));
    ASSERT_TRUE(guestbook);
    EXPECT_EQ(textOf(guestbook, "b"), "Visitor 0");

    // Pages in the legacy encodings of East Asia, 256 KB under 60 nested
    // divs: read in their encoding, no byte of them is a decoding error.
    for (const test::LegacyText& text : test::legacyTexts()) {
        std::string refusal;
        const boost::shared_ptr<HtmlDocument> document
            = HtmlDocument::parse(test::legacyEncodedPage(text, 256 << 10, 60), &refusal);
        ASSERT_TRUE(document) << text.encoding << ": " << refusal;
        EXPECT_EQ(textOf(document, "title"), text.titleUtf8) << text.encoding;
        EXPECT_EQ(textOf(document, "a"), text.titleUtf8) << text.encoding;
        EXPECT_EQ(document->body().innerText().find(kReplacementCharacter), std::string::npos) << text.encoding;
        EXPECT_EQ(document->getElementsByTagName("div").size(), 60u) << text.encoding;

        // A byte no character of the encoding starts with reads as U+FFFD,
        // so the check above sees a decoding error where there is one.
        std::string broken = test::legacyEncodedPage(text, 4 << 10, 1);
        broken.insert(broken.rfind("</p>"), "\xff");
        const boost::shared_ptr<HtmlDocument> brokenDocument = HtmlDocument::parse(broken, &refusal);
        ASSERT_TRUE(brokenDocument) << text.encoding << ": " << refusal;
        EXPECT_NE(brokenDocument->body().innerText().find(kReplacementCharacter), std::string::npos)
            << text.encoding;
    }
}

TEST(HtmlHostilePages, EveryPageFixtureParses)
{
    size_t pages = 0;
    for (boost::filesystem::recursive_directory_iterator it(test::fixturePath("")), end; it != end; ++it) {
        const std::string extension = it->path().extension().string();
        if (extension != ".html" && extension != ".htm")
            continue;
        std::ifstream in(it->path().string(), std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (page.empty())
            continue;
        ++pages;
        std::string refusal;
        EXPECT_TRUE(HtmlDocument::parse(page, &refusal)) << it->path() << ": " << refusal;
    }
    EXPECT_GT(pages, 50u);
}

TEST(HtmlHostilePages, AnElementHoldsAtMost512Attributes)
{
    const auto tagWith = [](const std::string& name, int distinct, int repeats) {
        std::string tag = "<" + name;
        for (int i = 0; i < distinct; ++i)
            tag += " a" + std::to_string(i);
        for (int i = 0; i < repeats; ++i)
            tag += " a0";
        return tag + ">";
    };
    const auto tags = [](const std::string& head, const std::string& name, int count) {
        std::string html = head;
        for (int i = 0; i < count; ++i)
            html += "<" + name + " a" + std::to_string(i) + ">";
        return html;
    };
    const struct {
        std::string html;
        const char* outcome;
    } cases[] = {
        {tagWith("img", 512, 0), "parsed"},
        {tagWith("img", 513, 0), "too many attributes on one element"},
        {tagWith("/div", 513, 0), "too many attributes on one element"},
        // Repeated names are dropped, and a script's text holds no tags.
        {tagWith("img", 200, 2000), "parsed"},
        {"<script>var s = '" + tagWith("img", 513, 0) + "';</script>", "parsed"},
        // The "html" and "body" elements take the attributes of every later
        // tag of their name.
        {tags("", "html", 512), "parsed"},
        {tags("", "html", 513), "too many attributes on one element"},
        {tags("<body>", "body", 513), "too many attributes on one element"},
        {tags("<body>", "p", 2000), "parsed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseOutcome(c.html), c.outcome) << c.html.substr(0, 60);
}

} // namespace
