/*
 * Defines the hosts used to recognise profile links and build photo page addresses.
 */
#include "sites/FriendsterSiteData.h"

namespace tesvara {

const wchar_t* const FriendsterSiteData::profileHost = L"profiles.friendster.com";
const wchar_t* const FriendsterSiteData::mainHost = L"www.friendster.com";

} // namespace tesvara
