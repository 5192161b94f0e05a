/*
 * Defines the host names that thumbnails are recognised by and built from.
 */
#include "sites/YouTubeSiteData.h"

namespace tesvara {

const wchar_t* const YouTubeSiteData::imageHostFragment = L".ytimg.";
const wchar_t* const YouTubeSiteData::thumbnailHost = L"i.ytimg.com";

} // namespace tesvara
