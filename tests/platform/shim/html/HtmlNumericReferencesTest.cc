// test-labels: documents-real-world
// Numeric character references past U+10FFFF, which the HTML parser would
// read into an overflowing int, read as U+FFFD with their surroundings kept.
#include "platform/shim/html/HtmlNumericReferences.h"

#include "platform/shim/html/HtmlDocument.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;

namespace {

HtmlNode firstElement(const boost::shared_ptr<HtmlDocument>& document, const std::string& tag)
{
    const std::vector<HtmlNode> found = document->getElementsByTagName(tag);
    return found.empty() ? HtmlNode() : found.front();
}

} // namespace

TEST(HtmlNumericReferences, OutOfRangeReferencesReadAsReplacementCharacters)
{
    struct Case {
        const char* written;
        const char* reads;
    };
    const Case cases[] = {
        {"a&#2147483648;b", "a\uFFFDb"},
        {"a&#4294967356;b", "a\uFFFDb"},
        {"a&#x110000;b", "a\uFFFDb"},
        {"a&#X7FFFFFFF0;b", "a\uFFFDb"},
        {"a&#99999999999999999999999999;b", "a\uFFFDb"},
        {"a&#xD800;b&#57343;c", "a\uFFFDb\uFFFDc"},
        // Without a semicolon, and next to a letter that is a hexadecimal
        // digit but not a decimal one.
        {"a&#2147483648b", "a\uFFFDb"},
        {"a&#x110000 b", "a\uFFFD b"},
        // Ordinary references around them still read.
        {"caf&#233; &eacute; &#x10FFFF; &#1114111;", "caf\u00e9 \u00e9 \U0010FFFF \U0010FFFF"},
        {"&#0000000000000065;&#x0000000041;", "AA"},
        {"&# &#x; &#; &amp;#2147483648;", "&# &#x; &#; &#2147483648;"},
    };
    for (const Case& c : cases) {
        const std::string page = std::string("<p title=\"") + c.written + "\">" + c.written + "</p><i>after</i>";
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(page);
        ASSERT_TRUE(document) << c.written;
        const HtmlNode paragraph = firstElement(document, "p");
        ASSERT_FALSE(paragraph.isNull()) << c.written;
        std::string title;
        EXPECT_TRUE(paragraph.getAttribute("title", title)) << c.written;
        EXPECT_EQ(title, c.reads) << c.written;
        EXPECT_EQ(paragraph.innerText(), c.reads) << c.written;
        // Nothing after the reference is lost.
        EXPECT_EQ(firstElement(document, "i").innerText(), "after") << c.written;
    }
}

TEST(HtmlNumericReferences, OnlyTheDigitsOfOutOfRangeReferencesChange)
{
    std::string rewritten;
    EXPECT_FALSE(HtmlNumericReferences::rewriteOutOfRange("caf&#233; &#x10FFFF; &amp; &#", rewritten));
    EXPECT_TRUE(rewritten.empty());
    ASSERT_TRUE(HtmlNumericReferences::rewriteOutOfRange("<a href='?q=&#4294967356;'>&#X110000</a>&#0", rewritten));
    EXPECT_EQ(rewritten, "<a href='?q=&#65533;'>&#XFFFD</a>&#0");
    ASSERT_TRUE(HtmlNumericReferences::rewriteOutOfRange("&#11141120", rewritten));
    EXPECT_EQ(rewritten, "&#65533");
}
