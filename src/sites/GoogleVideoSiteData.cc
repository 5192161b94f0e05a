/*
 * Defines the host passed along when a stream address is made.
 */
#include "sites/GoogleVideoSiteData.h"

namespace tesvara {

const wchar_t* const GoogleVideoSiteData::videoHost = L"video.google.com";

} // namespace tesvara
