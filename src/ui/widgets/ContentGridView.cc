/*
 * Places cells in columns and removes them without deleting a cell under its own running handler.
 * cells_ owns the cells in view; withdrawCell() moves one to withdrawn_, hidden and detached, and
 * a posted step deletes it later. Posted steps carry raw pointers guarded by life tokens, so they
 * do nothing once the grid or the cell is gone. Changes to the cells or their size only mark the
 * layout as needed; layout() then sets the rectangles that size() reads.
 */
#include "ui/widgets/ContentGridView.h"

#include "core/utils/ThreadQueue.h"
#include "feeds/ContentItem.h"
#include "ui/widgets/ContentGridCell.h"
#include "ui/widgets/DragImageLayer.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace tesvara {

namespace {

const float kMargin = 10.0f;

typedef std::vector<std::unique_ptr<ContentGridCell>> Cells;

Cells::iterator findCell(Cells& cells, ContentGridCell* cell)
{
    return std::find_if(cells.begin(), cells.end(),
                        [cell](const std::unique_ptr<ContentGridCell>& c) { return c.get() == cell; });
}

// Runs `step` on the grid and the cell when both still live.
void postForCell(ContentGridView* grid, const boost::weak_ptr<bool>& gridLife, ContentGridCell* cell,
                 void (ContentGridView::*step)(ContentGridCell*))
{
    const boost::weak_ptr<bool> cellLife = cell->lifeToken();
    ThreadQueue::getInstance()->post([grid, gridLife, cell, cellLife, step] {
        // The tokens are tested before the raw pointers are used, as clear() or a destructor may
        // have run since the post.
        if (gridLife.expired() || cellLife.expired())
            return;
        (grid->*step)(cell);
    });
}

} // namespace

void ContentGridView::Listener::contentGridViewLaidOut(ContentGridView*) {}

void ContentGridView::Listener::contentGridViewItemClicked(ContentGridView*, const ItemPtr&) {}

ContentGridView::ContentGridView(bool removable)
    : removable_(removable), life_(boost::make_shared<bool>(true))
{
}

ContentGridView::~ContentGridView()
{
    life_.reset();
    cells_.clear();
    withdrawn_.clear();
}

void ContentGridView::setCellSize(float width, float height)
{
    cellWidth_ = width;
    cellHeight_ = height;
    setNeedsLayout();
}

void ContentGridView::cellsChanged()
{
    setNeedsLayout();
    requestRedraw();
}

void ContentGridView::addItem(const ItemPtr& item)
{
    std::unique_ptr<ContentGridCell> cell(new ContentGridCell(this, item));
    // If the load fails during construction, withdrawCell() has no entry for the cell yet, so it
    // is dropped here before it joins the grid.
    if (cell->loader().state == ImageLoader::Failed)
        return;
    addChild(cell.get());
    cells_.push_back(std::move(cell));
    cellsChanged();
}

void ContentGridView::removeCell(ContentGridCell* cell, bool deferred)
{
    if (deferred) {
        // After the button that asked has finished with its release.
        postForCell(this, life_, cell, &ContentGridView::removeNow);
        return;
    }
    removeNow(cell);
}

void ContentGridView::removeNow(ContentGridCell* cell)
{
    const Cells::iterator found = findCell(cells_, cell);
    // The cell may have moved to withdrawn_ since a deferred removal was posted; deleteWithdrawn()
    // then deletes it instead.
    if (found != cells_.end())
        cells_.erase(found);
    cellsChanged();
}

void ContentGridView::withdrawCell(ContentGridCell* cell)
{
    const Cells::iterator found = findCell(cells_, cell);
    if (found == cells_.end())
        return;
    // Ownership moves first, so the erase destroys only an empty pointer and the cell lives on.
    // The iterator is invalid afterwards, hence the use of `cell`.
    withdrawn_.push_back(std::move(*found));
    cells_.erase(found);
    cell->flags |= hidden;
    cell->removeFromParent();
    cellsChanged();
    postForCell(this, life_, cell, &ContentGridView::deleteWithdrawn);
}

void ContentGridView::deleteWithdrawn(ContentGridCell* cell)
{
    const Cells::iterator found = findCell(withdrawn_, cell);
    if (found != withdrawn_.end())
        withdrawn_.erase(found);
}

void ContentGridView::clear()
{
    cells_.clear();
    withdrawn_.clear();
    cellsChanged();
}

std::vector<ContentGridView::ItemPtr> ContentGridView::contentItems() const
{
    std::vector<ItemPtr> items;
    items.reserve(cells_.size());
    for (const std::unique_ptr<ContentGridCell>& cell : cells_)
        items.push_back(cell->item());
    return items;
}

void ContentGridView::cellClicked(ContentGridCell* cell)
{
    if (listener_)
        listener_->contentGridViewItemClicked(this, cell->item());
}

void ContentGridView::beginCellDrag(ContentGridCell* cell)
{
    const BitmapRef bitmap = cell->loader().bitmap;
    DragImageLayer* image = new DragImageLayer(bitmap);
    DragInfo* info = new DragInfo;
    info->put(DragInfo::contentItemType, cell->item());
    info->put(DragInfo::imageType, bitmap);
    ViewerServices::instance()->beginDrag(image, info);
    // The drag keeps its own reference to the item. The cell is inside its
    // own handler: it leaves now and goes on the next turn.
    if (removable_)
        withdrawCell(cell);
}

Vec2 ContentGridView::size()
{
    if (cells_.empty())
        return Vec2(0.0f, 0.0f);
    // The height is as of the last layout(), without a bottom margin; the width is not computed.
    const Rect& last = cells_.back()->cellRect();
    return Vec2(0.0f, last.y + last.height);
}

void ContentGridView::layout()
{
    const float width = bounds.width;
    const int columns = static_cast<int>(width / (cellWidth_ + kMargin));
    // Too narrow for one cell: the old rectangles stay, the listener is not told, and the modulo
    // below never sees zero.
    if (columns <= 0)
        return;
    // The leftover width is shared among the gaps, both edges included: 330 wide with cells of 90
    // gives 330 / 100 = 3 columns and a gap of (330 - 270) / 4 = 15.
    float gap = (width - cellWidth_ * static_cast<float>(columns)) / static_cast<float>(columns + 1);
    // Too few cells to fill one row keep the plain margin and stay packed to the left instead of
    // spreading out.
    if (cells_.size() < static_cast<size_t>(columns))
        gap = kMargin;
    float x = gap;
    float y = kMargin;
    int placed = 0;
    for (const std::unique_ptr<ContentGridCell>& cell : cells_) {
        cell->setCellRect(Rect(x, y, cellWidth_, cellHeight_));
        if (++placed % columns == 0) {
            x = gap;
            y += cellHeight_ + kMargin;
        } else {
            x += cellWidth_ + gap;
        }
    }
    // Told last, when size() already gives the new height.
    if (listener_)
        listener_->contentGridViewLaidOut(this);
}

} // namespace tesvara
