#pragma once

#include "feeds/LinkedFeedPageHandler.h"

#include <string>

namespace tesvara {

// The handler of pages that announce a quick-view document in a "link"
// element: the page's own images become a HalvoranQuickContentFeed, and a
// hovered image maps to its item through the page's item index. Program's
// thread only.
class HalvoranQuickPageHandler : public LinkedFeedPageHandler {
public:
    // The item index alone: no markup spans, no feed made on a lookup.
    class HalvoranQuickContext : public IndexContext {
    public:
        HalvoranQuickContext() : IndexContext(false) {}
    };

    HalvoranQuickPageHandler();
    ~HalvoranQuickPageHandler() override;

    // True when the "type" names a quick-view document.
    static bool announcesQuickView(const std::wstring& type);

    void pageChanged(WebPage& page) override;
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;

    HalvoranQuickContext* context(WebPage& page) const;
};

} // namespace tesvara
