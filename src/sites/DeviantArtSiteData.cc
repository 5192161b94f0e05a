/*
 * Defines the art site's host strings; the server prefix already ends in "/", so ids append
 * directly.
 */
#include "sites/DeviantArtSiteData.h"

namespace tesvara {

const wchar_t* const DeviantArtSiteData::domain = L"deviantart.com";
const wchar_t* const DeviantArtSiteData::fullSizeServerPrefix = L"http://fc01.deviantart.com/";
const wchar_t* const DeviantArtSiteData::searchHost = L"search.deviantart.com";

} // namespace tesvara
