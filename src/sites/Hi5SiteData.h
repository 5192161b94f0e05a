#pragma once

namespace tesvara {

// The social site's main host, on which a member's album list lies.
struct Hi5SiteData {
    static const wchar_t* const mainHost;
};

} // namespace tesvara
