/*
 * Defines the host strings; the thumbnail test looks for staticHostFragment in image sources.
 */
#include "sites/MetacafeSiteData.h"

namespace tesvara {

const wchar_t* const MetacafeSiteData::mainHost = L"www.metacafe.com";
const wchar_t* const MetacafeSiteData::staticHostFragment = L".mcstatic.";

} // namespace tesvara
