#pragma once

#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "render/ImageLoader.h"
#include "render/Layer.h"
#include "ui/viewer/ContentDisplayLayer.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace tesvara {

class ContentFeed;
class ContentItem;
class ContentLayer;
class Effect;
class RenderBuffer;
class WallCell;

// Moves `value` the fraction `factor` of the way to `target`, snapping when
// closer than 0.0001; false when it was there already.
bool approach(float& value, float factor, float target);

// The wall: every loaded item of the feed as a tile, three rows high and as
// many columns wide as the feed needs, seen through a perspective camera
// that scrolls, zooms and tilts while it catches up with its targets. The
// wall owns its cells, turns mouse, wheel and key input into scrolling,
// zooming and selection, keeps the focused cell in step with the
// controller's selection, pages the feed and loads thumbnails around the
// view, and opens the detail view for the focused item.
//
// Units are window pixels, x to the right and y downwards, cells in the
// plane z = 0; zoom is the camera's distance in world units (1 shows the
// wall at its natural size). Program's thread only.
class WallLayer : public Layer, public ContentDisplayLayer, public sigslot::has_slots<> {
public:
    // Thumbnail downloads at a time.
    static constexpr int loaderSlotCount = 12;

    struct LoaderSlot {
        // The cell whose thumbnail loads; none when the slot is free.
        WallCell* cell = nullptr;
        ImageLoader loader;
    };

    explicit WallLayer(ContentLayer* contentLayer);
    ~WallLayer() override;

    // --- Layer -----------------------------------------------------------------
    bool containsPoint(float x, float y) override;
    void applyTransform(Matrix4& matrix) override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    void drawAfterChildren(Window* window) override;
    void attachedToWindow(Window* window) override;
    void detachedFromWindow(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    bool scrollWheel(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;

    // --- ContentDisplayLayer ---------------------------------------------------
    void setFeed(const boost::shared_ptr<ContentFeed>& feed) override;
    void setSelection(const boost::shared_ptr<ContentItem>& item) override;
    bool beginTransition(bool incoming, BitmapRef& image, Quad& quad,
                         boost::shared_ptr<MediaCell>& cell, Vec2& size) override;
    void endTransition(bool incoming, BitmapRef& image, Quad& quad,
                       boost::shared_ptr<MediaCell>& cell, Vec2& size) override;
    Layer* layer() override { return this; }

    // --- From the cells --------------------------------------------------------
    void onCellPressed(WallCell* cell);
    void onCellDoubleClicked(WallCell* cell);
    // Drags the cell's item with the picture it shows.
    void onCellDragged(WallCell* cell);
    void onImageLoaded(ImageLoader* loader);

    // --- Shader effects ---------------------------------------------------------
    // Made at the first draw after attaching, at effects level 3 (level 2:
    // the background only); null where the window cannot run them.
    Effect* backgroundEffect() const { return backgroundEffect_.get(); }
    Effect* blurEffect() const { return blurEffect_.get(); }
    Effect* selectionEffect() const { return selectionEffect_.get(); }
    RenderBuffer* blurBuffer() const { return blurBuffer_.get(); }
    RenderBuffer* selectionBuffer() const { return selectionBuffer_.get(); }
    // This frame's cells draw into the blur buffer.
    bool blurPassPending() const { return blurPassPending_; }
    // 0 to 1, eased towards 1 while the left button is held.
    float blurAmount() const { return blurAmount_; }
    float wallSpeed() const { return wallSpeed_; }

    // The feed shown; empty when none.
    const boost::shared_ptr<ContentFeed>& feed() const { return feed_; }

    // --- State -----------------------------------------------------------------
    WallCell* focusedCell() const { return focusedCell_; }
    // Absolute feed index of the first cell.
    int firstIndex() const { return firstIndex_; }
    // One per loaded item, in feed order.
    const std::vector<WallCell*>& cells() const { return cells_; }
    int rows() const { return rows_; }
    float originX() const { return originX_; }
    float originY() const { return originY_; }
    float contentWidth() const { return contentWidth_; }
    float contentHeight() const { return contentHeight_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    float viewWidth() const { return viewWidth_; }
    float wallHeight() const { return wallHeight_; }
    float tilt() const { return tilt_; }
    float scrollX() const { return scrollX_; }
    float scrollY() const { return scrollY_; }
    float targetScrollX() const { return targetScrollX_; }
    float targetScrollY() const { return targetScrollY_; }
    // Where the wall scrolls to; the lower bar's scroller moves it.
    void setTargetScrollX(float x) { targetScrollX_ = x; }
    float zoom() const { return zoom_; }
    float targetZoom() const { return targetZoom_; }
    int visibleFirst() const { return visibleFirst_; }
    int visibleEnd() const { return visibleEnd_; }
    const BitmapRef& placeholderBitmap() const { return placeholderBitmap_; }
    const LoaderSlot (&loaderSlots() const)[loaderSlotCount] { return loaderSlots_; }
    double focusSettleTime() const { return focusSettleTime_; }
    bool activationPending() const { return activationPending_; }
    void setActivationPending(bool pending) { activationPending_ = pending; }
    const BitmapSlice& notFoundIcon() const { return notFoundIcon_; }
    const BitmapSlice& videoBadge() const { return videoBadge_; }

    // For tests and benchmarks: the camera and the visible range set directly.
    float& scrollXForTesting() { return scrollX_; }
    float& targetScrollXForTesting() { return targetScrollX_; }
    float& zoomForTesting() { return zoom_; }
    float& targetZoomForTesting() { return targetZoom_; }
    int& visibleFirstForTesting() { return visibleFirst_; }
    int& visibleEndForTesting() { return visibleEnd_; }

    // --- The wall's own operations ---------------------------------------------
    // x kept in the scroll range; the soft form lets a drag pull past the
    // ends with growing resistance. Unlimited while a cell is focused.
    float scrollLimit(float x, bool soft);
    // Selects the item `delta` cells from the focused one (no wrap); without
    // a focused cell, the centre visible cell.
    void moveFocus(int delta);
    // Opens the detail view for the focused cell, or remembers the request
    // until its focus has settled and its media is ready.
    void activateFocusedCell(bool startSlideshow);
    // The same from a job of the program's queue, when an activation is
    // still pending then: a media cell that reports itself ready must not
    // see the wall emptied under it while it is still telling its listener.
    void activateFocusedCellLater();
    void setFocusedCell(WallCell* cell);
    WallCell* cellForItem(const boost::shared_ptr<ContentItem>& item);
    WallCell* centreVisibleCell();
    void updateFocusScroll();
    void clearCells();
    void layoutCells();
    void zoomAndScroll(float stepsX, float stepsY);
    void updateVisibleRange();
    // False when all slots are busy.
    bool requestThumbnail(WallCell* cell);

private:
    WallCell* focusedCell_ = nullptr;
    // Absolute feed index of the first cell.
    int firstIndex_ = 0;
    // Owned; one per loaded item, in feed order.
    std::vector<WallCell*> cells_;
    // 3 once laid out.
    int rows_ = 0;
    float originX_ = 0.0f;
    float originY_ = 0.0f;
    float contentWidth_ = 0.0f;
    float contentHeight_ = 0.0f;
    float laidOutWidth_ = 0.0f;
    float laidOutHeight_ = 0.0f;
    float pixelsPerUnit_ = 0.0f;
    float viewWidth_ = 0.0f;
    // Half the window height in pixels, rounded.
    float wallHeight_ = 0.0f;
    // Radians about the vertical axis.
    float tilt_ = 0.0f;
    float scrollX_ = 0.0f;
    float scrollY_ = 0.0f;
    float targetScrollX_ = 0.0f;
    float targetScrollY_ = 0.0f;
    float zoom_ = 0.0f;
    float targetZoom_ = 0.0f;
    // Absolute index range of the cells in view, end exclusive.
    int visibleFirst_ = 0;
    int visibleEnd_ = 0;
    float pressScrollX_ = 0.0f;
    // Horizontal steps summed while a cell is focused.
    float stepAccumulator_ = 0.0f;
    // Shown by cells whose thumbnail is not there yet.
    BitmapRef placeholderBitmap_;
    LoaderSlot loaderSlots_[loaderSlotCount];
    // When the newest focus change settles; 0 once settled.
    double focusSettleTime_ = 0.0;
    // An activation of the focused cell waits for its media.
    bool activationPending_ = false;
    bool activationSlideshow_ = false;
    BitmapSlice notFoundIcon_;
    BitmapSlice videoBadge_;

    boost::shared_ptr<ContentFeed> feed_;
    // Jobs posted by the wall hold it weakly: they do nothing once it has gone.
    boost::shared_ptr<bool> alive_;

    std::unique_ptr<Effect> backgroundEffect_;
    std::unique_ptr<Effect> blurEffect_;
    std::unique_ptr<Effect> selectionEffect_;
    std::unique_ptr<RenderBuffer> blurBuffer_;
    std::unique_ptr<RenderBuffer> selectionBuffer_;
    bool needsEffectSetup_ = false;
    bool blurPassPending_ = false;
    // A loader's answer arrives while its thumbnail is being asked for.
    bool requestingThumbnail_ = false;
    float blurAmount_ = 0.0f;
    float wallSpeed_ = 0.0f;

    void setUpEffects(Window* window);
    void deleteEffects();
    void drawBackground(Window* window);
    // Deletes the cell after freeing its loader slot, so that a download
    // finishing later never reaches it.
    void deleteCell(WallCell* cell);
    void updateVisibility();
};

} // namespace tesvara
