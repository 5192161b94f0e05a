// test-labels: documents-real-world
// Feeds as they come from the web: every encoding a feed may be written in,
// and the entities their DTDs declare, read with their real characters.
#include "feeds/RssDocumentReader.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "support/FeedFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tesvara;

namespace {

// The titles of the items, read from a fixture as a feed.
std::vector<std::wstring> titlesOf(const std::string& fixture)
{
    std::vector<std::wstring> titles;
    const boost::shared_ptr<DomDocument> document = test::xmlFixture(fixture);
    if (!document)
        return {L"(not read)"};
    RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), L"http://photos.example.com/feed.xml");
    if (!reader.read(document))
        return {L"(not a feed)"};
    for (const RssDocumentReader::ItemPtr& item : reader.items)
        titles.push_back(item->getString(L"title"));
    return titles;
}

} // namespace

TEST(FeedEncodings, EveryEncodingReadsItsTitleExactly)
{
    // Each line: the fixture's name and, in UTF-8, the title it holds.
    std::ifstream list(test::fixturePath("feeds/encodings/titles.txt"));
    ASSERT_TRUE(list);
    int fixtures = 0;
    for (std::string line; std::getline(list, line);) {
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string name = line.substr(0, space);
        const std::wstring title = fromUtf8(line.substr(space + 1));
        const std::vector<std::wstring> expected = {title};
        // Without a declaration, the one windows-1252 feed needs the
        // response's charset; over HTTP it has one (FeedsOverHttpTest).
        if (name == "windows-1252-undeclared.xml") {
            const std::vector<char> bytes = test::fixtureBytes("feeds/encodings/" + name);
            RssDocumentReader reader(boost::weak_ptr<ContentFeed>(), L"http://h/f.xml");
            ASSERT_TRUE(reader.read(CXmlDomDocument::parse(bytes, L"application/rss+xml; charset=windows-1252")));
            ASSERT_EQ(reader.items.size(), 1u);
            EXPECT_EQ(reader.items[0]->getString(L"title"), title);
        } else {
            EXPECT_EQ(titlesOf("feeds/encodings/" + name), expected) << name;
        }
        ++fixtures;
    }
    EXPECT_EQ(fixtures, 16);
}

TEST(FeedEncodings, EntitiesOfTheDocumentsDtdExpand)
{
    EXPECT_EQ(titlesOf("feeds/entities/internal-nbsp.xml"),
              std::vector<std::wstring>{L"Quay\u00a0at\u00a0dawn by Harbour\u00a0Photos"});
    EXPECT_EQ(titlesOf("feeds/entities/rss091-html-entities.xml"),
              std::vector<std::wstring>{L"Caf\u00e9 cr\u00e8me for \u00a33 \u2013 na\u00efve"});
    // An external entity still refuses the whole document.
    EXPECT_EQ(titlesOf("feeds/entity-expansion.xml"), std::vector<std::wstring>{L"(not read)"});
}
