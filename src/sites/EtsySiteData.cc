/*
 * Defines the shop's host strings; the image fragment includes both dots.
 */
#include "sites/EtsySiteData.h"

namespace tesvara {

const wchar_t* const EtsySiteData::mainHost = L"www.etsy.com";
const wchar_t* const EtsySiteData::imageHostFragment = L".etsystatic.";

} // namespace tesvara
