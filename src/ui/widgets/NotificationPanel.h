#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer.h"

#include <string>

namespace tesvara {

// The panel of notices about the current page's feed and of messages such
// as the messaging service's errors, in its least form: it remembers the
// notice it shows. Program's thread only.
class NotificationPanel : public Layer {
public:
    enum Notice { None, PageFeed, PreviousFeed, DiscoverFallback, Message };

    NotificationPanel();

    void showPageFeedNotice();
    void showPreviousFeedNotice();
    void showDiscoverFallbackNotice();
    // A message in words with its icon.
    void showMessage(const std::wstring& text, const BitmapSlice& icon);
    void hide();

    // None once hidden.
    Notice notice() const { return notice_; }
    // The text of the last message shown.
    const std::wstring& message() const { return message_; }

private:
    void show(Notice notice);

    Notice notice_ = None;
    std::wstring message_;
    BitmapSlice icon_;
};

} // namespace tesvara
