/*
 * Decides by the "file:" prefix alone whether a document may name a URL; no file is looked up.
 */
#include "feeds/LocalFileRule.h"

#include "core/utils/TextUtils.h"

namespace tesvara {

bool isLocalFileUrl(const std::wstring& url)
{
    static const std::wstring scheme(L"file:");
    return startsWithIgnoreCase(url, scheme);
}

bool documentMayName(const std::wstring& documentUrl, const std::wstring& url)
{
    return !isLocalFileUrl(url) || isLocalFileUrl(documentUrl);
}

} // namespace tesvara
