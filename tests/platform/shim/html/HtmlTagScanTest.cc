// test-labels: platform-dom hostile-input-3
#include "platform/shim/html/HtmlTagScan.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesvara::shim;

namespace {

TEST(HtmlTagScanTest, CountsTheNamesOfEachTagAsTheTokenizerReadsThem)
{
    const struct {
        const char* html;
        size_t attributes;
        size_t longestName;
    } cases[] = {
        {"<a href=x title='a b' class=\"c d\">t</a>", 3, 1},
        // Repeated names count; so do names after a "/" or a quoted value.
        {"<b x x x>", 3, 1},
        {"<img/a/b c='1'd>", 4, 3},
        // An end tag's names are read too.
        {"</div a b>", 2, 3},
        // Quoted values may hold ">", "<" and spaces ...
        {"<p title='> a b c' id=1>", 2, 1},
        // ... but a tag that could start inside one is read as well.
        {"<p title='<q a b c d'>", 4, 1},
        // Values without quotes end at a space or ">".
        {"<p a=1 b=x>y c=2>", 2, 1},
        {"<P CLASS=x>", 1, 1},
        {"<custom-element-name data-x=1>", 1, 19},
        {"a < b and <3 and <!-- c --> <? d ?>", 0, 0},
        {"<a b c", 2, 1},
    };
    for (const auto& c : cases) {
        const HtmlTagScan scan = HtmlTagScan::run(c.html, 100);
        EXPECT_EQ(scan.mostAttributes, c.attributes) << c.html;
        EXPECT_EQ(scan.longestName, c.longestName) << c.html;
    }
}

TEST(HtmlTagScanTest, StopsPastTheLimit)
{
    std::string tag = "<b";
    for (int i = 0; i < 100000; ++i)
        tag += " a";
    EXPECT_EQ(HtmlTagScan::run(tag, 10).mostAttributes, 11u);
    EXPECT_EQ(HtmlTagScan::run(tag + ">", 200000).mostAttributes, 100000u);
}

} // namespace
