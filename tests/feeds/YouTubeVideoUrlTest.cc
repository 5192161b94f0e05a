// test-labels: feeds-syndication
#include "feeds/YouTubeVideoUrl.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;

namespace {

boost::shared_ptr<ContentItem> itemWithId(const std::wstring& id)
{
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
    // An empty id leaves the property unset instead of storing an empty string, so the "no id" row
    // runs on an item that has no id at all.
    if (!id.empty())
        item->setString(L"id", id);
    return item;
}

} // namespace

TEST(YouTubeVideoUrl, AppendsTheStreamAddressOfTheFirstToken)
{
    // The base stops right after "video_id=", so each expectation spells out just the encoded id
    // and the token.
    const std::wstring base = std::wstring(L"http://") + youTubeMainHost + L"/get_video.php?video_id=";
    // Encoding works on UTF-8 bytes: U+4E2D is E4 B8 AD and becomes %E4%B8%AD. The token runs to
    // the next "&", so "x&t=first&y&t=second&" yields "first", and text with no closing "&" yields
    // no address.
    const struct {
        std::wstring text;
        const wchar_t* id;
        std::vector<std::wstring> urls;
    } cases[] = {
        {L"var swfArgs = {video_id=abc&t=XYZ&hl=en};", L"abc", {base + L"abc&t=XYZ"}},
        {L"x&t=first&y&t=second&", L"v", {base + L"v&t=first"}},
        {L"&t=&rest", L"v", {base + L"v&t="}},                    // an empty token
        {L"a&t=two\nlines&b", L"v", {base + L"v&t=two%0Alines"}}, // across lines
        {L"&t=XYZ&", L"", {base + L"&t=XYZ"}},                     // no id
        // What a query cannot hold is encoded, in the id too; "%" and the
        // rest of the token stay as the site wrote them.
        {L"&t=a#b c&", L"v", {base + L"v&t=a%23b%20c"}},
        {L"&t=a%2Fb=/?:@!$()*+,;~&", L"v", {base + L"v&t=a%2Fb=/?:@!$()*+,;~"}},
        {L"&t=<\"q\">'\t\u00e9\u4e2d&", L"i d\u00e9", {base + L"i%20d%C3%A9&t=%3C%22q%22%3E%27%09%C3%A9%E4%B8%AD"}},
        {L"only &t=XYZ without an end", L"v", {}},
        {L"no token at all", L"v", {}},
    };
    for (const auto& c : cases) {
        auto item = itemWithId(c.id);
        resolveYouTubeVideoUrl(c.text, item);
        EXPECT_EQ(item->getStringList(L"hiResContentUrls"), c.urls) << toUtf8(c.text);
        // The state tells "nothing was found" from "found an empty list": a text without a token
        // must leave the property Unknown.
        EXPECT_EQ(item->propertyState(L"hiResContentUrls"),
                  c.urls.empty() ? ContentItem::Unknown : ContentItem::Present);
    }
}

TEST(YouTubeVideoUrl, ReadsLongWatchPages)
{
    std::wstring page(2000000, L'x');
    // The token sits three quarters of the way in, after 1,500,000 other characters.
    page.insert(1500000, L"&t=TOKEN&");
    auto item = itemWithId(L"id");
    resolveYouTubeVideoUrl(page, item);
    ASSERT_EQ(item->getStringList(L"hiResContentUrls").size(), 1u);
    EXPECT_TRUE(endsWith(item->getStringList(L"hiResContentUrls")[0], L"video_id=id&t=TOKEN"));

    // Ampersands everywhere and never a token.
    resolveYouTubeVideoUrl(std::wstring(2000000, L'&'), item);
    // The item is reused, so a count of 1 shows that the failed search neither added an address
    // nor dropped the earlier one.
    EXPECT_EQ(item->getStringList(L"hiResContentUrls").size(), 1u);
}
