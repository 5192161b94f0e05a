#include "sites/FacebookSiteData.h"

namespace tesvara {

const wchar_t* const FacebookSiteData::mainHost = L"www.facebook.com";
const wchar_t* const FacebookSiteData::domain = L"facebook.com";
const wchar_t* const FacebookSiteData::photoServerPrefix = L"http://photos-";
const wchar_t* const FacebookSiteData::profileServerPrefix = L"http://profile.";
const wchar_t* const FacebookSiteData::applicationHostFragment = L"apps.facebook";

} // namespace tesvara
