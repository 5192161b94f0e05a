/*
 * Defines two bare host names, without scheme or path.
 */
#include "sites/AskImagesSiteData.h"

namespace tesvara {

const wchar_t* const AskImagesSiteData::searchHost = L"www.ask.com";
const wchar_t* const AskImagesSiteData::excludedImageHost = L"sp.ask.com";

} // namespace tesvara
