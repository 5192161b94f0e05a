/*
 * Defines the search engine's host, whole and without its top-level domain.
 */
#include "sites/YahooImagesSiteData.h"

namespace tesvara {

const wchar_t* const YahooImagesSiteData::imageSearchHost = L"images.search.yahoo.com";
const wchar_t* const YahooImagesSiteData::imageSearchHostLabels = L"images.search.yahoo";

} // namespace tesvara
