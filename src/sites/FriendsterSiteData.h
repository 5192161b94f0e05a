#pragma once

namespace tesvara {

// The social site's hosts: members' profiles and the site's own pages,
// where a member's photo pages lie.
struct FriendsterSiteData {
    // Profile links start with "http://" and this host without its top-level
    // label; the host itself, dots unescaped, stands in the expression that
    // takes the member number from such a link.
    static const wchar_t* const profileHost;
    static const wchar_t* const mainHost;
};

} // namespace tesvara
