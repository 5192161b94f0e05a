/*
 * Defines the site's hosts; the pattern's digits are optional, so "i.bebo.com" matches too.
 */
#include "sites/BeboSiteData.h"

namespace tesvara {

const wchar_t* const BeboSiteData::imageServerPattern = L"i\\d*\\.bebo\\.com";
const wchar_t* const BeboSiteData::imageServerHost = L"i3.bebo.com";
const wchar_t* const BeboSiteData::mainHost = L"www.bebo.com";

} // namespace tesvara
