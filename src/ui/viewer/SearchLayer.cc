#include "ui/viewer/SearchLayer.h"

namespace tesvara {

SearchLayer::SearchLayer() : menu(this)
{
    addChild(&menu);
    // Closed until its button opens it; the least field has no button.
    menu.flags |= hidden;
    SearchProviders::instance()->setListener(this);
}

SearchLayer::~SearchLayer()
{
    SearchProviders* list = SearchProviders::instance();
    if (list->listener() == this)
        list->setListener(nullptr);
}

void SearchLayer::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    expandedChanged.emit(expanded);
}

SearchProvider* SearchLayer::selectedProvider() const
{
    return SearchProviders::instance()->at(menu.selectedIndex());
}

void SearchLayer::runSearch()
{
    ++searchCount_;
    lastSearchProvider_ = selectedProvider();
    requestRedraw();
}

void SearchLayer::setProviderIcon(const BitmapSlice& icon, int)
{
    providerIcon_ = icon;
    providerIconSize_ = SearchMenuButton::drawnIconSize(icon);
    if (!text_.empty())
        runSearch();
    requestRedraw();
}

void SearchLayer::searchMenuRebuilt()
{
    setNeedsLayoutAndRedraw();
}

void SearchLayer::searchProvidersChanged()
{
    menu.reloadProviders();
}

} // namespace tesvara
