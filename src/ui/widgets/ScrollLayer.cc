/*
 * Keeps three values in step: the content's bounds.y, which is the offset shown, targetOffset_,
 * which is the offset wanted, and the bar's position. Wheel and bar input go through
 * ScrollBar::setPosition to scrollBarMoved, which moves the target with an animated scrollTo;
 * update then slides the content towards it frame by frame. layout narrows the content when the
 * bar is needed and pulls an offset that is out of range back in. draw and drawAfterChildren
 * bracket the children with a scissor.
 */
#include "ui/widgets/ScrollLayer.h"

#include "render/Window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tesvara {

namespace {

// Wheel units per bar length: one notch (5) moves 50 content units.
const float kWheelFactor = 10.0f;
// Share of the remaining distance covered per tenth of a second.
const float kSlideRate = 10.0f;
const float kTrackColor[4] = {1.0f, 1.0f, 1.0f, 0.02f};

} // namespace

ScrollLayer::ScrollLayer()
{
    bar_.setListener(this);
    bar_.flags |= hidden;
    addChild(&bar_);
}

ScrollLayer::~ScrollLayer()
{
    // The bar is a member and is destroyed before the Layer2D base, so it leaves the child list
    // while it is still whole.
    bar_.removeFromParent();
}

void ScrollLayer::setContentLayer(Layer2D* layer)
{
    if (layer == content_)
        return;
    if (content_)
        content_->removeFromParent();
    content_ = layer;
    if (layer)
        addChild(layer);
    // Drawn above the content.
    addChild(&bar_);
}

float ScrollLayer::maximumOffset() const
{
    return content_ ? std::max(0.0f, content_->bounds.height - bounds.height) : 0.0f;
}

void ScrollLayer::setContentOffset(float offset)
{
    const Rect& c = content_->bounds;
    content_->setBounds(c.x, offset, c.width, c.height);
}

// With content 800 high in a viewport of 200, offset 150.7 floors to 150 and gives 150 / 600 =
// 0.25.
float ScrollLayer::offsetToPosition(float offset)
{
    if (!content_)
        return 0.0f;
    const float range = content_->bounds.height - bounds.height;
    const float clamped = std::min(std::max(0.0f, std::floor(offset)), std::max(0.0f, range));
    return range > FLT_EPSILON ? clamped / range : 0.0f;
}

void ScrollLayer::scrollTo(float offset, bool animated)
{
    if (!content_)
        return;
    offset = std::min(std::max(0.0f, std::floor(offset)), maximumOffset());
    // Written directly, since setPosition would notify this layer and come back here through
    // scrollBarMoved.
    bar_.position_ = offsetToPosition(offset);
    if (!animated) {
        setContentOffset(offset);
        requestRedraw();
    }
    targetOffset_ = offset;
}

void ScrollLayer::syncFromContent()
{
    if (!content_)
        return;
    targetOffset_ = content_->bounds.y;
    bar_.position_ = offsetToPosition(targetOffset_);
    setNeedsLayout();
}

bool ScrollLayer::clipsHitTest()
{
    return true;
}

void ScrollLayer::update(Window* window_)
{
    if (!content_ || content_->bounds.y == targetOffset_)
        return;
    // At a time step of 0.016 f is 0.16, so a slide from 0 to 100 goes to 16 and then to 29.44.
    // The cap at 1 makes a long frame land on the target instead of passing it.
    const float f = std::min(1.0f, kSlideRate * static_cast<float>(window_->timeStep()));
    const float offset = content_->bounds.y;
    const float next = (1.0f - f) * offset + f * targetOffset_;
    // A step that rounds back to where it started would leave the content
    // short of its target for good, redrawing every frame.
    if (std::fabs(targetOffset_ - offset) < 0.0001f || next == offset)
        setContentOffset(targetOffset_);
    else
        setContentOffset(next);
    window_->requestRedraw();
}

void ScrollLayer::layout()
{
    if (!content_)
        return;
    const float w = bounds.width;
    const float h = bounds.height;
    const Rect c = content_->bounds;
    const float maximum = std::max(0.0f, c.height - h);
    float width = w;
    if (h < c.height) {
        width = w - ScrollBar::kWidth;
        bar_.flags &= ~hidden;
    } else {
        bar_.flags |= hidden;
    }
    float offset = c.y;
    // The target moves along with the offset, or update would slide the content back out of range.
    if (offset < 0.0f)
        offset = targetOffset_ = 0.0f;
    else if (offset > maximum)
        offset = targetOffset_ = maximum;
    content_->setBounds(c.x, offset, width, c.height);
    bar_.setFrame(w - ScrollBar::kWidth, 0.0f, ScrollBar::kWidth, h);
    // Only meaningful while the bar shows, when the content is the taller.
    bar_.visibleFraction_ = c.height > 0.0f ? h / c.height : 1.0f;
}

void ScrollLayer::draw(Window* window_)
{
    if (!(bar_.flags & hidden)) {
        window_->setColor(kTrackColor[0], kTrackColor[1], kTrackColor[2], kTrackColor[3]);
        window_->drawQuad(Quad::fromRect(bar_.frame(), 0.0f));
        window_->setAlpha(1.0f);
    }
    if (content_) {
        const Vec2 corner = localToWindow(0.0f, 0.0f);
        const Vec2 pixel = window_->worldToPixels(corner.x, corner.y);
        window_->setScissor(pixel.x, pixel.y, bounds.width, bounds.height);
    }
}

void ScrollLayer::drawAfterChildren(Window* window_)
{
    window_->clearScissor();
}

// A wheel delta of -5 over content 1000 high in a viewport of 200 adds 5 / 1000 * 10 = 0.05 to the
// position, which scrollBarMoved turns into 0.05 * 800 = 40 units of offset.
bool ScrollLayer::scrollWheel(LayerEvent& event)
{
    // In double, so that a notch lands on whole offsets: 0.05 of 800 is 40,
    // not 39.99998.
    if (content_ && content_->bounds.height > FLT_EPSILON)
        bar_.setPosition(static_cast<float>(
            bar_.position_ - static_cast<double>(event.wheelDelta.y) / content_->bounds.height * kWheelFactor));
    return true;
}

// scrollTo also rewrites the bar's position from the floored offset, so the bar settles on a whole
// offset.
void ScrollLayer::scrollBarMoved(ScrollBar* bar)
{
    if (content_)
        scrollTo(maximumOffset() * bar->position(), true);
}

} // namespace tesvara
