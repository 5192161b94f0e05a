/*
 * Defines the host strings; the page handler builds member addresses from pictureBrowsingHost.
 */
#include "sites/MyspaceSiteData.h"

namespace tesvara {

const wchar_t* const MyspaceSiteData::mainHost = L"www.myspace.com";
const wchar_t* const MyspaceSiteData::pictureBrowsingHost = L"viewmorepics.myspace.com";

} // namespace tesvara
