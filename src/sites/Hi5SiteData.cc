/*
 * Defines the bare host name, without scheme or path, from which a member's album list address is
 * built.
 */
#include "sites/Hi5SiteData.h"

namespace tesvara {

const wchar_t* const Hi5SiteData::mainHost = L"www.hi5.com";

} // namespace tesvara
