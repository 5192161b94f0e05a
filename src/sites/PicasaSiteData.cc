/*
 * Defines the service's host name texts; the page handler matches the shorter ones against page
 * and image addresses, ignoring case.
 */
#include "sites/PicasaSiteData.h"

namespace tesvara {

const wchar_t* const PicasaSiteData::albumHost = L"picasaweb.google.com";
const wchar_t* const PicasaSiteData::albumHostFirstLabel = L"picasaweb";
const wchar_t* const PicasaSiteData::albumHostTwoLabels = L"picasaweb.google";
const wchar_t* const PicasaSiteData::imageHostPrefix = L"lh";

} // namespace tesvara
