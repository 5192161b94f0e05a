/*
 * Keeps two fading lines and draws the skin background around them. Setting or emptying a slot
 * aims its fade; update() then samples both visibilities, places the lines that are animating and
 * drops a line whose fade-out has ended. contentHeight() works on the values sampled by the latest
 * update(), not on the running fades. A selection that goes empty fades both slots without
 * emptying them.
 */
#include "ui/viewer/MetadataLayout.h"

#include "render/Window.h"
#include "ui/viewer/MetadataCell.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/SliceFrame.h"

#include <cfloat>
#include <cmath>

namespace tesvara {

namespace {
const float kFadeSeconds = 0.2f;
}

MetadataLayout::MetadataLayout()
    : fill_(getUiPart("md.bg.fill")),
      topFill_(getUiPart("md.bg.top.fill")),
      topLeft_(mirroredSlice(getUiPart("md.bg.top.right"))),
      topRight_(getUiPart("md.bg.top.right")),
      leftShadow_(mirroredSlice(getUiPart("md.bg.edge.shadow"))),
      rightShadow_(getUiPart("md.bg.edge.shadow"))
{
    UIController::instance()->navEvent.connect(this, &MetadataLayout::onNavEvent);
}

MetadataLayout::~MetadataLayout()
{
    // The lines are shared, so one may outlive the panel and must not keep it as its parent.
    removeCell(0);
    removeCell(1);
}

void MetadataLayout::removeCell(int slot)
{
    // The copy keeps the line alive until it has left its parent, though its slot is already
    // empty.
    const CellPtr cell = cells_[slot];
    cells_[slot].reset();
    if (cell)
        cell->removeFromParent();
}

void MetadataLayout::setUpperCell(const CellPtr& cell)
{
    // Emptying first restarts the fade from where it is, so that the new
    // line is placed again while it runs.
    if (cell)
        setCell(CellPtr(), 1);
    setCell(cell, 1);
}

void MetadataLayout::setLowerCell(const CellPtr& cell)
{
    if (cell)
        setCell(CellPtr(), 0);
    setCell(cell, 0);
}

void MetadataLayout::clear()
{
    setUpperCell(CellPtr());
    setLowerCell(CellPtr());
}

// Replacing a line takes two calls: the first, with a null cell, detaches the old line and aims
// its fade at 0; the second removes it and fades the new one in. A line already fading out is
// detached again, so detach() has to bear repeated calls.
void MetadataLayout::setCell(const CellPtr& cell, int slot)
{
    if (cells_[slot]) {
        if (cell)
            removeCell(slot);
        else
            cells_[slot]->detach();
    }
    float target = 0.0f;
    if (cell) {
        cells_[slot] = cell;
        cell->anchor = Vec2(0.0f, 1.0f);
        // The width has to be right before relayout(); the height of 1 stands only until update()
        // sets the preferred one.
        cell->setBounds(0.0f, 0.0f, bounds.width, 1.0f);
        cell->relayout();
        addChild(cell.get());
        target = 1.0f;
    }
    visibility_[slot].animateTo(target, true, kFadeSeconds);
    setNeedsLayout();
    requestRedraw();
}

void MetadataLayout::onNavEvent(UIController* controller, NavEvent event)
{
    if (event != NavSelectionChanged)
        return;
    if (controller->selectedItem()) {
        setNeedsLayout();
        return;
    }
    // The lines stay in their slots, faded out, until new lines are set.
    for (AnimatedFloat& visibility : visibility_)
        visibility.animateTo(0.0f, true, kFadeSeconds);
    requestRedraw();
}

float MetadataLayout::contentHeight()
{
    // Heights of 20 at full visibility and 30 at half give 35.
    float height = 0.0f;
    for (int slot = 0; slot < 2; ++slot) {
        if (cells_[slot])
            height += cells_[slot]->preferredHeight() * visibilityValue_[slot];
    }
    return roundToInt(height);
}

void MetadataLayout::update(Window*)
{
    for (int slot = 0; slot < 2; ++slot) {
        // Read before the value and asked again below: a fade that ends in between is still placed
        // once more and, if aimed at 0, its line is removed.
        animating_[slot] = visibility_[slot].isAnimating();
        visibilityValue_[slot] = visibility_[slot].value();
    }
    float bottom = contentHeight();
    for (int slot = 0; slot < 2; ++slot) {
        const CellPtr cell = cells_[slot];
        if (!cell || !animating_[slot])
            continue;
        const float h = cell->preferredHeight();
        const float v = visibilityValue_[slot];
        cell->alpha = std::sqrt(v);
        // Pushed down by a tenth of its hidden part.
        cell->position = Vec3(0.0f, bottom + (h - h * v) * 0.1f, cell->position.z);
        cell->setBounds(0.0f, 0.0f, bounds.width, h);
        if (!visibility_[slot].isAnimating() && visibility_[slot].target() == 0.0f)
            removeCell(slot);
        setNeedsLayout();
        bottom -= h * v;
        requestRedraw();
    }
}

void MetadataLayout::draw(Window* window_)
{
    const float x = bounds.x;
    const float y = bounds.y;
    const float w = bounds.width;
    const float h = bounds.height;
    if (w < FLT_EPSILON || h < FLT_EPSILON)
        return;
    // The fill leaves 12 at each side and 11 at the top, and the shadows and corners are set
    // against its edges: a width of 300 gives a fill of 276.
    drawSliceIn(window_, fill_, x + 12.0f, y + 11.0f, w - 24.0f, h - 11.0f);
    drawSliceIn(window_, rightShadow_, x + w - 12.0f, y + 11.0f, rightShadow_.width, h - 11.0f);
    drawSliceIn(window_, leftShadow_, x + 12.0f - leftShadow_.width, y + 11.0f, leftShadow_.width, h - 11.0f);
    drawSliceIn(window_, topLeft_, x + 12.0f - topLeft_.width, y + 11.0f - topLeft_.height, topLeft_.width,
                topLeft_.height);
    drawSliceIn(window_, topFill_, x + 12.0f, y + 11.0f - topFill_.height, w - 24.0f, topFill_.height);
    drawSliceIn(window_, topRight_, x + w - 12.0f, y + 11.0f - topRight_.height, topRight_.width,
                topRight_.height);
}

} // namespace tesvara
