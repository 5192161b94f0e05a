/*
 * Defines the page host and the fragment sought in thumbnail sources.
 */
#include "sites/CurrentTvSiteData.h"

namespace tesvara {

const wchar_t* const CurrentTvSiteData::mainHost = L"current.com";
const wchar_t* const CurrentTvSiteData::imageHostFragment = L"i.current";

} // namespace tesvara
