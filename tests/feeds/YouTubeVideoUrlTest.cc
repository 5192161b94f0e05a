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
    if (!id.empty())
        item->setString(L"id", id);
    return item;
}

} // namespace

TEST(YouTubeVideoUrl, AppendsTheStreamAddressOfTheFirstToken)
{
    const std::wstring base = std::wstring(L"http://") + youTubeMainHost + L"/get_video.php?video_id=";
    const struct {
        std::wstring text;
        const wchar_t* id;
        std::vector<std::wstring> urls;
    } cases[] = {
        {L"var swfArgs = {video_id=abc&t=XYZ&hl=en};", L"abc", {base + L"abc&t=XYZ"}},
        {L"x&t=first&y&t=second&", L"v", {base + L"v&t=first"}},
        {L"&t=&rest", L"v", {base + L"v&t="}},                    // an empty token
        {L"a&t=two\nlines&b", L"v", {base + L"v&t=two\nlines"}}, // across lines
        {L"&t=XYZ&", L"", {base + L"&t=XYZ"}},                   // no id
        {L"only &t=XYZ without an end", L"v", {}},
        {L"no token at all", L"v", {}},
    };
    for (const auto& c : cases) {
        auto item = itemWithId(c.id);
        resolveYouTubeVideoUrl(c.text, item);
        EXPECT_EQ(item->getStringList(L"hiResContentUrls"), c.urls) << toUtf8(c.text);
        EXPECT_EQ(item->propertyState(L"hiResContentUrls"),
                  c.urls.empty() ? ContentItem::Unknown : ContentItem::Present);
    }
}

TEST(YouTubeVideoUrl, ReadsLongWatchPages)
{
    std::wstring page(2000000, L'x');
    page.insert(1500000, L"&t=TOKEN&");
    auto item = itemWithId(L"id");
    resolveYouTubeVideoUrl(page, item);
    ASSERT_EQ(item->getStringList(L"hiResContentUrls").size(), 1u);
    EXPECT_TRUE(endsWith(item->getStringList(L"hiResContentUrls")[0], L"video_id=id&t=TOKEN"));

    // Ampersands everywhere and never a token.
    resolveYouTubeVideoUrl(std::wstring(2000000, L'&'), item);
    EXPECT_EQ(item->getStringList(L"hiResContentUrls").size(), 1u);
}
