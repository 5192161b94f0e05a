/*
 * Draws a small map of the wall's cells in a strip and turns presses and drags on it into a new
 * target scroll for the wall. measure() derives the scale that drawing and input share, so both
 * call it before using scale_. draw() leaves behind the box of highlighted dots, which mouseDown()
 * tests. While the scroller holds the mouse the map stands still at pressCentre_; the release
 * turns the gap to the wall's real scroll into offset_, which update() shrinks to 0.
 */
#include "ui/viewer/WallScroller.h"

#include "feeds/ContentFeed.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallCell.h"
#include "ui/viewer/WallLayer.h"
#include "ui/widgets/NumericUtils.h"

#include <climits>
#include <cmath>

namespace tesvara {

namespace {

constexpr float kDotSize = 4.0f;
const float kDotAlpha = 0.14f;
// The box around the dots on screen and around all dots grows by this; the
// end lines stand this far outside the latter, one pixel wide.
constexpr float kBoxGrowth = 5.0f;
constexpr float kEndLineGap = 10.0f;
// 4 + 5 + 10 + 1 = 20: changing one of these sizes means changing kOverhang in the header too.
static_assert(WallScroller::kOverhang == kDotSize + kBoxGrowth + kEndLineGap + 1.0f,
              "the room the scroller draws in past its right edge");
// Dots and boxes keep this far from the top and bottom.
const float kMargin = 3.0f;
const int kScrollerAction = 13;

Rect grown(const Rect& rect, float by)
{
    return Rect(rect.x - by, rect.y - by, rect.width + 2.0f * by, rect.height + 2.0f * by);
}

bool isEmpty(const Rect& rect)
{
    return rect.width <= 0.0f || rect.height <= 0.0f;
}

} // namespace

WallScroller::WallScroller() : dot_(getUiPart("ln.dot"))
{
    anchor = Vec2(0.0f, 0.0f);
    position = Vec3(100.0f, 0.0f, 0.0f);
}

bool WallScroller::measure()
{
    centreX_ = bounds.width * 0.5f;
    const float height = wall_ ? wall_->contentHeight() : 0.0f;
    // Written as a negation so that a NaN height is refused as well.
    if (!(height > 0.0f) || bounds.height <= 2.0f * kMargin) {
        scale_ = 0.0f;
        return false;
    }
    // The full wall height fits between the margins: a strip 66 high and a wall 600 high give 60 /
    // 600 = 0.1, so cells 50 apart get dots 5 apart.
    scale_ = (bounds.height - 2.0f * kMargin) / height;
    return true;
}

void WallScroller::update(Window* window_)
{
    Layer2D::update(window_);
    if (offset_ == 0.0f)
        return;
    // Takes off a share in proportion to the time step: at 1/60 s an offset of 30 loses 1. The
    // approach alone would never end, hence the snap to 0 below 1.
    offset_ -= 2.0f * static_cast<float>(window_->timeStep()) * offset_;
    if (std::fabs(offset_) < 1.0f)
        offset_ = 0.0f;
    requestRedraw();
}

void WallScroller::draw(Window* window_)
{
    // Emptied before measure() can fail, so that a press never tests against the box of an earlier
    // layout.
    visibleBox_ = Rect();
    if (!measure())
        return;
    const bool held = window_->captureLayer() == this;
    const float a = held ? pressCentre_ : wall_->scrollX() + offset_;
    const float w = bounds.width;
    const std::vector<WallCell*>& cells = wall_->cells();
    // The visible range counts in feed indices, the loop in positions in cells(): with firstIndex
    // 40, a visibleFirst of 46 becomes 6.
    const int first = wall_->visibleFirst() - wall_->firstIndex();
    const int end = wall_->visibleEnd() - wall_->firstIndex();
    Rect allDots;
    bool firstDrawn = false;
    bool lastDrawn = false;
    window_->setAlpha(kDotAlpha);
    for (size_t i = 0; i < cells.size(); ++i) {
        const float x = centreX_ + (cells[i]->position.x - a) * scale_;
        if (x < 0.0f || x > w)
            continue;
        if (i == 0)
            firstDrawn = true;
        if (i + 1 == cells.size())
            lastDrawn = true;
        const float y = roundToInt(cells[i]->position.y * scale_ + kMargin);
        const int k = static_cast<int>(i);
        const bool highlighted = first <= k && k < end;
        if (highlighted)
            window_->setColor(0.0f, 0.6f, 1.0f, 0.6f);
        window_->drawSliceAt(x, y, dot_);
        const Rect box(x, y, kDotSize, kDotSize);
        if (highlighted) {
            window_->setAlpha(kDotAlpha);
            visibleBox_ = visibleBox_.united(box);
        }
        allDots = allDots.united(box);
    }
    if (!isEmpty(visibleBox_)) {
        window_->setColor(0.1f, 0.3f, 1.0f, 0.1f);
        window_->drawQuad(Quad::fromRect(grown(visibleBox_, kBoxGrowth), 0.0f));
    }
    const ContentFeed::Ptr& feed = UIController::instance()->currentFeed();
    if (feed && !cells.empty() && !isEmpty(allDots)) {
        const Rect around = grown(allDots, kBoxGrowth);
        window_->setColor(0.32f, 0.32f, 0.32f, 0.9f);
        const auto endLine = [&](float x) {
            window_->drawQuad(Quad::fromRect(
                Rect(roundToInt(x), roundToInt(around.y), 1.0f, around.height), 0.0f));
        };
        // allDots holds just the dots inside the strip, so its edge is an end of the wall only if
        // the first or last cell was among them. INT_MIN and INT_MAX mean that the feed knows no
        // end on that side.
        if (firstDrawn && feed->knownFirst() != INT_MIN)
            endLine(around.x - kEndLineGap);
        if (lastDrawn && feed->knownEnd() != INT_MAX)
            endLine(around.x + around.width + kEndLineGap);
    }
    window_->setAlpha(1.0f);
}

bool WallScroller::mouseDown(LayerEvent& event)
{
    UIController::instance()->clearSelection();
    pressMapped_ = measure();
    if (!pressMapped_)
        return true;
    const Vec2 p = windowToLocal(event.position.x, event.position.y);
    if (!visibleBox_.contains(p.x, p.y)) {
        Stats::instance()->countWallAction(kScrollerAction);
        wall_->setTargetScrollX(wall_->scrollLimit((p.x - centreX_) / scale_ + wall_->scrollX(), true));
    }
    // Taken after the possible jump above, so a drag continues from the pressed place.
    pressTarget_ = wall_->targetScrollX();
    // The centre as drawn up to now, so the dots do not jump when draw() switches to it.
    pressCentre_ = wall_->scrollX() + offset_;
    return true;
}

void WallScroller::mouseDragged(LayerEvent& event)
{
    if (!pressMapped_ || !measure())
        return;
    Stats::instance()->countWallAction(kScrollerAction);
    const float pixels = window ? window->pixelsPerUnit() : 1.0f;
    // The distance is added to the target stored at the press, not to the current one, so repeated
    // events do not add up. At scale 0.1, 10 pixels of drag move the target by 100.
    wall_->setTargetScrollX(wall_->scrollLimit(pressTarget_ + pixels * event.dragDelta.x / scale_, true));
}

void WallScroller::mouseUp(LayerEvent&)
{
    if (!pressMapped_ || !wall_)
        return;
    pressMapped_ = false;
    // The hard limit brings back a target that the soft one let past an end.
    wall_->setTargetScrollX(wall_->scrollLimit(wall_->targetScrollX(), false));
    // Keeps the drawn centre where it was: held at 300 with the wall now at 500, the offset is
    // -200 and the next draw still starts from 300.
    offset_ = pressCentre_ - wall_->scrollX();
}

} // namespace tesvara
