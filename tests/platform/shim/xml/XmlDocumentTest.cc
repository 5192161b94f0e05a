// test-labels: hostile-input documents-real-world
// No well-formed document is lost to the way its text reaches the XML
// library.
#include "platform/shim/xml/XmlDocument.h"

#include "support/FeedDump.h"
#include "support/FeedFixtures.h"
#include "support/Fixtures.h"
#include "support/SanitizerBuild.h"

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

TEST(XmlDocument, ALongFeedWithALongNameOfThreeByteCharactersReads)
{
    // The same feed padded with ordinary items past the length the library
    // is handed whole: read a piece at a time, the library loses its place
    // in the long name. Read again, it holds no second copy of the text, so
    // at 54 MB the tree still fits the memory a parse may hold (the release
    // tree's; the sanitizers' trees are too slow for it).
    const std::string feed = tesvara::test::fixtureText("feeds/long-cjk-element-name.xml");
    const size_t channelEnd = feed.rfind("  </channel>");
    ASSERT_NE(channelEnd, std::string::npos);
    const std::string item = "    <item>\n      <guid>more</guid>\n      <title>One more item</title>\n    </item>\n";
    const auto padded = [&](size_t bytes) {
        std::string padding;
        const size_t room = bytes - feed.size();
        padding.reserve(room);
        while (padding.size() + item.size() <= room)
            padding += item;
        padding.append(room - padding.size(), '\n');
        return feed.substr(0, channelEnd) + padding + feed.substr(channelEnd);
    };
    const size_t itemsOfTheFixture = 8;
    std::vector<size_t> sizes = {XmlDocument::kWholeTextBytes + 1, size_t(12500000)};
    if (!tesvara::test::kSanitizerBuild)
        sizes.push_back(size_t(54) << 20);
    for (const size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        const std::string xml = padded(bytes);
        ASSERT_EQ(xml.size(), bytes);
        std::string refusal;
        const boost::shared_ptr<XmlDocument> document = XmlDocument::load(xml, std::string_view(), &refusal);
        ASSERT_TRUE(document) << refusal;
        const XmlNode root = document->documentElement();
        EXPECT_EQ(root.getElementsByTagName("item").size(),
                  itemsOfTheFixture + (bytes - feed.size()) / item.size());
        const std::vector<XmlNode> contents = root.getElementsByTagName("*");
        EXPECT_EQ(std::count_if(contents.begin(), contents.end(),
                                [](const XmlNode& node) { return node.localName().size() > 300; }),
                  1);
    }
}
