#include "ui/viewer/UIController.h"

namespace tesvara {

UIController* UIController::instance()
{
    static UIController* controller = new UIController;
    return controller;
}

void UIController::close()
{
    ++closeCount_;
}

void UIController::setCurrentFeed(const boost::shared_ptr<ContentFeed>& feed)
{
    currentFeed_ = feed;
    firstSelected_.reset();
}

void UIController::selectItem(const boost::shared_ptr<ContentItem>& item, bool addToSelection)
{
    if (!addToSelection || !firstSelected_)
        firstSelected_ = item;
}

boost::shared_ptr<ContentItem> UIController::selectedItem() const
{
    return firstSelected_;
}

} // namespace tesvara
