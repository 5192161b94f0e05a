#pragma once

#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/Geometry.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/TextLayer.h"

#include <string>

namespace tesvara {

class AccountMenu;

// The base of the panels the account menu opens beside itself: a title, a
// close button that closes the menu's whole stack of views, an optional
// search bar with a "Search contacts" placeholder and a clear button, and a
// 5 px slide into its home position along with the panel's fade. Typing in
// the search field reaches `searchChanged`. Program's thread only.
class AccountMenuView : public PanelLayer, public TextLayer::Listener {
public:
    static constexpr float width = 250.0f;
    static constexpr float height = 520.0f;

    AccountMenuView();
    ~AccountMenuView() override;

    // Makes the view a child of the menu layer; once, by the menu.
    void setMenu(AccountMenu* menu);
    AccountMenu* menu() const { return menu_; }
    // Fades in with its resting top-left corner there.
    void showAt(float x, float y);
    const Vec2& homePosition() const { return homePosition_; }
    void setTitle(const std::wstring& title);
    const BitmapRef& titleBitmap() const { return titleBitmap_; }
    void setSearchVisible(bool visible);
    bool isSearchVisible() const { return searchVisible_; }
    // What is left below the title and the search bar.
    Rect contentRect() const;
    bool isActive() const { return active_; }

    TextLayer& searchField() { return searchField_; }
    Button& clearButton() { return clearButton_; }
    Button* closeButton() { return closeButton_; }
    const BitmapRef& placeholderBitmap() const { return placeholderBitmap_; }

    virtual void setActive(bool active);
    virtual void searchChanged();
    // Closes every view of the menu.
    virtual void closeMenu();

    Vec2 size() override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    void didHide() override;
    void setPanelAlpha(float value) override;

    void textChanged(TextLayer* field) override;

private:
    void clearSearch();

    AccountMenu* menu_ = nullptr;
    Vec2 homePosition_;
    BitmapRef titleBitmap_;
    BitmapSlice searchBackground_;
    BitmapSlice searchIcon_;
    BitmapSlice divider_;
    TextLayer searchField_;
    BitmapRef placeholderBitmap_;
    Button clearButton_;
    Button* closeButton_ = nullptr;
    bool searchVisible_ = true;
    bool active_ = false;
};

} // namespace tesvara
