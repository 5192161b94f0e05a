#include "feeds/YouTubeVideoUrl.h"

#include "core/utils/Regex.h"
#include "feeds/ContentItem.h"

namespace tesvara {

const wchar_t* const youTubeMainHost = L"www.youtube.com";

void resolveYouTubeVideoUrl(const std::wstring& pageText, const boost::shared_ptr<ContentItem>& item)
{
    if (!item)
        return;
    // A whole-text match with a lazy prefix: one pass over a long page.
    static const Regex expression(L".*?&t=(.*?)&.*");
    RegexMatch match;
    if (!expression.search(pageText, match))
        return;
    std::wstring token;
    match.getGroup(1, token);
    // Neither the id nor the token is encoded: the token is the site's own
    // text, passed back as it came.
    item->appendString(L"hiResContentUrls", std::wstring(L"http://") + youTubeMainHost +
                                                L"/get_video.php?video_id=" + item->getString(L"id") +
                                                L"&t=" + token);
}

} // namespace tesvara
