/*
 * Keeps a list of pre-rendered entries and one highlight that slides and fades behind them. select
 * sets the index and the target; update eases the drawn position and opacity frame by frame and
 * asks for redraws until both have arrived. Presses and drags share the row lookup in
 * mouseDragged, and pressKeptSelection_ tells mouseUp whether the release may drop the selection.
 */
#include "ui/widgets/SideMenu.h"

#include "render/Bitmap.h"
#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/widgets/SliceFrame.h"

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// One eased step of value towards target; true when it moved.
bool ease(float& value, float target, float step)
{
    if (value == target)
        return false;
    // Easing alone only nears the target; the snap makes the two equal, so the next call returns
    // false and redrawing stops.
    if (std::fabs(value - target) < 0.0001f)
        value = target;
    else
        value = value * (1.0f - step) + target * step;
    return true;
}

} // namespace

SideMenu::SideMenu()
    : selectionBackground_(getUiPart("sidemenu.sel.bg")),
      selectionRight_(getUiPart("sidemenu.sel.r"))
{
}

SideMenu::~SideMenu() {}

void SideMenu::addItem(const std::wstring& text, int tag)
{
    const BitmapRef rendered = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderText(text, kWhite, 0);
    items_.push_back(Item{rendered, tag, 0.0f});
    float widest = 0.0f;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Rows overlap by one unit: with a background 25 high the step is 24, so three entries lie
        // at 0, 24 and 48 and the menu is 3 * 24 + 1 = 73 high.
        items_[i].y = static_cast<float>(i) * rowStep();
        if (items_[i].text)
            widest = std::max(widest, items_[i].text->width());
    }
    // Text is drawn from x 10, so the 17 leaves 7 between the widest entry and the right-hand
    // piece.
    setBounds(0.0f, 0.0f, selectionRight_.width + widest + 17.0f,
              std::max(0.0f, static_cast<float>(items_.size()) * rowStep() + 1.0f));
}

void SideMenu::select(int index)
{
    if (index == selectedIndex_)
        return;
    const int previous = selectedIndex_;
    selectedIndex_ = index;
    if (index != -1) {
        highlightTargetY_ = rowStep() * static_cast<float>(index);
        // With nothing selected before, the highlight starts at the row itself instead of sliding
        // there from an old one. Deselecting leaves the target alone, so it fades out in place.
        if (previous == -1)
            highlightY_ = highlightTargetY_;
    }
    requestRedraw();
    if (listener_)
        listener_->itemSelected(this, index == -1 ? -1 : items_[static_cast<size_t>(index)].tag);
}

int SideMenu::indexOfTag(int tag) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].tag == tag)
            return static_cast<int>(i);
    return -1;
}

float SideMenu::itemY(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)].y : 0.0f;
}

void SideMenu::update(Window* window_)
{
    Layer2D::update(window_);
    const float step = std::min(10.0f * static_cast<float>(window_->timeStep()), 1.0f);
    const bool moved = ease(highlightY_, highlightTargetY_, step);
    const bool faded = ease(highlightAlpha_, selectedIndex_ == -1 ? 0.0f : 1.0f, step);
    if (moved || faded)
        requestRedraw();
}

void SideMenu::draw(Window* window_)
{
    const float h = selectionBackground_.height;
    if (highlightAlpha_ > 1.0f / 255.0f) {
        const float x = bounds.width - selectionRight_.width;
        window_->setAlpha(highlightAlpha_);
        drawSliceIn(window_, selectionBackground_, 0.0f, highlightY_, x, h);
        window_->drawSliceAt(x, highlightY_, selectionRight_);
        window_->setAlpha(1.0f);
    }
    for (const Item& item : items_)
        if (item.text)
            window_->drawBitmapAt(10.0f, item.y + std::floor((h - item.text->height()) / 2.0f), item.text);
}

bool SideMenu::mouseDown(LayerEvent& event)
{
    const int before = selectedIndex_;
    mouseDragged(event);
    // Set after mouseDragged, which clears the flag; a real drag clears it again, so the release
    // then keeps the selection.
    pressKeptSelection_ = selectedIndex_ == before;
    return true;
}

void SideMenu::mouseDragged(LayerEvent& event)
{
    if (!items_.empty() && rowStep() > 0.0f) {
        const Vec2 local = windowToLocal(event.position.x, event.position.y);
        const int last = static_cast<int>(items_.size()) - 1;
        // With a step of 24 and three entries, y 60 falls in row 2; the clamp keeps a drag beyond
        // either end on the first or last entry.
        select(std::clamp(static_cast<int>(local.y / rowStep()), 0, last));
    }
    pressKeptSelection_ = false;
}

void SideMenu::mouseUp(LayerEvent&)
{
    if (!pressKeptSelection_ || selectedIndex_ == -1)
        return;
    selectedIndex_ = -1;
    requestRedraw();
    if (listener_)
        listener_->itemSelected(this, -1);
}

} // namespace tesvara
