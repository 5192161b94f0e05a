#include "ui/viewer/UpperNavLayer.h"

namespace tesvara {

UpperNavLayer::UpperNavLayer()
{
    addChild(&search);
}

void UpperNavLayer::selectSearchProvider(int index)
{
    searchProviderIndex_ = index;
    search.menu.selectItem(index);
}

void UpperNavLayer::setFeedIcon(const BitmapSlice& icon)
{
    feedIcon_ = icon;
}

void UpperNavLayer::clearFeedIcon()
{
    feedIcon_ = BitmapSlice();
}

void UpperNavLayer::setNavEnabled(bool back, bool forward)
{
    backEnabled_ = back;
    forwardEnabled_ = forward;
}

} // namespace tesvara
