// test-labels: hostile-input documents-real-world
// No well-formed document is lost to the way its text reaches the XML
// library.
#include "platform/shim/xml/XmlDocument.h"

#include "support/FeedDump.h"
#include "support/FeedFixtures.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace tesvara::shim;

TEST(XmlDocument, ALongNameOfThreeByteCharactersReads)
{
    // A Media RSS feed with an element whose name is a run of about 140
    // "中" at byte 3,700: read a piece at a time, the library lost its place
    // in that name and called the feed not well-formed.
    const std::string feed = tesvara::test::fixtureText("feeds/long-cjk-element-name.xml");
    std::string refusal;
    const boost::shared_ptr<XmlDocument> document = XmlDocument::load(feed, std::string_view(), &refusal);
    ASSERT_TRUE(document) << refusal;
    const std::vector<XmlNode> contents = document->documentElement().getElementsByTagName("*");
    const auto longName = std::find_if(contents.begin(), contents.end(), [](const XmlNode& node) {
        return node.localName().size() > 300 && node.localName().substr(0, 6) == "con\xe4\xb8\xad";
    });
    ASSERT_NE(longName, contents.end());
    EXPECT_EQ(longName->prefix(), "media");

    // And the feed reader reads its items.
    std::ostringstream out;
    EXPECT_EQ(tesvara::test::dumpFeed(tesvara::test::fixturePath("feeds/long-cjk-element-name.xml"), out, 30), 0);
    EXPECT_NE(out.str().find("{\"items\":5}"), std::string::npos) << out.str();
}
