#include "ui/widgets/NotificationPanel.h"

namespace tesvara {

NotificationPanel::NotificationPanel()
{
    flags |= hidden;
}

void NotificationPanel::show(Notice notice)
{
    notice_ = notice;
    flags &= ~hidden;
}

void NotificationPanel::showPageFeedNotice()
{
    show(PageFeed);
}

void NotificationPanel::showPreviousFeedNotice()
{
    show(PreviousFeed);
}

void NotificationPanel::showDiscoverFallbackNotice()
{
    show(DiscoverFallback);
}

void NotificationPanel::showMessage(const std::wstring& text, const BitmapSlice& icon)
{
    message_ = text;
    icon_ = icon;
    show(Message);
}

void NotificationPanel::hide()
{
    notice_ = None;
    flags |= hidden;
}

} // namespace tesvara
