/*
 * Shows keyed rows in a scroll layer and keeps cells just for the rows in view. reloadData merges
 * a new key sequence into the old rows, and updateRowPositions stacks them and corrects the scroll
 * offset. The content view's update runs updateVisibleRows, which measures, places and then makes
 * or drops cells, in that order. firstDirty_ is the first row whose position is stale, or -1, and
 * visibleFirst_ up to but excluding visibleEnd_ is the range last given cells. Key 0 ends an
 * iteration, so it cannot name a row.
 */
#include "ui/widgets/ListView.h"

#include "render/Window.h"

#include <algorithm>
#include <limits>

namespace tesvara {

namespace {

const float kDefaultRowHeight = 20.0f;
const float kTiny = std::numeric_limits<float>::epsilon();
// The scroll layer clamps it to the end of the content.
const float kEndOfContent = std::numeric_limits<float>::max();

} // namespace

// --- Delegate defaults ---------------------------------------------------------------

float ListView::Delegate::rowHeight(ListView*, uint64_t)
{
    return kDefaultRowHeight;
}

bool ListView::Delegate::loadMore(ListView*)
{
    return false;
}

bool ListView::Delegate::rowClicked(ListView*, uint64_t)
{
    return false;
}

void ListView::Delegate::rowInserted(ListView*, uint64_t) {}

void ListView::Delegate::rowRemoved(ListView*, uint64_t) {}

// --- Content view ----------------------------------------------------------------------

void ListView::ContentView::update(Window*)
{
    list_->updateVisibleRows();
}

void ListView::ContentView::layout()
{
    list_->layoutCells();
}

// --- List ------------------------------------------------------------------------------

ListView::ListView() : selectionBackground_(getUiPart("listview.sel.bg")), content_(this)
{
    addChild(&scroll_);
    scroll_.setContentLayer(&content_);
}

ListView::~ListView()
{
    // The cells first, while the content view they belong to is still here.
    rows_.clear();
}

float ListView::delegateRowHeight(uint64_t key)
{
    return delegate_ ? delegate_->rowHeight(this, key) : kDefaultRowHeight;
}

void ListView::reloadData(Iterator& keys)
{
    std::vector<Row> oldRows;
    oldRows.swap(rows_);
    std::map<uint64_t, int> oldIndex;
    oldIndex.swap(keyIndex_);
    int anchorIndex = -1;
    bool anchorSelected = false;
    int count = 0;

    for (uint64_t key = keys.next(); key != 0; key = keys.next()) {
        const auto found = oldIndex.find(key);
        if (found == oldIndex.end()) {
            // The row does not exist yet at this call: indexForKey still gives -1 for the key, and
            // its height is asked for afterwards.
            if (delegate_)
                delegate_->rowInserted(this, key);
            rows_.emplace_back();
            rows_.back().key = key;
            rows_.back().height = delegateRowHeight(key);
        } else {
            // The move keeps the height, the selection and the old y, from which
            // updateRowPositions works out the anchor's offset.
            rows_.push_back(std::move(oldRows[found->second]));
            Row& row = rows_.back();
            if (row.visible) {
                // The anchor is the first row that was visible, unless a selected visible row
                // comes later: with 3, 5 and 7 in view and 7 selected, 3 is taken first and then
                // gives way to 7.
                if (anchorIndex < 0 || (!anchorSelected && row.selected)) {
                    anchorIndex = count;
                    anchorSelected = row.selected;
                }
                row.visible = false;
                row.cell.reset();
            }
            oldIndex.erase(found);
        }
        keyIndex_[key] = count;
        ++count;
    }

    // The map orders the vanished keys ascending.
    for (const auto& gone : oldIndex) {
        // The cell is destroyed before the delegate hears that its row has gone.
        oldRows[gone.second].cell.reset();
        if (delegate_)
            delegate_->rowRemoved(this, gone.first);
    }

    firstDirty_ = 0;
    updateRowPositions(anchorIndex);
    // No kept row has a cell any more, so the range starts empty and the next update asks the
    // delegate for new cells.
    visibleFirst_ = 0;
    visibleEnd_ = 0;
    requestRedraw();
}

void ListView::setSelectedRow(uint64_t key)
{
    if (key == selectedKey_)
        return;
    if (Row* old = rowForKey(selectedKey_))
        old->selected = false;
    // A key without a row, such as 0, just clears the old selection, though selectedKey_ still
    // records it.
    if (Row* row = rowForKey(key))
        row->selected = true;
    selectedKey_ = key;
    requestRedraw();
}

void ListView::reloadRowHeights()
{
    // With no height the content counts as empty in updateRowPositions, so a pinned list goes to
    // its end without animation.
    content_.setBounds(0.0f, 0.0f, contentWidth_, 0.0f);
    remeasureRows();
}

void ListView::remeasureRows()
{
    for (Row& row : rows_)
        row.height = delegateRowHeight(row.key);
    firstDirty_ = 0;
}

void ListView::updateRowPositions(int anchorIndex)
{
    if (rows_.empty())
        return;
    int i = firstDirty_;
    firstDirty_ = -1;

    const Rect content = content_.bounds;
    const bool empty = content.width < kTiny || content.height < kTiny;
    // Must be read before the rows move. With the content at 130 and the anchor at 120 the offset
    // is 10; if new rows push the anchor to 180, the list scrolls to 190 and the anchor stays put
    // on screen.
    const float anchorOffset = anchorIndex >= 0 ? content.y - rows_[anchorIndex].y : 0.0f;
    const float target = scroll_.targetOffset();
    // One unit of slack: with 500 of content in a 200 high view, a target above 299 counts as the
    // bottom.
    const bool pinned = (pinMode_ == PinTop && target < 1.0f) ||
                        (pinMode_ == PinBottom && target > content.height - scroll_.bounds.height - 1.0f);

    if (i == 0) {
        rows_[0].y = 0.0f;
        i = 1;
    }
    // Rows before the first stale one keep their places: from 3, row 3 is put at the end of row 2.
    if (i > 0) {
        for (size_t k = static_cast<size_t>(i); k < rows_.size(); ++k)
            rows_[k].y = rows_[k - 1].y + rows_[k - 1].height;
    }

    const Row& last = rows_.back();
    content_.setBounds(content.x, content.y, content.width, last.y + last.height);
    scroll_.setNeedsLayout();

    if (pinned)
        scroll_.scrollTo(pinMode_ == PinTop ? 0.0f : kEndOfContent, !empty);
    else if (anchorIndex >= 0)
        scroll_.scrollTo(rows_[anchorIndex].y + anchorOffset, false);
}

void ListView::makeCell(Row& row)
{
    // Set even if no cell results, so the delegate is not asked again while the row stays in the
    // range.
    row.visible = true;
    if (!delegate_)
        return;
    row.cell.reset(delegate_->cellForRow(this, row.key));
    if (!row.cell)
        return;
    content_.addChild(row.cell.get());
    row.cell->setFrame(0.0f, row.y, contentWidth_, row.height);
}

void ListView::updateVisibleRows()
{
    // Heights may depend on the width, so they are measured again before anything is placed; this
    // also marks every position stale for the next step.
    if (content_.bounds.width != contentWidth_) {
        contentWidth_ = content_.bounds.width;
        remeasureRows();
    }
    if (firstDirty_ != -1) {
        // The anchor comes from the range of the previous update, which still describes what was
        // on screen.
        updateRowPositions(anchorRow());
        content_.setNeedsLayout();
    }

    const float top = content_.bounds.y;
    const float bottom = top + scroll_.bounds.height;
    const int count = static_cast<int>(rows_.size());
    int first = 0;
    // A row ending exactly at the top still counts. With 20 high rows, top 40 and a view of 50,
    // first is 1 and end is 5.
    while (first < count && rows_[first].y + rows_[first].height < top)
        ++first;
    int end = first;
    while (end < count && rows_[end].y < bottom)
        ++end;
    if (first == visibleFirst_ && end == visibleEnd_)
        return;

    // Only the difference is touched: going from 1..5 to 2..6, end excluded, drops the cell of row
    // 1 and makes that of row 5.
    for (int i = visibleFirst_; i < std::min(visibleEnd_, count); ++i) {
        if (i >= first && i < end)
            continue;
        Row& row = rows_[i];
        if (row.visible) {
            row.visible = false;
            row.cell.reset();
        }
    }
    for (int i = first; i < end; ++i) {
        if (i >= visibleFirst_ && i < visibleEnd_)
            continue;
        if (!rows_[i].visible)
            makeCell(rows_[i]);
    }
    visibleFirst_ = first;
    visibleEnd_ = end;
}

void ListView::layoutCells()
{
    // updateVisibleRows leaves the cells that stay in view alone, so new positions and widths
    // reach them here.
    const int end = std::min(visibleEnd_, static_cast<int>(rows_.size()));
    for (int i = visibleFirst_; i < end; ++i) {
        const Row& row = rows_[i];
        if (row.cell)
            row.cell->setFrame(0.0f, row.y, content_.bounds.width, row.height);
    }
}

int ListView::anchorRow() const
{
    int anchorIndex = -1;
    const int end = std::min(visibleEnd_, static_cast<int>(rows_.size()));
    for (int i = visibleFirst_; i < end; ++i) {
        const Row& row = rows_[i];
        if (!row.visible)
            continue;
        // A selected row in view wins over the first visible one; a selected row out of view is
        // not considered.
        if (row.selected)
            return i;
        if (anchorIndex < 0)
            anchorIndex = i;
    }
    return anchorIndex;
}

int ListView::rowAtPoint(float, float y) const
{
    // From list to content coordinates: at offset 130, y 15 is 145, which falls in row 7 of 20
    // high rows. A shared edge belongs to the lower row.
    const float contentY = content_.bounds.y + y;
    const int end = std::min(visibleEnd_, static_cast<int>(rows_.size()));
    for (int i = visibleFirst_; i < end; ++i) {
        const Row& row = rows_[i];
        if (row.y <= contentY && contentY < row.y + row.height)
            return i;
    }
    return -1;
}

int ListView::indexForKey(uint64_t key) const
{
    const auto found = keyIndex_.find(key);
    return found == keyIndex_.end() ? -1 : found->second;
}

// The pointer leads into rows_, so it must not be kept across reloadData.
const ListView::Row* ListView::rowForKey(uint64_t key) const
{
    const int index = indexForKey(key);
    return index < 0 ? nullptr : &rows_[index];
}

ListView::Row* ListView::rowForKey(uint64_t key)
{
    const int index = indexForKey(key);
    return index < 0 ? nullptr : &rows_[index];
}

// An unknown key gives 0, the same as the first row; indexForKey tells them apart.
float ListView::rowY(uint64_t key) const
{
    const Row* row = rowForKey(key);
    return row ? row->y : 0.0f;
}

float ListView::rowHeightOf(uint64_t key) const
{
    const Row* row = rowForKey(key);
    return row ? row->height : 0.0f;
}

ListViewCell* ListView::cellForKey(uint64_t key) const
{
    const Row* row = rowForKey(key);
    return row ? row->cell.get() : nullptr;
}

void ListView::layout()
{
    const float height = bounds.height;
    const bool changed = height != lastHeight_;
    float below = 0.0f;
    if (changed) {
        // Keeps the bottom edge in place, measured with the old height before the frame changes.
        // With 500 of content at offset 200 in a 200 high view, 100 lies below; at height 150 the
        // list scrolls to 250, and the bottom edge is still at 400.
        if (pinMode_ == PinBottom)
            below = content_.bounds.height - (content_.bounds.y + lastHeight_);
        lastHeight_ = height;
    }
    scroll_.setFrame(0.0f, 0.0f, bounds.width, height);
    if (changed && pinMode_ == PinBottom)
        scroll_.scrollTo(content_.bounds.height - height - below, false);
}

void ListView::draw(Window* window_)
{
    // setSelectedRow marks just the row, so its cell, which may have been made later, learns of it
    // here.
    const int end = std::min(visibleEnd_, static_cast<int>(rows_.size()));
    for (int i = visibleFirst_; i < end; ++i) {
        if (rows_[i].cell)
            rows_[i].cell->setSelected(rows_[i].selected);
    }
    if (!selectedKey_)
        return;
    const Row* row = rowForKey(selectedKey_);
    if (!row)
        return;
    // Clipped to the list: a 20 high row at 120 with the offset at 130 keeps its lower 10, and one
    // scrolled out leaves nothing to draw.
    const Rect r = Rect(0.0f, row->y - content_.bounds.y, content_.bounds.width, row->height)
                       .intersected(bounds);
    if (r.width < kTiny || r.height < kTiny)
        return;
    window_->drawBitmap(Quad::fromRect(r, 0.0f), selectionBackground_.bitmap, selectionBackground_.corners);
    window_->setColor(0.18f, 0.38f, 0.7f, 1.0f);
    window_->drawQuad(Quad::fromRect(Rect(r.x, r.y - 1.0f, r.width, 1.0f), 0.0f));
    window_->drawQuad(Quad::fromRect(Rect(r.x, r.y + r.height - 1.0f, r.width, 1.0f), 0.0f));
}

bool ListView::mouseDown(LayerEvent& event)
{
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    const int index = rowAtPoint(local.x, local.y);
    if (index < 0 || !delegate_)
        return false;
    // A click does not change the selection here; that takes a call to setSelectedRow.
    return delegate_->rowClicked(this, rows_[index].key);
}

} // namespace tesvara
