// test-labels: documents-real-world threads
// Feeds served on loopback and read as the viewer reads them, every page
// they link included (through feed-dump's reader).
#include "core/utils/TextUtils.h"
#include "support/FeedDump.h"
#include "support/FeedServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tesvara;
using namespace tesvara::test;

namespace {

std::vector<std::string> dumpLines(const std::string& url)
{
    std::ostringstream out;
    dumpFeed(url, out, 30);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The "id" of each item line, and the last line.
std::vector<std::string> idsAndEnd(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const size_t id = line.find("{\"id\":\"");
        if (id == 0)
            out.push_back(line.substr(7, line.find('"', 7) - 7));
        else
            out.push_back(line);
    }
    return out;
}

} // namespace

TEST(FeedsOverHttp, AWindows1252FeedWithOnlyAnHttpCharsetReadsExactly)
{
    FeedServer server(std::map<std::string, std::string>{{"/feed.xml", "feeds/encodings/windows-1252-undeclared.xml"}});
    server.setContentType("/feed.xml", "application/rss+xml; charset=windows-1252");
    const std::vector<std::string> lines = dumpLines(server.url("/feed.xml"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"title\":\"\u201cSmart\u201d quotes \u2013 \u20ac5 caf\u00e9\""), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "{\"items\":1}");
}

TEST(FeedsOverHttp, PagingLoopsEndAfterEachPageOnce)
{
    FeedServer server({{"/loops/two-a.xml", "feeds/loops/two-a.xml"},
                       {"/loops/two-b.xml", "feeds/loops/two-b.xml"},
                       {"/loops/three-a.xml", "feeds/loops/three-a.xml"},
                       {"/loops/three-b.xml", "feeds/loops/three-b.xml"},
                       {"/loops/three-c.xml", "feeds/loops/three-c.xml"},
                       {"/loops/self.xml", "feeds/loops/self.xml"}});

    EXPECT_EQ(idsAndEnd(dumpLines(server.url("/loops/two-a.xml"))),
              (std::vector<std::string>{"two-a-1", "two-a-2", "two-b-1", "two-b-2", "{\"items\":4}"}));
    EXPECT_EQ(server.requests("/loops/two-a.xml"), 1);
    EXPECT_EQ(server.requests("/loops/two-b.xml"), 1);

    // Every page in both directions: back from A to C and B, whose previous
    // link is A; forward A's next link is B, already loaded.
    EXPECT_EQ(idsAndEnd(dumpLines(server.url("/loops/three-a.xml"))),
              (std::vector<std::string>{"three-b-1", "three-b-2", "three-c-1", "three-c-2", "three-a-1", "three-a-2",
                                        "{\"items\":6}"}));
    for (const char* page : {"/loops/three-a.xml", "/loops/three-b.xml", "/loops/three-c.xml"})
        EXPECT_EQ(server.requests(page), 1) << page;
    EXPECT_EQ(server.requests("/loops/THREE-A.xml"), 0);

    EXPECT_EQ(idsAndEnd(dumpLines(server.url("/loops/self.xml"))),
              (std::vector<std::string>{"self-1", "self-2", "{\"items\":2}"}));
    EXPECT_EQ(server.requests("/loops/self.xml"), 1);
}

TEST(FeedsOverHttp, AnEmptyResponseSaysSoWithoutRetries)
{
    FeedServer server(std::map<std::string, std::string>{{"/empty.xml", "feeds/empty.xml"}});
    EXPECT_EQ(dumpLines(server.url("/empty.xml")), std::vector<std::string>{"{\"error\":\"the document is empty\"}"});
    EXPECT_EQ(server.requests("/empty.xml"), 1);
    // A missing one could not be loaded: the server may answer otherwise
    // in a moment, so it is asked for three times more.
    EXPECT_EQ(dumpLines(server.url("/missing.xml")),
              std::vector<std::string>{"{\"error\":\"the document could not be loaded\"}"});
    EXPECT_EQ(server.requests("/missing.xml"), 4);
}
