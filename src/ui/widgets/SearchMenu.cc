/*
 * Lays out provider cells in a two-column grid and keeps the selected one pressed. The constructor
 * only posts the first reloadProviders to the queue, so the menu has no rows until that has run.
 * Clicks and the default provider both go through selectItem, which moves the pressed state and
 * hands the icon to the owner.
 */
#include "ui/widgets/SearchMenu.h"

#include "core/utils/ThreadQueue.h"
#include "feeds/SearchProvider.h"
#include "feeds/SearchProviders.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

namespace tesvara {

SearchMenu::SearchMenu(Owner* owner) : owner_(owner), alive_(boost::make_shared<bool>(true))
{
    // The queued task holds only a weak reference; the destructor drops the strong one, so a task
    // that runs later finds it gone and does not touch this.
    const boost::weak_ptr<bool> alive = alive_;
    ThreadQueue::getInstance()->post([this, alive] {
        if (alive.lock())
            reloadProviders();
    });
}

SearchMenu::~SearchMenu()
{
    alive_.reset();
}

SearchMenuButton* SearchMenu::button(int index) const
{
    if (index < 0 || index >= rowCount())
        return nullptr;
    return buttons_[static_cast<size_t>(index)].get();
}

void SearchMenu::reloadProviders()
{
    buttons_.clear();
    providerRows_ = 0;
    // The old index belonged to the destroyed buttons; if kept, selectItem would use it to release
    // a button in the new list.
    selected_ = -1;
    SearchProviders* list = SearchProviders::instance();
    const int count = list->size();
    for (int i = 0; i < count; ++i) {
        SearchProvider* provider = list->at(i);
        addRow(provider->name(), provider->icon());
        // Counted before selectItem, which turns down an index not below providerRows_.
        ++providerRows_;
        if (provider == list->defaultProvider())
            selectItem(i);
    }
    // Five providers get a sixth, nameless and disabled cell, and the three rows make the menu 75
    // high.
    if (count % 2)
        addRow(std::wstring(), BitmapSlice(Bitmap::create(20, 20)));
    const int rows = (count + 1) / 2;
    setBounds(0.0f, 0.0f, 2.0f * cellWidth, static_cast<float>(rows * cellHeight));
    if (owner_)
        owner_->searchMenuRebuilt();
}

void SearchMenu::addRow(const std::wstring& name, const BitmapSlice& icon)
{
    const int index = rowCount();
    std::unique_ptr<SearchMenuButton> row(new SearchMenuButton);
    row->setClickCallback([this, index] { selectItem(index); });
    row->setIcon(icon);
    row->setName(name);
    row->position = Vec3(static_cast<float>((index % 2) * cellWidth), static_cast<float>((index / 2) * cellHeight), 0.0f);
    row->setBounds(0.0f, 0.0f, static_cast<float>(cellWidth), static_cast<float>(cellHeight));
    if (name.empty())
        row->setEnabled(false);
    addChild(row.get());
    buttons_.push_back(std::move(row));
    setNeedsLayoutAndRedraw();
}

void SearchMenu::selectItem(int index)
{
    // A history entry without a provider, or a choice before the rows exist.
    if (index < 0 || index >= providerRows_)
        return;
    if (index != selected_) {
        if (selected_ >= 0)
            buttons_[static_cast<size_t>(selected_)]->setPressed(false);
        buttons_[static_cast<size_t>(index)]->setPressed(true);
        selected_ = index;
    }
    // The owner is told even when the row was already selected.
    if (owner_)
        owner_->setProviderIcon(buttons_[static_cast<size_t>(selected_)]->icon(), selected_);
}

} // namespace tesvara
