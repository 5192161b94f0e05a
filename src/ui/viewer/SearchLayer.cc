/*
 * Shows the search field in a closed and an open look and cross-fades between them. The field's
 * focus drives the change: gaining it calls setExpanded(true), losing it setExpanded(false), so a
 * press outside or Enter closes the layer by dropping the focus. expansion_ then moves between 0
 * and 1, and update() and draw() take the menu's and the backgrounds' opacity from it.
 */
#include "ui/viewer/SearchLayer.h"

#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/SearchMenuButton.h"
#include "ui/widgets/SliceFrame.h"

#include <cmath>

namespace tesvara {

namespace {

const float kFieldFontSize = 14.0f;
// Clears the icon, which starts at 5 and is at most 20 wide, by 4.
const float kFieldX = 29.0f;
const float kIconX = 5.0f;
const float kOpenSeconds = 0.2f;
const float kCloseSeconds = 0.3f;
const float kPlaceholderColour[4] = {1.0f, 1.0f, 1.0f, 0.3f};

} // namespace

SearchLayer::SearchLayer()
    : menu(this), field(kFieldFontSize),
      closedBackground_(getUiPart("un.search.bg"), 25.0f, false),
      openBackground_(getUiPart("un.search.bg.open"), 25.0f, 30.0f, 25.0f, 9.0f)
{
    field.setFont(kFieldFontSize, true);
    field.setListener(this);
    addChild(&menu);
    addChild(&field);
    menu.alpha = 0.0f;
    SearchProviders::instance()->setListener(this);
}

SearchLayer::~SearchLayer()
{
    // Another layer may have registered itself since; only this one's own registration is removed.
    SearchProviders* list = SearchProviders::instance();
    if (list->listener() == this)
        list->setListener(nullptr);
}

void SearchLayer::setExpanded(bool expanded)
{
    // Keeps a repeated call from restarting the animation or emitting the signal again.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    if (expanded) {
        expansion_.animateTo(1.0f, true, kOpenSeconds);
        // Selected text is replaced by the first key typed, so a new search needs no deleting.
        const int length = static_cast<int>(field.getText().size());
        if (length > 0)
            field.setSelection(0, length);
    } else {
        expansion_.animateTo(0.0f, true, kCloseSeconds);
    }
    requestRedraw();
    // Emitted last, so a listener that asks isExpanded() gets the new state.
    expandedChanged.emit(expanded);
}

SearchProvider* SearchLayer::selectedProvider() const
{
    return SearchProviders::instance()->at(menu.selectedIndex());
}

void SearchLayer::runSearch()
{
    UIController::instance()->search(selectedProvider(), field.getText());
    requestRedraw();
}

void SearchLayer::setProviderIcon(const BitmapSlice& icon, int)
{
    // The index is ignored: runSearch() reads the menu's selected index, which must already be the
    // new one when this is called.
    providerIcon_ = icon;
    setNeedsLayout();
    if (!field.getText().empty())
        runSearch();
    requestRedraw();
}

void SearchLayer::searchMenuRebuilt()
{
    // The menu's height is part of openRect_, so a rebuilt menu needs a layout as well as a
    // redraw.
    setNeedsLayoutAndRedraw();
}

void SearchLayer::searchProvidersChanged()
{
    menu.reloadProviders();
}

void SearchLayer::focusChanged(TextLayer*, bool hasFocus)
{
    setExpanded(hasFocus);
}

void SearchLayer::update(Window* window_)
{
    if (expansion_.isAnimating())
        requestRedraw();
    menu.alpha = expansion_.value();
    // A press anywhere else closes the open field.
    if (window_->focusLayer() == &field) {
        bool pressed = false;
        // Counts a button only in the frame it goes down; one held since the last frame does not
        // close the field.
        for (int button = 0; button < 3; ++button)
            pressed = pressed || (window_->buttons()[button] && !window_->previousButtons()[button]);
        if (pressed && !containsHoverLayer(window_))
            window_->setFocusLayer(nullptr);
    }
}

void SearchLayer::layout()
{
    const float width = bounds.width;
    const float height = bounds.height;
    // Without a font the font size stands in for the line height. A bar 30 high with 16-high lines
    // puts the field at y 7.
    const float lineHeight = field.font() ? std::trunc(field.font()->lineHeight()) : kFieldFontSize;
    field.setFrame(kFieldX, roundToInt((height - lineHeight) / 2.0f), width - kFieldX, lineHeight);
    openRect_ = Rect(bounds.x, bounds.y, width, height + menu.bounds.height);
    menu.position = Vec3(1.0f, bounds.y + height, menu.position.z);
    const Vec2 iconSize = SearchMenuButton::drawnIconSize(providerIcon_);
    iconRect_ = Rect(kIconX, roundToInt(bounds.y + (height - iconSize.y) / 2.0f), roundToInt(iconSize.x),
                     roundToInt(iconSize.y));
    placeholder_ = FtFont::get(0, static_cast<int>(kFieldFontSize), 0, FT_ENCODING_UNICODE)
                       ->renderTextInWidth(L"Search ", static_cast<int>(width), kPlaceholderColour, 0);
}

void SearchLayer::draw(Window* window_)
{
    const float open = expansion_.value();
    // At an expansion of 0.25 the closed look is drawn at 0.75 and the open one at 0.25.
    window_->setAlpha(1.0f - open);
    window_->drawSlice3(bounds.x - 14.0f, bounds.y - 14.0f, bounds.width + 28.0f, bounds.height + 28.0f,
                        closedBackground_);
    window_->setAlpha(open);
    window_->drawSlice9(openRect_.x - 3.0f, openRect_.y - 3.0f, openRect_.width + 6.0f, openRect_.height + 6.0f,
                        openBackground_);
    window_->setAlpha(1.0f);
    if (placeholder_ && field.getText().empty())
        window_->drawBitmapAt(field.position.x, field.position.y + 1.0f, placeholder_);
    drawSliceIn(window_, providerIcon_, iconRect_.x, iconRect_.y, iconRect_.width, iconRect_.height);
}

bool SearchLayer::mouseDown(LayerEvent&)
{
    field.setFocused(true);
    return true;
}

bool SearchLayer::keyDown(LayerEvent& event)
{
    if (event.keyCode != keyEnter)
        return false;
    // The search comes first, while the field still has the focus; dropping the focus then closes
    // the layer.
    runSearch();
    field.setFocused(false);
    return true;
}

} // namespace tesvara
