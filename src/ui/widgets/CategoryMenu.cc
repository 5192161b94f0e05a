/*
 * Lays out rendered titles in rows and animates a selection bar behind them. addItem() fixes each
 * row's offset and grows the bounds; setSelected() sets where the bar should go, and update()
 * eases its position and opacity there frame by frame for draw() to use. The pointer handlers move
 * the selection straight away, but the listener is called only from mouseUp(), so a setSelected()
 * from code reports nothing.
 */
#include "ui/widgets/CategoryMenu.h"

#include "render/FtFont.h"
#include "render/LayerEvent.h"
#include "render/Window.h"

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kTitleColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kTitleX = 10.0f;
// Room beside the widest title, besides the bar's end.
const float kExtraWidth = 17.0f;
// Eased values this close to their target take it.
const float kSnap = 0.0001f;

// Moves `value` a step of weight k towards `target`; true when it changed.
bool easeTowards(float& value, float target, float k)
{
    if (value == target)
        return false;
    // The snap makes the easing end: value then equals target, the next call returns false and the
    // redraws stop.
    value = std::fabs(value - target) < kSnap ? target : value * (1.0f - k) + target * k;
    return true;
}

} // namespace

CategoryMenu::CategoryMenu()
    : selectionBar_(getUiPart("sidemenu.sel.bg")),
      selectionEnd_(getUiPart("sidemenu.sel.r")),
      background_(getUiPart("am.bg.m")),
      bottomCap_(getUiPart("am.bg.b")),
      topCap_(bottomCap_)
{
    topCap_.corners.flipVertical();
    setStyle(StyleNone);
    setResizable(false);
    setMovable(false);
}

CategoryMenu::~CategoryMenu() {}

void CategoryMenu::clearItems()
{
    items_.clear();
    selected_ = -1;
    barAlpha_ = 0.0f;
    requestRedraw();
}

void CategoryMenu::addItem(const std::wstring& title, int id)
{
    Item item;
    item.title = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderText(title, kTitleColour, 0);
    item.id = id;
    const float step = rowHeight() - 1.0f;
    item.offset = static_cast<float>(items_.size()) * step;
    items_.push_back(item);
    float widest = 0.0f;
    for (const Item& each : items_)
        if (each.title)
            widest = std::max(widest, each.title->width());
    const float count = static_cast<float>(items_.size());
    // With a row height of 24 the step is 23: three rows lie at 0, 23 and 46, and the height is 3
    // * 23 + 1 = 70, the bottom of the last row.
    setBounds(0.0f, 0.0f, selectionEnd_.width + widest + kExtraWidth, count * step + 1.0f);
    requestRedraw();
}

void CategoryMenu::setSelected(int index)
{
    if (index == selected_)
        return;
    const bool hadSelection = selected_ != -1;
    selected_ = index;
    if (index != -1) {
        barTargetY_ = static_cast<float>(index) * (rowHeight() - 1.0f);
        // With no selection before, the bar may still stand at an old row, so it is placed at once
        // and only fades in.
        if (!hadSelection)
            barY_ = barTargetY_;
    }
    requestRedraw();
}

void CategoryMenu::update(Window* window_)
{
    PanelLayer::update(window_);
    // The step follows the frame time: 0.02 s gives k = 0.2, a fifth of the remaining way. The cap
    // at 1 keeps a frame longer than 0.1 s from overshooting the target.
    const float k = std::min(1.0f, 10.0f * static_cast<float>(window_->timeStep()));
    bool changed = easeTowards(barY_, barTargetY_, k);
    // The call stands left of the || so that the opacity moves even when the position has already
    // changed.
    changed = easeTowards(barAlpha_, selected_ != -1 ? 1.0f : 0.0f, k) || changed;
    if (changed)
        requestRedraw();
}

void CategoryMenu::draw(Window* window_)
{
    const float x = bounds.x;
    const float y = bounds.y;
    const float w = bounds.width;
    const float h = bounds.height;
    const float backgroundWidth = std::floor(1.5f * w);
    window_->drawSliceQuad(Quad::fromRect(Rect(x, y, backgroundWidth, h), 0.0f), background_);
    const float cap = 0.75f * bottomCap_.height;
    window_->drawSliceQuad(Quad::fromRect(Rect(x, y - cap, backgroundWidth, cap), 0.0f), topCap_);
    window_->drawSliceQuad(Quad::fromRect(Rect(x, y + h, backgroundWidth, cap), 0.0f), bottomCap_);
    if (barAlpha_ > 1.0f / 255.0f) {
        window_->setAlpha(barAlpha_);
        const float rowHeight_ = rowHeight();
        window_->drawSliceQuad(Quad::fromRect(Rect(0.0f, barY_, w - selectionEnd_.width, rowHeight_), 0.0f),
                               selectionBar_);
        window_->drawSliceAt(w - selectionEnd_.width, barY_, selectionEnd_);
        window_->setAlpha(1.0f);
    }
    for (const Item& item : items_)
        if (item.title)
            window_->drawBitmapAt(kTitleX, item.offset + std::floor((rowHeight() - item.title->height()) / 2.0f),
                                  item.title);
}

int CategoryMenu::rowAt(float y) const
{
    // A y outside the rows gives the nearest one: with three rows and a step of 23, 50 gives row
    // 2, -5 gives row 0 and 500 gives row 2. An empty menu gives 0, which is no valid index, so
    // callers must rule it out.
    const float step = rowHeight() - 1.0f;
    int row = step > 0.0f ? static_cast<int>(y / step) : 0;
    return std::max(0, std::min(row, itemCount() - 1));
}

void CategoryMenu::selectRowAt(LayerEvent& event)
{
    if (items_.empty())
        return;
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    setSelected(rowAt(local.y));
}

bool CategoryMenu::mouseDown(LayerEvent& event)
{
    const int before = selected_;
    selectRowAt(event);
    // A press on the row already selected is remembered so that mouseUp() does not report it
    // again; a drag clears the mark, and the release then reports the row it ended on.
    pressOnSelected_ = before != -1 && selected_ == before;
    return true;
}

void CategoryMenu::mouseDragged(LayerEvent& event)
{
    selectRowAt(event);
    pressOnSelected_ = false;
}

void CategoryMenu::mouseUp(LayerEvent&)
{
    if (pressOnSelected_ || selected_ == -1 || items_.empty())
        return;
    if (listener_)
        listener_->itemChosen(this, items_[static_cast<size_t>(selected_)].id);
}

} // namespace tesvara
