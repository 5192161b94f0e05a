#pragma once

#include "feeds/ContentFeed.h"
#include "render/Layer2D.h"
#include "render/LayerEvent.h"
#include "ui/viewer/ThumbstripCell.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/Button.h"

#include <memory>
#include <vector>

namespace tesvara {

// The row of thumbnails in the lower bar of the detail view: one small
// picture per item of the feed's loaded window, the selected one framed,
// paged with two buttons and scrolled smoothly. Only thumbnails near the
// view are loaded. A click selects an item, the wheel steps through the
// items and a drag drags the selected one. Positions are the strip's own
// pixels; a strip position p shows the strip from p to p + the view's
// width, where the cell of feed index k lies from step x k to
// step x k + cellWidth. Program's thread only.
class ThumbstripLayer : public Layer2D {
public:
    // Cells this far from the view keep their thumbnails; the feed is asked
    // for as many items on each side.
    static constexpr int keptCells = 15;

    ThumbstripLayer();
    ~ThumbstripLayer() override;

    // Keeps the cells of items still in the feed's loaded window.
    void setFeed(const ContentFeed::Ptr& feed);
    void selectItem(const ContentFeed::ItemPtr& item);
    // Scrolls so that a cell off the view becomes the rightmost of the page
    // before or the leftmost of the next; null clears the selection.
    void selectCell(ThumbstripCell* cell);
    void scrollTo(float position, bool animated);
    void pageBack();
    void pageForward();
    void positionCells();
    ThumbstripCell* cellForItem(const ContentFeed::ItemPtr& item) const;
    // The visible cell under a local point; null when none.
    ThumbstripCell* cellAt(const Vec2& point);

    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    bool scrollWheel(LayerEvent& event) override;

    const ContentFeed::Ptr& feed() const { return feed_; }
    ThumbstripCell* selectedCell() const { return selectedCell_; }
    // The selected item; empty when none.
    ContentFeed::ItemPtr selection() const;
    const std::vector<std::unique_ptr<ThumbstripCell>>& cells() const { return cells_; }
    int baseIndex() const { return baseIndex_; }
    int visibleFirst() const { return visibleFirst_; }
    int visibleEnd() const { return visibleEnd_; }
    const Rect& viewRect() const { return viewRect_; }
    float scrollTarget() const { return scroll_.target(); }
    float contentWidth() const { return contentWidth_; }
    float cellWidth() const { return cellWidth_; }
    float cellHeight() const { return cellHeight_; }
    float spacing() const { return spacing_; }
    float step() const { return cellWidth_ + spacing_; }
    const Button& pageBackButton() const { return pageBackButton_; }
    const Button& pageForwardButton() const { return pageForwardButton_; }

private:
    // Pages so that the cell, when off the view, becomes the rightmost of
    // the page before or the leftmost of the next.
    void scrollToCell(const ThumbstripCell& cell, bool animated);
    void updateButtons();
    float lowestScroll() const;
    float highestScroll() const;

    ContentFeed::Ptr feed_;
    ThumbstripCell* selectedCell_ = nullptr;
    std::vector<std::unique_ptr<ThumbstripCell>> cells_;
    int baseIndex_ = 0;
    int visibleFirst_ = 0;
    int visibleEnd_ = 0;
    Rect viewRect_;
    AnimatedFloat scroll_;
    float contentWidth_ = 0.0f;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;
    float spacing_ = 0.0f;
    float wheelX_ = 0.0f;
    float wheelY_ = 0.0f;
    Button pageBackButton_;
    Button pageForwardButton_;
};

} // namespace tesvara
