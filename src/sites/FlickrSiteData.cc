/*
 * Defines the photo site's strings; the image host has no scheme, as it is searched for within
 * sources.
 */
#include "sites/FlickrSiteData.h"

namespace tesvara {

const wchar_t* const FlickrSiteData::mainHost = L"www.flickr.com";
const wchar_t* const FlickrSiteData::staticImageHostFragment = L"static.flickr.com";
const wchar_t* const FlickrSiteData::unavailablePhotoPath = L"/images/photo_unavailable";

} // namespace tesvara
