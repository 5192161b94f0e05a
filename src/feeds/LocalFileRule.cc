#include "feeds/LocalFileRule.h"

#include "core/utils/TextUtils.h"

namespace tesvara {

bool isLocalFileUrl(const std::wstring& url)
{
    return startsWithIgnoreCase(url, L"file:");
}

bool documentMayName(const std::wstring& documentUrl, const std::wstring& url)
{
    return !isLocalFileUrl(url) || isLocalFileUrl(documentUrl);
}

} // namespace tesvara
