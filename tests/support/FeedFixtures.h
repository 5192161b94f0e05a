#pragma once

// Fixture documents of the feed readers and a property-by-property check of
// the items they make:
//
//   auto doc = test::xmlFixture("feeds/atom10.xml");
//   test::ExpectedItem want;
//   want.id = L"x"; want.thumbnailUrls = {L"http://h/t.jpg"}; ...
//   test::expectItem(*item, want);      // every key, absent ones included

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "platform/ie/CXmlDomDocument.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tesvara::test {

inline std::vector<char> fixtureBytes(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string fixtureText(const std::string& name)
{
    const std::vector<char> bytes = fixtureBytes(name);
    return std::string(bytes.begin(), bytes.end());
}

// Empty when the fixture is not well-formed XML.
inline boost::shared_ptr<DomDocument> xmlFixture(const std::string& name)
{
    return CXmlDomDocument::parse(fixtureBytes(name));
}

// What an item should hold; empty texts and lists stand for absent keys.
struct ExpectedItem {
    std::wstring id;
    std::wstring title;
    std::wstring description;
    std::wstring weblink;
    std::wstring mimeType;
    std::vector<std::wstring> thumbnailUrls;
    std::vector<std::wstring> hiResContentUrls;
    std::wstring hiResMeta;
    std::wstring onClickFeedUrl;
    int roleType = 1;
    int contentType = 1;
    int contentSource = 11;
};

inline void expectItem(const ContentItem& item, const ExpectedItem& want)
{
    SCOPED_TRACE(toUtf8(L"item " + want.id));
    EXPECT_EQ(item.getString(L"id"), want.id);
    EXPECT_EQ(item.getString(L"title"), want.title);
    EXPECT_EQ(item.getString(L"description"), want.description);
    EXPECT_EQ(item.getString(L"weblink"), want.weblink);
    EXPECT_EQ(item.getString(L"mimeType"), want.mimeType);
    EXPECT_EQ(item.getStringList(L"thumbnailUrls"), want.thumbnailUrls);
    EXPECT_EQ(item.getStringList(L"hiResContentUrls"), want.hiResContentUrls);
    EXPECT_EQ(item.getString(L"hiResMeta"), want.hiResMeta);
    EXPECT_EQ(item.getString(L"onClickFeedUrl"), want.onClickFeedUrl);
    EXPECT_EQ(item.getInt(L"roleType"), want.roleType);
    EXPECT_EQ(item.getInt(L"contentType"), want.contentType);
    EXPECT_EQ(item.getInt(L"contentSource"), want.contentSource);
}

} // namespace tesvara::test
