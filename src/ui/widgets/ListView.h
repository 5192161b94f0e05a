#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/ListViewCell.h"
#include "ui/widgets/ScrollLayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tesvara {

// A scrolling list of rows identified by non-zero 64-bit keys. The owner,
// as the list's delegate, gives each row its height and the cell that draws
// it; the list makes cells only for the rows in view and destroys them when
// they leave it. A reload from an iterator over the keys keeps what it knows
// of the keys that stay and holds the rows in view still on the screen while
// rows above them change, unless the list is pinned to its top or bottom.
// The selected row has a highlight behind it. Program's thread only.
class ListView : public Layer2D {
public:
    enum PinMode { PinNone = 0, PinTop = 1, PinBottom = 2 };

    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual float rowHeight(ListView* list, uint64_t key);
        // The list owns the cell.
        virtual ListViewCell* cellForRow(ListView* list, uint64_t key) = 0;
        // The list never calls it.
        virtual bool loadMore(ListView* list);
        // The answer takes the mouse press or leaves it to the parents.
        virtual bool rowClicked(ListView* list, uint64_t key);
        // Before the new row's height is asked for.
        virtual void rowInserted(ListView* list, uint64_t key);
        // After the row's cell has gone; several in ascending key order.
        virtual void rowRemoved(ListView* list, uint64_t key);
    };

    class Iterator {
    public:
        virtual ~Iterator() {}
        // The next key in display order; 0 when there are no more.
        virtual uint64_t next() = 0;
    };

    ListView();
    ~ListView() override;

    // Not owned. A list without one behaves as the delegate's defaults: rows
    // 20 high, no cells, no clicks.
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    Delegate* delegate() const { return delegate_; }
    void setPinMode(int mode) { pinMode_ = mode; }
    int pinMode() const { return pinMode_; }

    // Replaces the rows by the iterator's keys, in that order.
    void reloadData(Iterator& keys);
    // Key 0 clears the selection. A key without a row is kept and
    // highlighted once its row exists.
    void setSelectedRow(uint64_t key);
    uint64_t selectedKey() const { return selectedKey_; }
    // Back to the top; every row's height is asked for again.
    void reloadRowHeights();

    // --- Reading the rows ----------------------------------------------------
    size_t rowCount() const { return rows_.size(); }
    uint64_t keyAt(size_t index) const { return rows_[index].key; }
    // -1 when the key has no row.
    int indexForKey(uint64_t key) const;
    // The row's top and height in content coordinates; 0 without a row.
    float rowY(uint64_t key) const;
    float rowHeightOf(uint64_t key) const;
    // The row's cell while the row is in view; null otherwise.
    ListViewCell* cellForKey(uint64_t key) const;
    // The rows that have cells: [first, end).
    int visibleFirst() const { return visibleFirst_; }
    int visibleEnd() const { return visibleEnd_; }
    // How far the content is scrolled up.
    float scrollOffset() const { return content_.bounds.y; }
    ScrollLayer& scrollLayer() { return scroll_; }
    Layer2D& contentView() { return content_; }

    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;

    // The frame's pass over the rows in view, run by the content view's
    // update: new widths remeasure, moved rows are placed, and cells are made
    // and destroyed as rows enter and leave the view.
    void updateVisibleRows();

private:
    struct Row {
        uint64_t key = 0;
        std::unique_ptr<ListViewCell> cell;
        float height = 0.0f;
        float y = 0.0f;
        bool visible = false;
        bool selected = false;
    };

    // The scroll layer's content: the cells are its children.
    class ContentView : public Layer2D {
    public:
        explicit ContentView(ListView* list) : list_(list) {}
        void update(Window* window) override;
        void layout() override;

    private:
        ListView* list_;
    };

    void remeasureRows();
    // From the first dirty row on; the anchor row keeps its place on the
    // screen unless the list is pinned.
    void updateRowPositions(int anchorIndex);
    // The first row in view, or the first selected one; -1 when none.
    int anchorRow() const;
    int rowAtPoint(float x, float y) const;
    const Row* rowForKey(uint64_t key) const;
    Row* rowForKey(uint64_t key);
    void layoutCells();
    void makeCell(Row& row);

    float delegateRowHeight(uint64_t key);

    Delegate* delegate_ = nullptr;
    int pinMode_ = PinNone;
    int firstDirty_ = -1;
    uint64_t selectedKey_ = 0;
    int visibleFirst_ = 0;
    int visibleEnd_ = 0;
    float contentWidth_ = 0.0f;
    float lastHeight_ = 0.0f;
    BitmapSlice selectionBackground_;
    ScrollLayer scroll_;
    ContentView content_;
    // After the content view: the cells leave it before it goes.
    std::vector<Row> rows_;
    std::map<uint64_t, int> keyIndex_;
};

} // namespace tesvara
