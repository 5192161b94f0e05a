/*
 * Defines the host strings; the shorter one fits any top-level domain.
 */
#include "sites/AolImagesSiteData.h"

namespace tesvara {

const wchar_t* const AolImagesSiteData::searchHost = L"search.aol.com";
const wchar_t* const AolImagesSiteData::searchHostLabels = L"search.aol";

} // namespace tesvara
