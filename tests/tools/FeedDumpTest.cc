// test-labels: feeds-syndication threads
#include "support/FeedDump.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "support/FeedServer.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sstream>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Tests the feed dump from a single item's JSON up to whole feeds read over HTTP and from disk.
// Dumps go to a string stream, which is split into lines here so that the tests can address items
// by position, with the closing count or an error as the last line. The HTTP test runs against a
// local server that maps URL paths to fixture files and counts requests.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final newline adds no empty element: "a\nb\n" gives two lines, which the exact line counts
    // below rely on.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(FeedDump, WritesEachItemAsOneJsonLine)
{
    EXPECT_EQ(jsonString(L"a\"b\\c\nd\te\x01 \u00e9"), "\"a\\\"b\\\\c\\nd\\te\\u0001 \xc3\xa9\"");

    // The item is given an empty feed pointer, so it is written without any feed behind it.
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    item->setString(L"id", L"x");
    item->setString(L"title", L"T");
    item->appendString(L"thumbnailUrls", L"http://h/t.jpg");
    item->appendString(L"hiResContentUrls", L"http://h/a.jpg");
    item->appendString(L"hiResContentUrls", L"http://h/b.jpg");
    item->setInt(L"contentType", 2);
    item->setInt(L"contentSource", 11);
    item->setInt(L"roleType", 1);
    // The whole line is compared, so the field order counts, and strings never set must appear as
    // empty values instead of being left out.
    EXPECT_EQ(itemJson(*item),
              "{\"id\":\"x\",\"title\":\"T\",\"description\":\"\",\"weblink\":\"\",\"mimeType\":\"\","
              "\"thumbnailUrls\":[\"http://h/t.jpg\"],\"hiResContentUrls\":[\"http://h/a.jpg\",\"http://h/b.jpg\"],"
              "\"hiResMeta\":\"\",\"onClickFeedUrl\":\"\",\"contentType\":2,\"contentSource\":11,\"roleType\":1}");
}

TEST(FeedDump, ReadsEveryPageOfAFeedOverHttp)
{
    FeedServer server({{"/feeds/paged-1.xml", "feeds/paged-1.xml"},
                       {"/feeds/paged-2.xml", "feeds/paged-2.xml"},
                       {"/feeds/settings.xml", "feeds/not-a-feed.xml"},
                       {"/feeds/truncated.xml", "feeds/truncated.xml"}});
    std::ostringstream out;
    EXPECT_EQ(dumpFeed(server.url("/feeds/paged-1.xml"), out, 30), 0);
    const std::vector<std::string> got = lines(out.str());
    // Three items over two pages and the count line make four. The check is fatal because the
    // lines are indexed next.
    ASSERT_EQ(got.size(), 4u) << out.str();
    EXPECT_NE(got[0].find("\"id\":\"p1a\""), std::string::npos);
    EXPECT_NE(got[0].find("\"thumbnailUrls\":[\"" + server.url("/feeds/thumbs/p1a.jpg") + "\"]"), std::string::npos);
    EXPECT_NE(got[1].find("\"hiResMeta\":\"http://www.youtube.com/watch?v=p1b\""), std::string::npos);
    EXPECT_NE(got[2].find("\"id\":\"p2a\""), std::string::npos);
    EXPECT_EQ(got[3], "{\"items\":3}");
    // One request for each page shows that the link to the second was followed and that neither
    // was fetched twice.
    EXPECT_EQ(server.requests("/feeds/paged-1.xml"), 1);
    EXPECT_EQ(server.requests("/feeds/paged-2.xml"), 1);

    const struct {
        const char* path;
        const char* error;
    } failures[] = {
        {"/feeds/settings.xml", "not a feed"},
        {"/feeds/truncated.xml", "not well-formed XML"},
        {"/feeds/missing.xml", "could not be loaded"},
    };
    // A failed dump returns 1 and writes a single line with the reason, so no items or count may
    // come with it. The path missing.xml is absent from the server's table above.
    for (const auto& failure : failures) {
        std::ostringstream failed;
        EXPECT_EQ(dumpFeed(server.url(failure.path), failed, 30), 1);
        EXPECT_EQ(lines(failed.str()).size(), 1u) << failed.str();
        EXPECT_NE(failed.str().find(failure.error), std::string::npos) << failed.str();
    }
}

TEST(FeedDump, ReadsALocalFeedFileAndTheLocalPagesItLinks)
{
    std::ostringstream out;
    // This is the same fixture as over HTTP, so finding p2a in the third line again shows that the
    // second page was reached from disk.
    EXPECT_EQ(dumpFeed(fixturePath("feeds/paged-1.xml"), out, 30), 0);
    const std::vector<std::string> got = lines(out.str());
    ASSERT_EQ(got.size(), 4u) << out.str();
    // A local document keeps its local URLs.
    EXPECT_NE(got[0].find("\"thumbnailUrls\":[\"file://"), std::string::npos) << got[0];
    EXPECT_NE(got[2].find("\"id\":\"p2a\""), std::string::npos);

    std::ostringstream missing;
    EXPECT_EQ(dumpFeed("/no/such/feed.xml", missing, 30), 1);
    EXPECT_NE(missing.str().find("no such file"), std::string::npos);
}
