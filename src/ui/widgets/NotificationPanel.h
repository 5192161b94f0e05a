#pragma once

#include "render/Layer.h"

namespace tesvara {

// The panel of notices about the current page's feed, in its least form: it
// remembers the notice it shows. Program's thread only.
class NotificationPanel : public Layer {
public:
    enum Notice { None, PageFeed, PreviousFeed, DiscoverFallback };

    NotificationPanel();

    void showPageFeedNotice();
    void showPreviousFeedNotice();
    void showDiscoverFallbackNotice();
    void hide();

    // None once hidden.
    Notice notice() const { return notice_; }

private:
    void show(Notice notice);

    Notice notice_ = None;
};

} // namespace tesvara
