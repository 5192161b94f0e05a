/*
 * Provides what the menu's panels share: title, search bar, content area and fade. showAt sets the
 * home position, from which setPanelAlpha works out the frame at each step of the fade. Closing
 * goes through the menu: closeMenu and didHide both call showView(0), which empties the stack.
 * Typing and clearing both end in searchChanged, and update matches the clear button to the text.
 */
#include "ui/msg/AccountMenuView.h"

#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/AccountMenu.h"
#include "ui/widgets/SliceFrame.h"

#include <cmath>

namespace tesvara {

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kPlaceholderColour[4] = {1.0f, 1.0f, 1.0f, 0.25f};
const int kItalic = 1;
const float kSearchTop = 25.0f;
const float kSearchHeight = 19.0f;
const float kContentTopWithSearch = 47.0f;
const float kContentTopWithoutSearch = 28.0f;
const float kSlide = 5.0f;

} // namespace

AccountMenuView::AccountMenuView()
    : searchBackground_(getUiPart("panel.search.bg")),
      searchIcon_(getUiPart("panel.search.icon")),
      divider_(getUiPart("panel.divider")),
      searchField_(11),
      placeholderBitmap_(FtFont::get(0, 11, kItalic, FT_ENCODING_UNICODE)
                             ->renderTextInWidth(L"Search contacts", 500, kPlaceholderColour, 0))
{
    searchField_.setFont(11, true);
    searchField_.setListener(this);
    clearButton_.setImages(getUiPart("search.clearx"), getUiPart("search.clearx.dn"));
    clearButton_.setBounds(0.0f, 0.0f, 27.0f, 25.0f);
    clearButton_.setClickCallback([this] { clearSearch(); });
    // Nothing to clear yet.
    clearButton_.flags |= hidden;
    closeButton_ = addTitleButton(getUiPart("icon.close"), getUiPart("icon.close.dn"), [this] { closeMenu(); });
    addChild(&searchField_);
    addChild(&clearButton_);
    setResizable(true);
    setMovable(false);
    setBounds(0.0f, 0.0f, width, height);
}

AccountMenuView::~AccountMenuView()
{
    // The field must not call back into a panel that is being destroyed, and both members leave
    // the child list before they die.
    searchField_.setListener(nullptr);
    searchField_.removeFromParent();
    clearButton_.removeFromParent();
}

void AccountMenuView::setMenu(AccountMenu* menu)
{
    menu_ = menu;
    if (menu)
        menu->addChild(this);
}

void AccountMenuView::showAt(float x, float y)
{
    // Stored before show, because setPanelAlpha places the panel from it.
    homePosition_ = Vec2(x, y);
    show();
}

void AccountMenuView::setTitle(const std::wstring& title)
{
    titleBitmap_ = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderText(title, kWhite, 0);
    requestRedraw();
}

void AccountMenuView::setSearchVisible(bool visible)
{
    if (visible == searchVisible_)
        return;
    searchVisible_ = visible;
    for (Layer* layer : {static_cast<Layer*>(&searchField_), static_cast<Layer*>(&clearButton_)}) {
        // Showing the bar also shows the clear button over an empty field; the next update hides
        // it again.
        if (visible)
            layer->flags &= ~hidden;
        else
            layer->flags |= hidden;
    }
    setNeedsLayoutAndRedraw();
}

Rect AccountMenuView::contentRect() const
{
    const float y = searchVisible_ ? kContentTopWithSearch : kContentTopWithoutSearch;
    // One pixel stays free at the bottom: at a height of 520 the content gets 520 - 47 - 1 = 472
    // with the search bar and 520 - 28 - 1 = 491 without it.
    return Rect(0.0f, y, bounds.width, bounds.height - y - 1.0f);
}

void AccountMenuView::setActive(bool active)
{
    active_ = active;
}

void AccountMenuView::searchChanged() {}

void AccountMenuView::closeMenu()
{
    if (menu_)
        menu_->showView(0);
}

Vec2 AccountMenuView::size()
{
    return Vec2(width, height);
}

void AccountMenuView::update(Window* window_)
{
    PanelLayer::update(window_);
    if (!searchVisible_)
        return;
    const bool empty = searchField_.getText().empty();
    // Acts only when the button's state disagrees with the text, so an unchanged field causes no
    // redraw.
    if (empty != ((clearButton_.flags & hidden) != 0)) {
        if (empty)
            clearButton_.flags |= hidden;
        else
            clearButton_.flags &= ~hidden;
        requestRedraw();
    }
}

void AccountMenuView::layout()
{
    PanelLayer::layout();
    if (!searchVisible_)
        return;
    searchField_.setFrame(25.0f, 27.0f, bounds.width - 45.0f, 19.0f);
    const Rect button = clearButton_.frame();
    // At y = 22 a button 25 high has its centre at 34.5, the same as the 19 high bar that starts
    // at 25.
    clearButton_.setFrame(bounds.width - button.width, 22.0f, button.width, button.height);
}

void AccountMenuView::draw(Window* window_)
{
    PanelLayer::draw(window_);
    if (titleBitmap_)
        window_->drawBitmapAt(7.0f, 3.0f, titleBitmap_);
    if (!searchVisible_)
        return;
    drawSliceIn(window_, searchBackground_, 0.0f, kSearchTop, bounds.width, kSearchHeight);
    drawSliceIn(window_, divider_, 0.0f, kSearchTop + kSearchHeight, bounds.width, 1.0f);
    window_->setAlpha(0.5f);
    window_->drawSliceAt(8.0f, 29.0f, searchIcon_);
    window_->setAlpha(1.0f);
    if (placeholderBitmap_ && searchField_.getText().empty())
        window_->drawBitmapAt(searchIcon_.width + 12.0f, 27.0f, placeholderBitmap_);
}

void AccountMenuView::didHide()
{
    // popView clears active_, so a view still active when its hide ends went some other way, and
    // the menu's stack and selection have to follow.
    if (active_ && menu_)
        menu_->showView(0);
}

void AccountMenuView::setPanelAlpha(float value)
{
    alpha = value;
    const Vec2 own = size();
    // Rounding down gives whole pixel steps: an alpha of 0 is 5 left of home, 0.5 is floor(2.5) =
    // 2 left, and 1 is home.
    setFrame(homePosition_.x - std::floor((1.0f - value) * kSlide), homePosition_.y, own.x, own.y);
}

void AccountMenuView::textChanged(TextLayer*)
{
    searchChanged();
}

void AccountMenuView::clearSearch()
{
    searchField_.setText(std::wstring());
    // Called directly, so that a subclass learns of the cleared field whether or not setText
    // reports it.
    searchChanged();
}

} // namespace tesvara
