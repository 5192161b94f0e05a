/*
 * Defines the two host names; the search provider builds its address from picturePageHost.
 */
#include "sites/PhotobucketSiteData.h"

namespace tesvara {

const wchar_t* const PhotobucketSiteData::staticAssetHost = L"pic.photobucket.com";
const wchar_t* const PhotobucketSiteData::picturePageHost = L"www.photobucket.com";

} // namespace tesvara
