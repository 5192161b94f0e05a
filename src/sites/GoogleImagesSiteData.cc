/*
 * Defines the image search host, whole and without its top-level label.
 */
#include "sites/GoogleImagesSiteData.h"

namespace tesvara {

const wchar_t* const GoogleImagesSiteData::imageSearchHost = L"images.google.com";
const wchar_t* const GoogleImagesSiteData::imageSearchHostLabels = L"images.google";

} // namespace tesvara
