#include "feeds/YouTubeVideoUrl.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"

namespace tesvara {

const wchar_t* const youTubeMainHost = L"www.youtube.com";

namespace {

// Percent-encodes what a URL's query cannot hold as it stands: "#", white
// space and other controls, quotes, angle brackets and non-ASCII characters
// (as their UTF-8 bytes). Everything else, "%" included, is kept, so a token
// the site has already encoded passes unchanged.
std::wstring encodeForQuery(const std::wstring& text)
{
    static const wchar_t hex[] = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const bool keep = c > 0x20 && c < 0x7f && c != L'#' && c != L'"' && c != L'\'' && c != L'<' && c != L'>';
        if (keep) {
            out += c;
            continue;
        }
        for (unsigned char byte : toUtf8(std::wstring(1, c))) {
            out += L'%';
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

} // namespace

void resolveYouTubeVideoUrl(const std::wstring& pageText, const boost::shared_ptr<ContentItem>& item)
{
    resolveVideoStreamUrl(youTubeMainHost, pageText, item);
}

std::wstring resolveVideoStreamUrl(const std::wstring& host, const std::wstring& pageText,
                                   const boost::shared_ptr<ContentItem>& item)
{
    if (!item)
        return std::wstring();
    // A whole-text match with a lazy prefix: one pass over a long page.
    static const Regex expression(L".*?&t=(.*?)&.*");
    RegexMatch match;
    if (!expression.search(pageText, match))
        return std::wstring();
    std::wstring token;
    match.getGroup(1, token);
    const std::wstring url = L"http://" + host + L"/get_video.php?video_id=" +
                             encodeForQuery(item->getString(L"id")) + L"&t=" + encodeForQuery(token);
    item->appendString(L"hiResContentUrls", url);
    return url;
}

} // namespace tesvara
