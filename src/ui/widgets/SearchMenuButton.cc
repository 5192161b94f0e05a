/*
 * Draws an icon and a name over the button's own images and fires the click callback on the press.
 * The setters ask for a new layout, and layout works out the two rectangles that draw uses. The
 * name is rendered once in setName and kept as a bitmap, so drawing needs no font work.
 */
#include "ui/widgets/SearchMenuButton.h"

#include "render/FtFont.h"
#include "render/Window.h"

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kIconSide = 20.0f;
const float kIconX = 5.0f;
const float kNameGap = 10.0f;
const float kNameColour[4] = {0.839f, 0.839f, 0.839f, 1.0f};

} // namespace

SearchMenuButton::SearchMenuButton()
{
    setImages(BitmapSlice(), getUiPart("un.search.sel"));
}

SearchMenuButton::~SearchMenuButton() {}

void SearchMenuButton::setIcon(const BitmapSlice& icon)
{
    icon_ = icon;
    setNeedsLayoutAndRedraw();
}

void SearchMenuButton::setName(const std::wstring& name)
{
    name_ = name;
    nameBitmap_.reset();
    if (!name.empty())
        nameBitmap_ = FtFont::get(0, 12, 0, FT_ENCODING_UNICODE)->renderText(name, kNameColour, 0);
    setNeedsLayoutAndRedraw();
}

Vec2 SearchMenuButton::drawnIconSize(const BitmapSlice& icon)
{
    // Keeps an empty icon away from the division below, where its larger side could be 0.
    if (icon.width <= 0.0f || icon.height <= 0.0f)
        return Vec2(icon.width, icon.height);
    // A 40 by 10 icon gets scale 0.5 and becomes 20 by 5; a 16 by 16 one stays at scale 1.
    const float scale = std::min(1.0f, kIconSide / std::max(icon.width, icon.height));
    return Vec2(icon.width * scale, icon.height * scale);
}

void SearchMenuButton::layout()
{
    const Vec2 iconSize = drawnIconSize(icon_);
    const float width = iconSize.x;
    const float height = iconSize.y;
    iconRect_ = Rect(kIconX, roundHalfAway((bounds.y + bounds.height - height) / 2.0f), width, height);
    const float nameWidth = nameBitmap_ ? nameBitmap_->width() : 0.0f;
    const float nameHeight = nameBitmap_ ? nameBitmap_->height() : 0.0f;
    // The name follows the drawn width: an icon 20 wide ends at 25 and the name starts at 30,
    // while a narrower icon pulls the name further left.
    nameRect_ = Rect(std::trunc(width + kNameGap), roundHalfAway((bounds.y + bounds.height - nameHeight) / 2.0f),
                     nameWidth, nameHeight);
}

void SearchMenuButton::draw(Window* window_)
{
    Button::draw(window_);
    window_->setAlpha(1.0f);
    window_->drawSliceQuad(Quad::fromRect(iconRect_, 0.0f), icon_);
    if (nameBitmap_)
        window_->drawBitmap(Quad::fromRect(nameRect_, 0.0f), nameBitmap_);
}

bool SearchMenuButton::mouseDown(LayerEvent&)
{
    // Selection happens on the press; nothing waits for the release.
    if (isEnabled() && clickCallback())
        clickCallback()();
    return false;
}

// Does nothing in place of Button's handling, since the press has already made the choice.
void SearchMenuButton::mouseDragged(LayerEvent&) {}

void SearchMenuButton::mouseUp(LayerEvent&) {}

} // namespace tesvara
