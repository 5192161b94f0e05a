/*
 * Defines the page host and the text KodakPageHandler looks for in image addresses.
 */
#include "sites/KodakSiteData.h"

namespace tesvara {

const wchar_t* const KodakSiteData::mainHost = L"www.kodakgallery.com";
const wchar_t* const KodakSiteData::imageHostFragment = L"images.kodakgallery";

} // namespace tesvara
