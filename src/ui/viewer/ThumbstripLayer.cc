/*
 * Lays the feed's items out as a row of evenly spaced cells, scrolls it, and turns presses, drags
 * and wheel turns into calls on UIController. setFeed() rebuilds the row, positionCells() places
 * it, and update() works out which cells are wanted and asks the feed for them. Positions count
 * from the feed's index 0, not from the first cell held, so when the feed's window moves, the kept
 * cells and the scroll stay where they were. selectedCell_ points into cells_ and must be cleared
 * before its cell is destroyed.
 */
#include "ui/viewer/ThumbstripLayer.h"

#include "feeds/ContentItem.h"
#include "render/Matrix4.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/SliceFrame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace tesvara {

namespace {

// Leaves room at each end for a page button, 41 wide, with 9 to spare.
const float kViewInset = 50.0f;
const float kViewTop = 10.0f;
const float kCellHeight = 80.0f;
// Comes to 107, a 4:3 box.
const float kCellWidth = roundToInt(kCellHeight * 1.3333334f);
// The gap the boxes are counted with; a view too narrow for two boxes keeps it.
const float kNominalSpacing = 14.0f;
const float kButtonWidth = 41.0f;
const float kScrollSeconds = 0.5f;
// Drawing reaches this far beyond the view: frames and shadows.
const float kClipMargin = 12.0f;
const float kDrawMargin = 5.0f;
// Pixels the pointer moves before a press becomes a drag.
const float kDragThreshold = 9.0f;
// One notch of the wheel (5) is one item.
const float kWheelFactor = 0.2f;

// Passed to Stats ahead of the selection change they describe.
const int kClickMethod = 2;
const int kWheelMethod = 6;
const int kFirstItemMethod = 7;

} // namespace

ThumbstripLayer::ThumbstripLayer() : cellWidth_(kCellWidth), cellHeight_(kCellHeight), spacing_(kNominalSpacing)
{
    // Built with the first strip.
    ThumbstripCell::placeholder();
    ThumbstripCell::videoBadge();
    pageBackButton_.anchor = Vec2(0.0f, 0.0f);
    pageForwardButton_.anchor = Vec2(0.0f, 0.0f);
    pageBackButton_.setImages(mirroredSlice(getUiPart("ln.pageskip")), mirroredSlice(getUiPart("ln.pageskip.dn")));
    pageForwardButton_.setImages(getUiPart("ln.pageskip"), getUiPart("ln.pageskip.dn"));
    pageBackButton_.setClickCallback([this] { pageBack(); });
    pageForwardButton_.setClickCallback([this] { pageForward(); });
    addChild(&pageBackButton_);
    addChild(&pageForwardButton_);
    updateButtons();
}

ThumbstripLayer::~ThumbstripLayer() {}

ContentFeed::ItemPtr ThumbstripLayer::selection() const
{
    return selectedCell_ ? selectedCell_->item() : ContentFeed::ItemPtr();
}

float ThumbstripLayer::lowestScroll() const
{
    // Puts the first held cell at the view's left edge. With a step of 132 and a base index of 40
    // this is 5280, not 0.
    return step() * baseIndex_;
}

float ThumbstripLayer::highestScroll() const
{
    // Puts the last cell's end at the view's right edge. It is below lowestScroll() when the cells
    // do not fill the view, so callers have to clamp in the right order.
    return step() * baseIndex_ + contentWidth_ - viewRect_.width;
}

void ThumbstripLayer::layout()
{
    const float w = bounds.width;
    const float oldWidth = viewRect_.width;
    viewRect_ = Rect(kViewInset, kViewTop, w - 2.0f * kViewInset, kCellHeight);
    cellHeight_ = kCellHeight;
    cellWidth_ = kCellWidth;
    // As many boxes as fill the view with gaps near the nominal one. A view
    // too narrow for two boxes keeps one with the nominal gap: n - 1 would
    // be 0, or the gap negative.
    int n = static_cast<int>(roundToInt(viewRect_.width / (cellWidth_ + kNominalSpacing)));
    // Rounding can give one box too many: a view 425 wide gives 425 / 121, rounded to 4, but four
    // boxes need 428, so three remain.
    while (n > 1 && cellWidth_ * n > viewRect_.width)
        --n;
    // Shares the leftover among the gaps: in a view 900 wide, seven boxes take 749 and the other
    // 151 make six gaps of 25.
    spacing_ = n > 1 ? roundToInt((viewRect_.width - cellWidth_ * n) / (n - 1)) : kNominalSpacing;
    for (Button* button : {&pageBackButton_, &pageForwardButton_}) {
        const float y = roundToInt(kCellHeight * 0.5f + kViewTop - button->bounds.height * 0.5f);
        button->position = Vec3(button == &pageBackButton_ ? 0.0f : w - kButtonWidth, y, button->position.z);
    }
    for (const std::unique_ptr<ThumbstripCell>& cell : cells_)
        cell->setTargetSize(cellWidth_, cellHeight_);
    positionCells();
    // A selection made before the view had its size comes into view now.
    if (selectedCell_ && viewRect_.width != oldWidth)
        scrollToCell(*selectedCell_, false);
}

void ThumbstripLayer::positionCells()
{
    const float s = step();
    for (size_t i = 0; i < cells_.size(); ++i) {
        // The feed's index, not the place in cells_; the two differ by baseIndex_.
        const int index = baseIndex_ + static_cast<int>(i);
        cells_[i]->setIndex(index);
        cells_[i]->setCentre(Vec2(viewRect_.x + roundToInt(cellWidth_ * 0.5f) + s * index,
                                  viewRect_.y + roundToInt(cellHeight_ * 0.5f)));
    }
    // The last cell has no gap after it.
    contentWidth_ = cells_.empty() ? 0.0f : cells_.size() * s - spacing_;
    updateButtons();
    requestRedraw();
}

void ThumbstripLayer::updateButtons()
{
    // Uses the scroll's target, so the buttons change as soon as a scroll starts. The half unit
    // below absorbs rounding: with 1000 of content in a view of 900, paging forward ends at 99.5.
    const float rel = scroll_.target() - step() * baseIndex_;
    pageBackButton_.setEnabled(rel > 0.5f);
    pageForwardButton_.setEnabled(rel < contentWidth_ - viewRect_.width - 0.5f);
}

void ThumbstripLayer::scrollTo(float position_, bool animated)
{
    scroll_.animateTo(position_, animated, kScrollSeconds);
    updateButtons();
    requestRedraw();
}

void ThumbstripLayer::pageBack()
{
    const float t = scroll_.target();
    // Stops on a whole step, so a cell starts at the view's left edge, unless the lowest scroll is
    // reached first.
    const float p = std::max(lowestScroll(), step() * std::trunc((t - viewRect_.width) / step()));
    if (t - p > FLT_EPSILON)
        scrollTo(p, true);
}

void ThumbstripLayer::pageForward()
{
    const float t = scroll_.target();
    // With a step of 132 and a view of 900, paging from 0 goes to 6 steps, 792: the seventh cell
    // becomes the leftmost. If the cells do not fill the view, the target is not ahead of the
    // current scroll and nothing moves.
    const float p = std::min(highestScroll(), step() * std::trunc((t + viewRect_.width) / step()));
    if (p - t > FLT_EPSILON)
        scrollTo(p, true);
}

void ThumbstripLayer::selectCell(ThumbstripCell* cell)
{
    if (!cell) {
        selectedCell_ = nullptr;
        requestRedraw();
        return;
    }
    // The first selection jumps into place; later ones scroll there.
    scrollToCell(*cell, selectedCell_ != nullptr);
    selectedCell_ = cell;
    requestRedraw();
}

void ThumbstripLayer::scrollToCell(const ThumbstripCell& cell, bool animated)
{
    // Before the first layout there is no view to page.
    if (viewRect_.width <= 0.0f)
        return;
    const float d = step() * cell.index();
    const float t = scroll_.target();
    // A cell off to the left lands at the view's right end and one off to the right at its left
    // end, so a whole page comes in with it. A cell whose left edge is already within the view
    // moves nothing.
    if (d < t)
        scrollTo(std::max(lowestScroll(), d + cellWidth_ - viewRect_.width), animated);
    else if (d > t + viewRect_.width)
        // Never before the first cell when the cells do not fill the view.
        scrollTo(std::max(lowestScroll(), std::min(highestScroll(), d)), animated);
}

void ThumbstripLayer::selectItem(const ContentFeed::ItemPtr& item)
{
    // An item without a cell clears the selection, and update() may then select the first cell.
    selectCell(cellForItem(item));
}

ThumbstripCell* ThumbstripLayer::cellForItem(const ContentFeed::ItemPtr& item) const
{
    if (!item)
        return nullptr;
    for (const std::unique_ptr<ThumbstripCell>& cell : cells_) {
        if (cell->item() == item)
            return cell.get();
    }
    return nullptr;
}

void ThumbstripLayer::setFeed(const ContentFeed::Ptr& feed)
{
    // Cells are matched by item and moved across, so an item that stays keeps its loaded thumbnail
    // and running animations.
    std::map<const ContentItem*, std::unique_ptr<ThumbstripCell>> old;
    for (std::unique_ptr<ThumbstripCell>& cell : cells_) {
        const ContentItem* item = cell->item().get();
        old[item] = std::move(cell);
    }
    cells_.clear();
    feed_ = feed;
    if (feed) {
        cells_.reserve(feed->items().size());
        for (const ContentFeed::ItemPtr& item : feed->items()) {
            const auto found = old.find(item.get());
            if (found != old.end()) {
                cells_.push_back(std::move(found->second));
                // What is left in the map at the end is exactly the cells to destroy.
                old.erase(found);
            } else {
                cells_.push_back(std::make_unique<ThumbstripCell>(item));
                // A new cell needs its size here, because layout() sizes only the cells that exist
                // when it runs.
                cells_.back()->setTargetSize(cellWidth_, cellHeight_);
            }
        }
        baseIndex_ = feed->windowFirst();
    } else {
        baseIndex_ = 0;
        // Comes after baseIndex_ is reset, since the page buttons are worked out relative to it.
        scrollTo(0.0f, false);
        contentWidth_ = 0.0f;
        visibleFirst_ = visibleEnd_ = 0;
        selectedCell_ = nullptr;
    }
    // Has to come before old.clear(), which destroys these cells and would leave selectedCell_
    // dangling.
    for (const auto& entry : old) {
        if (entry.second.get() == selectedCell_)
            selectedCell_ = nullptr;
    }
    old.clear();
    // Must precede the selection, which scrolls by the cell's index.
    positionCells();
    if (!selectedCell_)
        selectItem(UIController::instance()->selectedItem());
}

void ThumbstripLayer::update(Window* window_)
{
    Layer2D::update(window_);
    UIController* controller = UIController::instance();
    ContentLayer* content = controller->contentLayer();
    if (!content || content->display() != &content->detail || !controller->currentFeed())
        return;
    // In the detail view something is always to be selected, so the first cell is chosen when
    // nothing is.
    if (!selectedCell_ && !controller->currentFeed()->items().empty() && !cells_.empty()) {
        Stats::instance()->setContentChangeMethod(kFirstItemMethod);
        controller->selectItem(cells_.front()->item(), false);
    }

    // The cells in view at the scroll's target.
    const float t = scroll_.target();
    const int count = static_cast<int>(cells_.size());
    const float half = cellWidth_ * 0.5f;
    int first = 0;
    while (first < count && !(cells_[first]->centre().x + half > t))
        ++first;
    int last = first - 1;
    while (last + 1 < count && !(cells_[last + 1]->centre().x - half > t + viewRect_.width))
        ++last;
    // An empty range is stored as 0 to 0, which keeps cellAt() from testing cells.
    if (last < first) {
        visibleFirst_ = visibleEnd_ = 0;
    } else {
        visibleFirst_ = baseIndex_ + first;
        visibleEnd_ = baseIndex_ + last + 1;
    }

    // Compared first so that the feed is asked only when the range has changed, not on each
    // update. The range is in feed indices and its start can lie below 0.
    if (feed_ && (feed_->wantedFirst() != visibleFirst_ - keptCells || feed_->wantedEnd() != visibleEnd_ + keptCells))
        feed_->ensureRange(IndexRange(visibleFirst_ - keptCells, visibleEnd_ + keptCells));

    // Thumbnails far from view are given up; they load again when drawn.
    if (last >= first) {
        for (int i = 0; i < count; ++i) {
            // Here first, last and i are places in cells_. The second condition skips cells
            // already given up, so they are not reset on each update.
            if ((i < first - keptCells || i > last + keptCells) &&
                (cells_[i]->loader().state != ImageLoader::Idle || cells_[i]->fade().target() != 0.0f))
                cells_[i]->releaseThumbnail();
        }
    }

    // Each animation needs further redraws until it ends; one still running is enough to ask for
    // the next.
    bool moving = scroll_.isAnimating();
    for (int i = 0; i < count && !moving; ++i)
        moving = cells_[i]->fade().isAnimating() || cells_[i]->size().isAnimating();
    if (moving)
        requestRedraw();
}

void ThumbstripLayer::draw(Window* window_)
{
    const Vec2 corner = localToWindow(viewRect_.x - kClipMargin, viewRect_.y - kClipMargin);
    const Vec2 pixel = window_->worldToPixels(corner.x, corner.y);
    window_->setScissor(pixel.x, pixel.y, viewRect_.width + 2.0f * kClipMargin,
                        viewRect_.height + 2.0f * kClipMargin);
    // Rounded so the row moves by whole units.
    const float s = roundToInt(scroll_.value());
    Matrix4 matrix = window_->topMatrix();
    matrix.translate(-s, 0.0f, 0.0f);
    window_->pushMatrix(matrix);

    const int count = static_cast<int>(cells_.size());
    const float half = cellWidth_ * 0.5f;
    // Cells are evenly spaced: start near the first one in view.
    int i = 0;
    if (step() > 0.0f && count > 0) {
        const float firstCentre = cells_.front()->centre().x;
        // Can start a cell or so early, which the test in the loop skips. With a first centre of
        // 104, a step of 132 and a scroll of 792 it starts at 4, and cell 5 is the first drawn.
        // The clamp covers a scroll to the left of the first cell.
        i = std::clamp(static_cast<int>(std::floor((s - half - kDrawMargin - firstCentre) / step())), 0, count);
    }
    window_->setAlpha(1.0f);
    for (; i < count; ++i) {
        ThumbstripCell& cell = *cells_[i];
        const float x = cell.centre().x;
        // Centres grow along the row, so no later cell can be in view either.
        if (!(x - half - kDrawMargin < s + viewRect_.width))
            break;
        if (!(x + half + kDrawMargin > s))
            continue;
        const Rect r = cell.frame();
        if (&cell == selectedCell_)
            selectionFrame()->drawSelection(window_, r.x, r.y, r.width, r.height);
        else
            thumbShadowFrame()->drawShadow(window_, r.x, r.y, r.width, r.height);
        cell.draw(window_);
    }

    window_->popMatrix();
    window_->clearScissor();
}

ThumbstripCell* ThumbstripLayer::cellAt(const Vec2& point)
{
    const float s = scroll_.value();
    // The view in the cells' own coordinates. Cutting each frame to it keeps the part of a picture
    // beyond the view's edge from being hit.
    const Rect view(viewRect_.x + s, viewRect_.y, viewRect_.width, viewRect_.height);
    const float x = point.x + s;
    for (int index = visibleFirst_; index < visibleEnd_; ++index) {
        const int i = index - baseIndex_;
        // The range dates from the last update(), and setFeed() may have replaced the cells since.
        if (i < 0 || i >= static_cast<int>(cells_.size()))
            continue;
        if (cells_[i]->frame().intersected(view).contains(x, point.y))
            return cells_[i].get();
    }
    return nullptr;
}

bool ThumbstripLayer::mouseDown(LayerEvent& event)
{
    const Vec2 p = windowToLocal(event.position.x, event.position.y);
    if (ThumbstripCell* cell = cellAt(p)) {
        Stats::instance()->setContentChangeMethod(kClickMethod);
        UIController::instance()->selectItem(cell->item(), false);
    }
    return true;
}

void ThumbstripLayer::mouseDragged(LayerEvent& event)
{
    if (!selectedCell_ || !window)
        return;
    // The delta is turned into pixels, and only sideways movement counts. What is dragged is the
    // selected cell, which a press on a cell asks for in mouseDown().
    if (std::fabs(window->pixelsPerUnit() * event.dragDelta.x) > kDragThreshold)
        UIController::instance()->dragItem(selectedCell_->item(), selectedCell_->loader().bitmap);
}

void ThumbstripLayer::mouseUp(LayerEvent&) {}

bool ThumbstripLayer::scrollWheel(LayerEvent& event)
{
    wheelX_ += event.wheelDelta.x;
    wheelY_ += event.wheelDelta.y;
    // Truncates toward zero, so small turns add up: a turn of 3 gives 0 and is kept, a second
    // makes 6 and gives 1.
    const int n = static_cast<int>((wheelX_ + wheelY_) * kWheelFactor);
    if (n == 0)
        return true;
    UIController* controller = UIController::instance();
    // One item at a time, with the method set anew before each change.
    for (int k = 0; k < std::abs(n); ++k) {
        Stats::instance()->setContentChangeMethod(kWheelMethod);
        if (n < 0)
            controller->selectNext(false);
        else
            controller->selectPrevious(false);
    }
    // Starts afresh after a move; in the example above the remaining 1 is dropped.
    wheelX_ = wheelY_ = 0.0f;
    return true;
}

} // namespace tesvara
