/*
 * Holds the comic's host names as string literals, set before any dynamic initialisation.
 */
#include "sites/XkcdSiteData.h"

namespace tesvara {

const wchar_t* const XkcdSiteData::mainHost = L"xkcd.com";
const wchar_t* const XkcdSiteData::imageHost = L"imgs.xkcd.com";

} // namespace tesvara
