#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/SearchMenuButton.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace tesvara {

// The drop-down grid of search providers under the search field: one cell
// per provider, two to a row, the selected one highlighted. The search field
// owns it, draws its background and searches with the provider at the
// selected index. Program's thread only.
class SearchMenu : public Layer2D {
public:
    // The search field that owns the menu.
    class Owner {
    public:
        // A provider was chosen: its icon and its index in the list.
        virtual void setProviderIcon(const BitmapSlice& icon, int index) = 0;
        // The rows were rebuilt: a new layout and a redraw are due.
        virtual void searchMenuRebuilt() = 0;

    protected:
        virtual ~Owner() {}
    };

    static const int cellWidth = 129;
    static const int cellHeight = 25;

    // The rows are built on the next turn of the program's queue, once the
    // owner is complete. A null owner is told nothing.
    explicit SearchMenu(Owner* owner);
    ~SearchMenu() override;

    // Rebuilds every row from the provider list and selects the default.
    void reloadProviders();
    // Highlights row `index` and hands its icon to the owner; an index
    // outside the providers' rows changes nothing.
    void selectItem(int index);
    int selectedIndex() const { return selected_; }

    int rowCount() const { return static_cast<int>(buttons_.size()); }
    SearchMenuButton* button(int index) const;

private:
    void addRow(const std::wstring& name, const BitmapSlice& icon);

    Owner* owner_;
    std::vector<std::unique_ptr<SearchMenuButton>> buttons_;
    // Rows that stand for providers; a filler may follow.
    int providerRows_ = 0;
    int selected_ = -1;
    // Lets the posted first build find out that the menu has gone.
    boost::shared_ptr<bool> alive_;
};

} // namespace tesvara
