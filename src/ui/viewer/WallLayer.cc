/*
 * Lays the items of a feed out as a scrolling, zooming and tilting wall of cells, three rows high
 * and filled column by column. Input handlers and focus changes mostly set target values; update()
 * eases the shown scroll, zoom and tilt towards them, then works out which cells are in view. That
 * visible range drives the requests to the feed, the loading of thumbnails through a small set of
 * reusable loader slots, and the release of distant ones. One cell may hold the focus; after a
 * short settling time it gets its full detail, and a pending activation is then tried again.
 */
#include "ui/viewer/WallLayer.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/RssContentFeed.h"
#include "render/Effect.h"
#include "render/RenderBuffer.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "ui/msg/AccountMenu.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/HudLayer.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/viewer/SlideshowController.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallCell.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace tesvara {

namespace {

// Space between neighbouring cells in both directions, in wall units. Each cell's pitch is its
// size plus this gap, and the last gap is taken off the content size.
const float kCellGap = 30.0f;
// Time the focus must rest on a cell before it is given detail level 2, so that stepping quickly
// through cells does not load full media for each one passed.
const float kSettleSeconds = 0.25f;
// Cells farther than this beyond the view let go of their thumbnails: a band
// of pictures on either side stays for a user who turns back, and memory is
// bounded by the band, not by the length of the feed.
const float kThumbnailKeepDistance = 25000.0f;

} // namespace

// Moves value the fraction factor of the way to target and returns false only when it was there
// already. From 0 towards 1 with factor 0.25 it gives 0.25, then 0.4375. Callers keep factor at 1
// or less, since a larger one would overshoot.
bool approach(float& value, float factor, float target)
{
    if (value == target)
        return false;
    const float next = value * (1.0f - factor) + target * factor;
    // A step too small to change the float would leave the value short of
    // its target for good, asking for a frame at every tick.
    if (std::fabs(target - value) < 0.0001f || (next == value && factor > 0.0f))
        value = target;
    else
        value = next;
    return true;
}

WallLayer::WallLayer(ContentLayer* contentLayer)
    : ContentDisplayLayer(contentLayer), alive_(boost::make_shared<bool>(true))
{
    placeholderBitmap_ = Bitmap::createGreyGradient(128.0f, 96.0f, 0.12f, 0.05f);
    // Each slot's loader is connected once, here; the slots are then reused for one cell after
    // another, and onImageLoaded finds the slot by the loader's address.
    for (LoaderSlot& slot : loaderSlots_)
        slot.loader.changed.connect(this, &WallLayer::onImageLoaded);
    notFoundIcon_ = getUiPart("icon.notfound");
    videoBadge_ = getUiPart("video.badge");
    clearCells();
}

WallLayer::~WallLayer()
{
    for (WallCell* cell : cells_)
        deleteCell(cell);
    cells_.clear();
    focusedCell_ = nullptr;
}

// Frees the loader slot that works for the cell before deleting it. Otherwise a result arriving
// later would be handed to a deleted cell through slot.cell. The caller must take the pointer out
// of cells_ and focusedCell_.
void WallLayer::deleteCell(WallCell* cell)
{
    for (LoaderSlot& slot : loaderSlots_) {
        if (slot.cell == cell) {
            slot.cell = nullptr;
            slot.loader.reset();
        }
    }
    delete cell;
}

// --- Layer -------------------------------------------------------------------------------

bool WallLayer::containsPoint(float, float)
{
    return true;
}

// Maps wall units to the window: the scroll position is moved to the origin and zoom_ acts as the
// viewing distance, so a smaller zoom shows the cells larger.
void WallLayer::applyTransform(Matrix4& matrix)
{
    matrix.rotate(tilt_, 0.0f, 1.0f, 0.0f);
    // Before the first layout there is no scale yet.
    if (pixelsPerUnit_ > 0.0f)
        matrix.scale(1.0f / pixelsPerUnit_, 1.0f / pixelsPerUnit_, 1.0f);
    matrix.translate(-scrollX_, -scrollY_, -zoom_);
}

void WallLayer::layout()
{
    const Rect frameRect = window ? window->frame() : Rect();
    // Does nothing while the window frame keeps its size. New cells are therefore placed by the
    // direct call to layoutCells in setFeed, not by this method.
    if (frameRect.width == laidOutWidth_ && frameRect.height == laidOutHeight_)
        return;
    pixelsPerUnit_ = window ? window->pixelsPerUnit() : 0.0f;
    rows_ = 3;
    const Rect world = window ? window->worldRect() : Rect();
    viewWidth_ = world.width * pixelsPerUnit_;
    wallHeight_ = roundToInt(0.5f * world.height * pixelsPerUnit_);
    layoutCells();
    // Runs after layoutCells because it reads the focused cell's frame and position. The shown
    // scroll then jumps to its target, so a resize does not set the wall gliding.
    updateFocusScroll();
    scrollX_ = targetScrollX_;
    scrollY_ = targetScrollY_;
    laidOutWidth_ = frameRect.width;
    laidOutHeight_ = frameRect.height;
}

void WallLayer::layoutCells()
{
    if (wallHeight_ < FLT_EPSILON || rows_ == 0 || cells_.empty())
        return;
    // For a wall height of 600 and 3 rows this gives 600 / 3 - 30 = 170, and a width of 170 *
    // 1.3333, rounded to 227.
    const float cellHeight = roundToInt(wallHeight_ / rows_ - kCellGap);
    const float cellWidth = roundToInt(cellHeight * 1.3333f);
    const float halfWidth = std::floor(cellWidth / 2.0f);
    const float halfHeight = std::floor(cellHeight / 2.0f);

    // Floor division, so that the row is never negative.
    int column = firstIndex_ / rows_;
    // Division truncates towards zero, so a negative index that is not a multiple of rows_ needs
    // one column less. With 3 rows, index -2 gives 0, corrected to -1, and row -2 + 3 = 1. Index 7
    // gives column 2, row 1.
    if (firstIndex_ % rows_ != 0 && firstIndex_ < 0)
        --column;
    int row = firstIndex_ - column * rows_;
    // The origin follows the feed index of the first cell, so an item keeps its place on the wall
    // when the feed's window starts at another index.
    originX_ = (cellWidth + kCellGap) * column;
    originY_ = 0.0f;

    float colX = originX_;
    float rowY = (cellHeight + kCellGap) * row;
    // Every column in which a cell stands, a partly filled first one too.
    int columns = 0;
    for (WallCell* cell : cells_) {
        // Counts a column at its top row, or at the first cell when that one starts lower. Four
        // cells from index 7 take rows 1, 2, 0 and 1, which makes two columns.
        if (row == 0 || columns == 0)
            ++columns;
        cell->setLayout(colX + halfWidth, rowY + halfHeight, cellWidth, cellHeight, row == rows_ - 1);
        rowY += cellHeight + kCellGap;
        if (++row == rows_) {
            row = 0;
            rowY = 0.0f;
            colX += cellWidth + kCellGap;
        }
    }
    contentWidth_ = columns * (cellWidth + kCellGap) - kCellGap;
    contentHeight_ = rows_ * (cellHeight + kCellGap) - kCellGap;
    // While the wall itself holds the mouse capture, a drag may have pulled the target softly past
    // its limits. It is left alone here, and mouseUp brings it back.
    if (!window || window->captureLayer() != this)
        targetScrollX_ = scrollLimit(targetScrollX_, false);
}

// Limits a horizontal scroll target to the content; with a focused cell the value passes
// unchanged, because the focus decides the position. For a view width of 1200, origin 0 and
// content width 3000 the range is 150 to 2850. With soft set, the excess is damped rather than
// cut: 134 lies 16 below the limit and becomes 150 - 16^0.75 = 142.
float WallLayer::scrollLimit(float x, bool soft)
{
    if (focusedCell_)
        return x;
    const float lower = viewWidth_ * 0.5f - 450.0f + originX_;
    // At least 1, so that the upper limit stays above the lower one when the content is narrow or
    // there is none.
    const float span = std::max(1.0f, 900.0f - viewWidth_ + contentWidth_);
    const float upper = lower + span;
    if (x < lower)
        return soft ? lower - std::pow(lower - x, 0.75f) : lower;
    if (x > upper)
        return soft ? upper + std::pow(x - upper, 0.75f) : upper;
    return x;
}

void WallLayer::updateFocusScroll()
{
    // Without a focus only the vertical target returns to the middle of the wall; the horizontal
    // one stays where the user scrolled it.
    if (!focusedCell_) {
        targetScrollY_ = wallHeight_ / 2.0f;
        return;
    }
    const Rect frame = focusedCell_->frameRect();
    const float top = frame.y - wallHeight_ / 2.0f;
    float shift = 0.0f;
    if (window && pixelsPerUnit_ > 0.0f) {
        // The band that the focused frame should fit in, measured from the middle of the wall and
        // scaled with the target zoom. With 300 pixels per unit, zoom 0.36 and a world from -1 to
        // 1, g is 74.4 and the band runs from -74.4 to 62. A top-row frame starting at -14 on a
        // wall 300 high has top -164, so shift is -89.6 and the vertical target 60.4.
        const float g = (targetZoom_ - 0.05f) * pixelsPerUnit_ * 0.8f;
        const Rect& world = window->worldRect();
        const float bandTop = world.y * g;
        const float bandBottom = bandTop + g * (world.height - 50.0f / pixelsPerUnit_);
        // The top edge is tested first, so a frame that sticks out at both ends is aligned by its
        // top.
        if (top < bandTop)
            shift = top - bandTop;
        else if (top + frame.height > bandBottom)
            shift = top + frame.height - bandBottom;
    }
    targetScrollY_ = wallHeight_ / 2.0f + shift;
    targetScrollX_ = focusedCell_->position.x;
}

// --- Input -------------------------------------------------------------------------------

bool WallLayer::mouseDown(LayerEvent&)
{
    // Drags are computed from this stored target and the drag delta, not from the previous drag
    // event, so the soft limit is not applied over and over to its own result.
    pressScrollX_ = targetScrollX_;
    Stats::instance()->countWallAction(2);
    if (window)
        window->setFocusLayer(nullptr);
    return true;
}

void WallLayer::mouseDragged(LayerEvent& event)
{
    targetScrollX_ = scrollLimit(pressScrollX_ - pixelsPerUnit_ * event.dragDelta.x * 5.5f, true);
    if (focusedCell_)
        UIController::instance()->clearSelection();
}

void WallLayer::mouseUp(LayerEvent& event)
{
    // A movement of more than 4 counts as a drag. Anything less is a click on the empty wall and
    // does the first thing that applies: clear the selection, return the zoom to 1, or show the
    // account menu.
    if (std::fabs(pixelsPerUnit_ * event.dragDelta.x) > 4.0f) {
        Stats::instance()->countWallAction(1);
    } else if (focusedCell_) {
        UIController::instance()->clearSelection();
    } else if (targetZoom_ != 1.0f) {
        targetZoom_ = 1.0f;
    } else if (HudLayer* hud = UIController::instance()->hudLayer()) {
        hud->accountMenu.showView(0);
    }
    // Pulls back a target that the soft limit let beyond the range during the drag.
    if (!focusedCell_)
        targetScrollX_ = scrollLimit(targetScrollX_, false);
}

bool WallLayer::scrollWheel(LayerEvent& event)
{
    zoomAndScroll(event.wheelDelta.x, event.wheelDelta.y);
    return true;
}

void WallLayer::zoomAndScroll(float stepsX, float stepsY)
{
    // Each step changes the zoom by a factor of 1.05, positive steps bringing the wall nearer.
    // Five steps from 1 give 1 / 1.05^5, about 0.78. The result is kept between 0.3 and 5.
    const double factor = std::pow(static_cast<double>(1.05f), static_cast<double>(-stepsY));
    targetZoom_ = static_cast<float>(std::min(5.0, std::max(0.3, targetZoom_ * factor)));
    if (stepsY > 0.0f)
        Stats::instance()->countWallAction(11);
    else if (stepsY < 0.0f)
        Stats::instance()->countWallAction(12);

    bool scroll = true;
    if (focusedCell_) {
        // With a focused cell, sideways steps are only summed until they reach 15 either way, so a
        // slight sideways slip of the wheel does not lose the selection. Steps in opposite
        // directions cancel out. The sum is reset when the focus is given up, not when it moves to
        // another cell.
        stepAccumulator_ += stepsX;
        if (std::fabs(stepAccumulator_) < 15.0f)
            scroll = false;
        else
            UIController::instance()->clearSelection();
    }
    if (scroll && stepsX != 0.0f) {
        Stats::instance()->countWallAction(14);
        targetScrollX_ += 20.0f * stepsX;
        if (!focusedCell_)
            targetScrollX_ = scrollLimit(targetScrollX_, false);
    }
    // The vertical band depends on targetZoom_, so it is worked out again after the zoom has
    // changed. If a cell is still focused, this also centres the wall on it.
    updateFocusScroll();
}

bool WallLayer::keyDown(LayerEvent& event)
{
    if (isTransitioning())
        return false;
    const bool control = (event.modifiers & modifierControl) != 0;
    switch (event.keyCode) {
    case tesvara::keyEnter:
    case ' ':
        // With no focus this selects a cell near the middle of the view; with one it selects the
        // same item again. It comes first because activateFocusedCell does nothing without a
        // focused cell.
        moveFocus(0);
        Stats::instance()->countWallAction(10);
        Stats::instance()->setModeTransitionMethod(2);
        activateFocusedCell(event.keyCode == ' ');
        return true;
    case tesvara::keyUp:
        if (control) {
            zoomAndScroll(0.0f, 5.0f);
        } else {
            Stats::instance()->countWallAction(7);
            moveFocus(-1);
        }
        return true;
    case tesvara::keyDown:
        if (control) {
            zoomAndScroll(0.0f, -5.0f);
        } else {
            Stats::instance()->countWallAction(6);
            moveFocus(1);
        }
        return true;
    case tesvara::keyLeft:
        Stats::instance()->countWallAction(8);
        // Cells run down the columns, so one column sideways is rows_ cells, while up and down are
        // one cell. Up from a top row therefore leads to the bottom of the previous column.
        moveFocus(-rows_);
        return true;
    case tesvara::keyRight:
        Stats::instance()->countWallAction(9);
        moveFocus(rows_);
        return true;
    default:
        return false;
    }
}

// --- Focus and activation ------------------------------------------------------------------

void WallLayer::moveFocus(int delta)
{
    if (focusedCell_) {
        const int count = static_cast<int>(cells_.size());
        const int i = static_cast<int>(std::find(cells_.begin(), cells_.end(), focusedCell_) - cells_.begin());
        const int j = i + delta;
        // A step past either end is ignored rather than clamped, so moving right from the last
        // column keeps the focus where it is.
        if (j >= 0 && j < count)
            UIController::instance()->selectItem(cells_[j]->item(), false);
        return;
    }
    if (visibleFirst_ < visibleEnd_) {
        if (WallCell* cell = centreVisibleCell())
            UIController::instance()->selectItem(cell->item(), false);
    }
}

WallCell* WallLayer::centreVisibleCell()
{
    if (cells_.empty())
        return nullptr;
    int index = 0;
    // When the feed's first loaded cell is in view, that cell is chosen, so keyboard navigation
    // starts at the beginning instead of in the middle.
    if (visibleFirst_ != firstIndex_) {
        if (visibleEnd_ <= visibleFirst_)
            return nullptr;
        const int m = (visibleFirst_ + visibleEnd_ - 1) / 2 - firstIndex_;
        // Goes to the top of the middle cell's column and one down, the middle of three rows, when
        // firstIndex_ is a multiple of rows_. With visible indices 3 to 14 and firstIndex_ 0, m is
        // 8 and the index 8 - 2 + 1 = 7. The clamp covers a last column with a single cell.
        index = m - (m % rows_) + 1;
        index = std::max(0, std::min(index, static_cast<int>(cells_.size()) - 1));
    }
    return cells_[index];
}

WallCell* WallLayer::cellForItem(const boost::shared_ptr<ContentItem>& item)
{
    if (!item)
        return nullptr;
    for (WallCell* cell : cells_) {
        if (cell->item() == item)
            return cell;
    }
    return nullptr;
}

void WallLayer::setSelection(const boost::shared_ptr<ContentItem>& item)
{
    setFocusedCell(cellForItem(item));
}

// Moves the focus to cell, or takes it away when cell is null. Setting the cell that already has
// it changes nothing, so neither the settling time nor a pending activation is restarted.
void WallLayer::setFocusedCell(WallCell* cell)
{
    if (cell == focusedCell_)
        return;
    // A pending activation was meant for the former cell and must not open the new one.
    activationPending_ = false;
    if (focusedCell_)
        focusedCell_->setDetailLevel(0);
    focusedCell_ = cell;
    if (cell) {
        const boost::shared_ptr<ContentItem>& item = cell->item();
        Stats::instance()->countSelectedWallView(item->getInt(L"roleType"), item->getInt(L"contentType"),
                                                 item->getInt(L"contentSource"));
        // Starts the settling time. updateVisibleRange raises the cell to level 2 once it has
        // passed, and until then activateFocusedCell only records the request.
        focusSettleTime_ = currentTimeSeconds() + kSettleSeconds;
        targetZoom_ = std::min(targetZoom_, 0.36f);
        updateFocusScroll();
    } else {
        targetZoom_ = 1.0f;
        updateFocusScroll();
        // focusedCell_ must already be null here, as scrollLimit returns its argument unchanged
        // while a cell is focused.
        targetScrollX_ = scrollLimit(targetScrollX_, false);
        stepAccumulator_ = 0.0f;
    }
}

// Opens the detail view once the focus has settled and the full media is shown with no replacement
// on its way. Until then it stores the request in activationPending_, together with whether to
// start the slideshow, and later calls replay it.
void WallLayer::activateFocusedCell(bool startSlideshow)
{
    if (!focusedCell_)
        return;
    const bool settled = focusSettleTime_ == 0.0;
    if (settled && focusedCell_->shownLevel() == 2 && !focusedCell_->incomingMedia()) {
        activationPending_ = false;
        if (contentLayer_)
            contentLayer_->setDisplay(&contentLayer_->detail, true);
        if (startSlideshow)
            UIController::instance()->slideshow()->setPlaying(true);
        return;
    }
    // Media that failed opens nothing: the cell shows its not-found icon.
    if (settled && focusedCell_->shownLevel() == 2 && focusedCell_->hasFailedMedia())
        return;
    activationPending_ = true;
    activationSlideshow_ = startSlideshow;
}

void WallLayer::activateFocusedCellLater()
{
    // The posted call may run after this layer is gone. The weak pointer fails to lock then, and
    // it is tested before any member is read. A focus change in between clears activationPending_,
    // which makes the call do nothing.
    const boost::weak_ptr<bool> alive = alive_;
    ThreadQueue::getInstance()->post([this, alive] {
        if (alive.lock() && activationPending_)
            activateFocusedCell(activationSlideshow_);
    });
}

void WallLayer::onCellDragged(WallCell* cell)
{
    const boost::shared_ptr<MediaCell>& media = cell->mediaCell();
    UIController::instance()->dragItem(cell->item(), media ? media->bitmap() : BitmapRef());
}

void WallLayer::onCellPressed(WallCell* cell)
{
    if (window)
        window->setFocusLayer(nullptr);
    if (isTransitioning())
        return;
    Stats::instance()->countWallAction(3);
    UIController::instance()->selectItem(cell->item(), false);
}

void WallLayer::onCellDoubleClicked(WallCell* cell)
{
    const boost::shared_ptr<ContentItem>& item = cell->item();
    // An item that carries a feed address opens that feed in place of the detail view, even during
    // a transition. The posted call holds the new feed alive until it runs.
    if (item->hasString(L"onClickFeedUrl")) {
        boost::shared_ptr<ContentFeed> next(new RssContentFeed(item->getString(L"onClickFeedUrl")));
        // Replaced only after the current input event has been handled.
        ThreadQueue::getInstance()->post([next] { UIController::instance()->setFeed(next); });
        return;
    }
    if (isTransitioning())
        return;
    Stats::instance()->countWallAction(4);
    Stats::instance()->setModeTransitionMethod(1);
    activateFocusedCell(false);
}

// --- Feed ------------------------------------------------------------------------------------

void WallLayer::setFeed(const boost::shared_ptr<ContentFeed>& newFeed)
{
    // The same feed again means that its items changed: cells of items still present are reused,
    // with their thumbnails and media, and only the others are created or deleted. A different
    // feed starts from an empty wall.
    const bool sameFeed = newFeed == feed_;
    std::map<ContentItem*, WallCell*> kept;
    if (sameFeed) {
        for (WallCell* cell : cells_)
            kept[cell->item().get()] = cell;
        cells_.clear();
    } else {
        feed_ = newFeed;
        clearCells();
    }
    if (feed_) {
        for (const boost::shared_ptr<ContentItem>& item : feed_->items()) {
            auto found = kept.find(item.get());
            // Cells are put back in the feed's order. Each reused one leaves kept, so what remains
            // there at the end belongs to items no longer in the feed.
            if (found != kept.end()) {
                cells_.push_back(found->second);
                kept.erase(found);
            } else {
                cells_.push_back(new WallCell(this, item));
            }
        }
    }
    firstIndex_ = feed_ ? feed_->windowFirst() : 0;
    // Done before the leftover cells are deleted, so that focusedCell_ does not point to one of
    // them.
    if (std::find(cells_.begin(), cells_.end(), focusedCell_) == cells_.end())
        focusedCell_ = nullptr;
    for (auto& entry : kept)
        deleteCell(entry.second);
    // Needs both the rebuilt cells_ and the new firstIndex_, from which it derives the first
    // column and row.
    layoutCells();
    // New cells ask for their thumbnails at the next tick.
    if (window)
        window->requestUpdate();
    if (!sameFeed)
        setFocusedCell(cellForItem(UIController::instance()->selectedItem()));
}

void WallLayer::clearCells()
{
    // The scroll range below uses viewWidth_, which layout() sets, so a pending layout has to run
    // first.
    layoutIfNeeded();
    for (WallCell* cell : cells_)
        deleteCell(cell);
    cells_.clear();
    tilt_ = 0.0f;
    focusedCell_ = nullptr;
    // 0 brought into the scroll range.
    const float lower = viewWidth_ * 0.5f - 450.0f + originX_;
    const float upper = lower + std::max(1.0f, 900.0f - viewWidth_ + contentWidth_);
    // With origin 0, a view 800 wide has its lower limit at -50, so the scroll starts at 0; a view
    // 1200 wide has it at 150 and starts there. Shown and target values are set alike, so nothing
    // glides from the former feed.
    scrollX_ = targetScrollX_ = std::min(std::max(0.0f, lower), upper);
    zoom_ = targetZoom_ = 1.0f;
    scrollY_ = targetScrollY_ = wallHeight_ / 2.0f;
    focusSettleTime_ = 0.0;
    visibleFirst_ = visibleEnd_ = 0;
    for (LoaderSlot& slot : loaderSlots_) {
        if (slot.cell) {
            slot.cell = nullptr;
            slot.loader.reset();
        }
    }
}

// --- Transition hooks ------------------------------------------------------------------------

bool WallLayer::beginTransition(bool incoming, BitmapRef& image, Quad& quad,
                                boost::shared_ptr<MediaCell>& cell, Vec2& size)
{
    // Coming in, the wall focuses the selected item's cell, takes over the media and reports where
    // it has to land. Going out, it hands over the focused cell's picture, place and media, and
    // returns false if there is no focused cell.
    if (incoming) {
        WallCell* selected = cellForItem(UIController::instance()->selectedItem());
        setFocusedCell(selected);
        if (selected) {
            if (image)
                selected->adoptMedia(2, cell);
            if (window)
                window->requestRedraw();
            // The wall jumps to its targets, which setFocusedCell has just set. The quad below
            // goes through the wall's transform and would otherwise give a place that the cell is
            // only passing.
            tilt_ = 0.0f;
            scrollX_ = targetScrollX_;
            scrollY_ = targetScrollY_;
            zoom_ = targetZoom_;
            // An aspect of 0 makes the cell use its media's own proportions, and the test also
            // avoids dividing by a zero height. The quad is taken after place and
            // finishAnimations, when the bounds are final.
            selected->place(size.y != 0.0f ? size.x / size.y : 0.0f);
            selected->finishAnimations();
            quad = selected->windowTransform(Matrix4()).transformQuad(
                Quad::fromRect(selected->bounds, 0.0f));
        }
        for (WallCell* each : cells_)
            each->finishAnimations();
        return true;
    }
    if (!focusedCell_)
        return false;
    const boost::shared_ptr<MediaCell>& media = focusedCell_->mediaCell();
    image = media ? media->bitmap() : BitmapRef();
    quad = focusedCell_->windowTransform(Matrix4()).transformQuad(Quad::fromRect(focusedCell_->bounds, 0.0f));
    cell = media;
    // Without media a square stands in for the size, so the receiver still gets usable
    // proportions.
    size = media ? media->contentSize() : Vec2(100.0f, 100.0f);
    return true;
}

void WallLayer::endTransition(bool incoming, BitmapRef&, Quad&, boost::shared_ptr<MediaCell>& cell,
                              Vec2&)
{
    if (!incoming || !cell)
        return;
    cell->alpha = 1.0f;
    // The cell of the selected item becomes the listener for the media's state changes. If that
    // item has no cell on the wall, the listener is null.
    cell->listener = cellForItem(UIController::instance()->selectedItem());
}

// --- Frame -----------------------------------------------------------------------------------

void WallLayer::update(Window* window_)
{
    const float dt = static_cast<float>(window_->timeStep());
    // The factors grow with the time step, so the speed hardly depends on the frame rate, and they
    // stop at 1, so a long frame lands on the target without overshooting. A step of 0.1 s gives
    // 0.2 for zoom, 0.15 for x and 0.25 for y.
    const float zoomFactor = std::min(1.0f, 2.0f * dt);
    const float xFactor = std::min(1.0f, 1.5f * dt);
    const float yFactor = std::min(1.0f, 2.5f * dt);

    // Zoom eases in logarithmic space, so equal wheel steps feel equal at
    // every distance.
    float a = std::log(zoom_);
    const float b = std::log(targetZoom_);
    if (a != b) {
        if (std::fabs(b - a) < 0.0001f)
            a = b;
        else
            a = a * (1.0f - zoomFactor) + b * zoomFactor;
        zoom_ = std::exp(a);
    }
    approach(scrollX_, xFactor, targetScrollX_);
    approach(scrollY_, yFactor, targetScrollY_);
    const float lag = targetScrollX_ - scrollX_;
    // The wall tilts in proportion to the distance still to scroll and straightens as it arrives.
    // A lag of 500 gives about 0.44; the limit of 0.785 is reached at 900.
    const float tiltTarget = std::min(0.7853982f, std::max(-0.7853982f, lag * 0.0008726647f));
    approach(tilt_, xFactor, tiltTarget);

    // Hiding cells follows the transform as it is now, while updateVisibleRange works with the
    // targets, so loading starts for the place the wall is heading to.
    updateVisibility();
    updateVisibleRange();
    // The focused cell's detail waits on the clock.
    if (focusSettleTime_ != 0.0)
        window_->requestUpdate();

    if (std::fabs(targetScrollY_ - scrollY_) + std::fabs(zoom_ - targetZoom_) + std::fabs(tilt_) +
            std::fabs(lag) >
        0.001f)
        window_->requestRedraw();
}

void WallLayer::updateVisibility()
{
    // The left and right window edges in wall units, taken at mid height through the current
    // transform.
    const float left = windowToLocal(-1.0f, 0.0f).x;
    const float right = windowToLocal(1.0f, 0.0f).x;
    std::vector<WallCell*> raised;
    for (WallCell* cell : cells_) {
        const Rect r = cell->frameRect();
        const bool invisible = left > r.x + r.width || r.x > right;
        const bool isHidden = (cell->flags & hidden) != 0;
        // A cell leaving the view finishes its cross-fade first.
        if (invisible != isHidden && !(invisible && cell->fadeStartTime() != 0.0)) {
            // Reached only when the visibility changes, so a cell's appearance or disappearance is
            // logged once and not at each tick.
            const boost::shared_ptr<ContentItem>& item = cell->item();
            if (invisible) {
                cell->flags |= hidden;
                StatsStream::instance()->logHide(item->getString(L"id"));
            } else {
                cell->flags &= ~hidden;
                const int roleType = item->getInt(L"roleType");
                Stats::instance()->countWallView(roleType, item->getInt(L"contentType"),
                                                 item->getInt(L"contentSource"));
                StatsStream::instance()->logShow(item->getString(L"id"), cell->row(), cell->column(),
                                                 item->getString(L"mimeType"),
                                                 item->getString(L"weblink"), roleType == 2);
            }
        }
        if (!invisible && cell->position.z > 0.001f)
            raised.push_back(cell);
    }
    // Raised cells are brought forward from the lowest to the highest, which leaves the highest in
    // front. The stable sort keeps equally high cells from swapping places between frames.
    std::stable_sort(raised.begin(), raised.end(),
                     [](WallCell* a, WallCell* b) { return a->position.z < b->position.z; });
    for (WallCell* cell : raised)
        cell->bringToFront();
}

void WallLayer::updateVisibleRange()
{
    if (!UIController::instance()->currentFeed())
        return;
    const float half = targetZoom_ * viewWidth_ * 0.5f;
    const float viewLeft = targetScrollX_ - half;
    const float viewRight = targetScrollX_ + half;
    const int count = static_cast<int>(cells_.size());

    int r0 = 0;
    while (r0 < count) {
        const Rect r = cells_[r0]->frameRect();
        if (r.x + r.width > viewLeft)
            break;
        ++r0;
    }
    // Starting one before r0 leaves d below r0 when even the first candidate lies beyond the right
    // edge, which is how an empty view is recognised.
    int d = r0 - 1;
    while (d + 1 < count && !(cells_[d + 1]->frameRect().x > viewRight))
        ++d;
    if (r0 == count || d < r0) {
        visibleFirst_ = visibleEnd_ = 0;
        // With r0 = 0 and d = -1 the margin still covers the first cells, so thumbnails can be
        // loaded before anything is in view.
        r0 = 0;
        d = -1;
    } else {
        visibleFirst_ = firstIndex_ + r0;
        visibleEnd_ = firstIndex_ + d + 1;
    }

    // Fourteen columns on either side, 42 cells with three rows.
    const int margin = rows_ * 14;
    // This runs at each tick, so the feed is asked only when the wanted range differs. The range
    // may reach below the first item or past the last.
    if (feed_ && (feed_->wantedFirst() != visibleFirst_ - margin || feed_->wantedEnd() != visibleEnd_ + margin))
        feed_->ensureRange(IndexRange(visibleFirst_ - margin, visibleEnd_ + margin));

    const int lo = std::max(0, r0 - margin);
    const int hi = std::min(count - 1, d + margin);
    if (hi >= lo) {
        // Requests go outwards from the middle of the view: c, c + 1, c - 1, c + 2 and so on, and
        // stop as soon as no loader slot is free. With cells 30 to 49 of 200 visible, lo is 0, hi
        // 91, c 39 and the radius 52.
        const int c = (d + r0) / 2;
        const int radius = std::max(hi - c, c - lo);
        if (requestThumbnail(cells_[c])) {
            for (int v = 1; v <= radius; ++v) {
                if (c + v <= hi && !requestThumbnail(cells_[c + v]))
                    break;
                if (c - v >= lo && !requestThumbnail(cells_[c - v]))
                    break;
            }
        }
    }
    // A cell scrolled back into reach after letting go asks again; the
    // loader may still hold its picture within its budget.
    for (int i = 0; i < count; ++i) {
        // Cells within the margin keep their thumbnails whatever their distance, or they would be
        // dropped here and requested again at the next tick.
        if (i >= lo && i <= hi)
            continue;
        WallCell* cell = cells_[i];
        if (!cell->thumbnail())
            continue;
        const Rect r = cell->frameRect();
        if (r.x + r.width + kThumbnailKeepDistance < viewLeft || r.x - kThumbnailKeepDistance > viewRight)
            cell->setThumbnail(BitmapRef());
    }

    if (focusSettleTime_ != 0.0 && currentTimeSeconds() > focusSettleTime_) {
        // Cleared before the replay below, because activateFocusedCell takes a value of 0 to mean
        // that the focus has settled.
        focusSettleTime_ = 0.0;
        if (focusedCell_) {
            focusedCell_->setDetailLevel(2);
            // A replay keeps what was asked: Space still starts the
            // slideshow.
            if (activationPending_)
                activateFocusedCell(activationSlideshow_);
        }
    }
}

// --- Drawing -------------------------------------------------------------------------------

void WallLayer::attachedToWindow(Window*)
{
    // The effects are created at the first draw after attaching, not here.
    needsEffectSetup_ = true;
}

void WallLayer::detachedFromWindow(Window*)
{
    deleteEffects();
    needsEffectSetup_ = false;
    blurPassPending_ = false;
}

void WallLayer::deleteEffects()
{
    backgroundEffect_.reset();
    blurEffect_.reset();
    blurBuffer_.reset();
    selectionEffect_.reset();
    selectionBuffer_.reset();
}

void WallLayer::setUpEffects(Window* window_)
{
    // Cleared before anything is created, so an effect that cannot be made is not tried again at
    // every frame but only after the layer is attached anew.
    needsEffectSetup_ = false;
    const Rect frame = window_->frame();
    const int w = static_cast<int>(frame.width);
    const int h = static_cast<int>(frame.height);
    if (window_->effectsLevel() == Window::effectsAll) {
        backgroundEffect_.reset(Effect::create(window_, "WallBg"));
        blurBuffer_.reset(window_->createRenderBuffer(w, h, false));
        // The blur effect is made only when its buffer exists, so draw() can test the effect alone
        // and then use the buffer.
        if (blurBuffer_)
            blurEffect_.reset(Effect::create(window_, "WallMotionBlur"));
        selectionBuffer_.reset(window_->createRenderBuffer(w, h, false));
        if (selectionBuffer_)
            selectionEffect_.reset(Effect::create(window_, "WallSelection"));
    } else if (window_->effectsLevel() == 2) {
        backgroundEffect_.reset(Effect::create(window_, "VerticalGradient"));
    }
}

void WallLayer::drawBackground(Window* window_)
{
    Effect* effect = backgroundEffect_.get();
    if (!effect)
        return;
    if (window_->effectsLevel() == Window::effectsAll) {
        effect->setFloat("gAlpha", window_->alpha());
        effect->setFloat("gRotateAngle", tilt_);
        effect->setMatrix("gViewInverse", window_->topMatrix().transposed().inverse());
        effect->setMatrix("gWorldViewProjection",
                          windowTransform(Matrix4()).multiply(window_->projection()).transposed());
        effect->beginPass(0);
        // The background replaces what lies beneath it; the blend mode must be set back afterwards
        // for the cells drawn next.
        window_->setBlendMode(Window::blendReplace);
        // Wide enough for every view of the wall.
        window_->drawRect2D(scrollX_ - 20000.0f, scrollY_ - 3500.0f, scrollX_ + 20000.0f, scrollY_ + 3500.0f);
        window_->setBlendMode(Window::blendPremultipliedOver);
        effect->endPass();
    } else if (window_->effectsLevel() == 2) {
        effect->setFloat("gAlpha", window_->alpha());
        effect->beginPass(0);
        window_->drawRect2D(-1.0f, -1.0f, 1.0f, 1.0f);
        effect->endPass();
    }
}

void WallLayer::draw(Window* window_)
{
    // Without shader effects the wall has no background of its own: the
    // main layer's gradient shows through.
    if (needsEffectSetup_)
        setUpEffects(window_);
    window_->flushMatrix();
    drawBackground(window_);

    const float dt = static_cast<float>(window_->timeStep());
    // Blur builds up while the first mouse button is held and fades after release, so dragging
    // blurs more than scrolling by key or wheel. At 0.1 s per frame each step covers 2.5% of the
    // remaining way.
    approach(blurAmount_, std::min(1.0f, 0.25f * dt), window_->buttons()[0] ? 1.0f : 0.0f);
    // The distance still to scroll serves as the speed, at most 8. A lag of 900 at 300 pixels per
    // unit gives 3, and with blurAmount_ at 0.5 the wall speed is 1.5.
    const float speed = pixelsPerUnit_ > 0.0f ? std::min(8.0f, std::fabs(targetScrollX_ - scrollX_) / pixelsPerUnit_)
                                             : 0.0f;
    wallSpeed_ = speed * blurAmount_;
    if (blurEffect_ && wallSpeed_ > 0.05f) {
        // The cells draw into the buffer; drawAfterChildren blurs it over
        // the window.
        blurBuffer_->bind();
        window_->clear(0.0f, 0.0f, 0.0f, 0.0f);
        // Tells drawAfterChildren that the buffer is bound and has to be finished in this frame.
        blurPassPending_ = true;
    }
}

void WallLayer::drawAfterChildren(Window* window_)
{
    if (!blurPassPending_)
        return;
    // The buffer is closed before it is drawn, so that the blurred picture goes to the window and
    // not into the buffer itself.
    blurBuffer_->finish();
    blurPassPending_ = false;
    const Rect frame = window_->frame();
    blurEffect_->setFloat2("gViewportSize", frame.width, frame.height);
    blurEffect_->setFloat("gWallSpeed", wallSpeed_);
    blurEffect_->beginPass(0);
    window_->drawRenderBuffer(Quad::fromRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f), 0.0f), blurBuffer_.get());
    blurEffect_->endPass();
}

// Returns false only when every loader slot is busy, which tells updateVisibleRange to stop
// asking. True also covers cells that need nothing: loaded, failed or already loading.
bool WallLayer::requestThumbnail(WallCell* cell)
{
    if (cell->thumbnail() || cell->thumbnailFailed())
        return true;
    LoaderSlot* freeSlot = nullptr;
    for (LoaderSlot& slot : loaderSlots_) {
        // The search goes on past a free slot, because a later slot may already be loading for
        // this cell.
        if (slot.cell == cell)
            return true;
        if (!slot.cell && !freeSlot)
            freeSlot = &slot;
    }
    if (!freeSlot)
        return false;
    // Set before loadUrls, so that a result reported during that call already finds its cell. The
    // flag keeps onImageLoaded from asking for another tick then, as the loop in
    // updateVisibleRange goes on by itself.
    freeSlot->cell = cell;
    requestingThumbnail_ = true;
    // A thumbnail is drawn no larger than its cell (a unit of the wall is a
    // pixel at rest), so it is decoded at that size: a local picture serves
    // as its own thumbnail and would otherwise be held at full size.
    const Rect frame = cell->frameRect();
    freeSlot->loader.loadUrls(cell->item()->getStringList(L"thumbnailUrls"),
                              static_cast<int>(std::ceil(frame.width)),
                              static_cast<int>(std::ceil(frame.height)));
    requestingThumbnail_ = false;
    return true;
}

// Hands a finished picture, or the failure, to the cell waiting in the loader's slot and frees the
// slot. Other loader states are ignored.
void WallLayer::onImageLoaded(ImageLoader* loader)
{
    if (loader->state != ImageLoader::Loaded && loader->state != ImageLoader::Failed)
        return;
    for (LoaderSlot& slot : loaderSlots_) {
        if (&slot.loader != loader)
            continue;
        // The slot is freed before the cell is told. The pointer is null if the slot was given up
        // in the meantime, and the result is then dropped.
        WallCell* cell = slot.cell;
        slot.cell = nullptr;
        // A slot freed later than its request takes the next thumbnail at
        // the next tick.
        if (window && !requestingThumbnail_)
            window->requestUpdate();
        if (cell && loader->state == ImageLoader::Loaded)
            cell->setThumbnail(loader->bitmap);
        else if (cell)
            cell->setThumbnailFailed();
        // Comes last because the cell is given loader->bitmap just before, and it leaves the
        // loader ready for its next cell.
        loader->reset();
        return;
    }
}

} // namespace tesvara
