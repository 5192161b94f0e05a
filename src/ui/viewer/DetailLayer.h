#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer2D.h"
#include "ui/viewer/ContentDisplayLayer.h"
#include "ui/viewer/MediaCell.h"
#include "ui/widgets/AnimatedFloat.h"

#include <memory>
#include <string>
#include <vector>

namespace tesvara {

class ContentItemRequest;
class SlideshowController;
class ThumbstripLayer;
class UIController;

// The detail view: the selected item of the current feed shown large in the
// middle of the window, an image or a playing video. It asks the feed for the
// item's full-size URLs, loads the media in a media cell, dims the screen
// with a progress box when that takes a while, cross-fades the new media in
// over the old and fills the metadata panel. The next two images are
// requested early. It holds the slideshow while a slide loads and tells it
// when a slide is done. Its coordinates are window pixels. Program's thread
// only.
class DetailLayer : public Layer2D,
                    public ContentDisplayLayer,
                    public MediaCell::Listener,
                    public sigslot::has_slots<> {
public:
    // Connected to the controller's fit-to-screen setting.
    explicit DetailLayer(ContentLayer* contentLayer);
    ~DetailLayer() override;

    // Layer: the view takes clicks anywhere on the window.
    bool containsPoint(float x, float y) override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    void drawAfterChildren(Window* window) override;
    // A double click returns to the wall; every press clears the focus.
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    // The thumbnail strip's wheel.
    bool scrollWheel(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;

    // ContentDisplayLayer
    void setFeed(const FeedPtr& feed) override;
    void setSelection(const ItemPtr& item) override;
    bool beginTransition(bool incoming, BitmapRef& image, Quad& quad, MediaCellPtr& cell,
                         Vec2& size) override;
    void endTransition(bool incoming, BitmapRef& image, Quad& quad, MediaCellPtr& cell,
                       Vec2& size) override;
    Layer* layer() override { return this; }

    // MediaCell::Listener
    void mediaCellStateChanged(MediaCell* cell) override;
    void mediaCellFinished(MediaCell* cell, bool advanceNow) override;

    // Back to the wall, animated; while the selected item's media still
    // loads, once it has been shown (the blue frame says so meanwhile).
    void returnToWall();
    // The rectangle, in the view's pixels, of media of that size: centred,
    // enlarged at most 2.1 times unless fit-to-screen is on.
    Rect fitRect(float contentWidth, float contentHeight);
    // Moves the current cell to its fitted rectangle.
    void placeCell(bool animated);
    // The selected item's loaded (or failed) cell replaces the shown one.
    void presentIncomingCell();
    // Nothing shown, loading or requested.
    void reset();
    void clearPreloads();
    // Asks the feed for the item's properties; index 0 is the selected item,
    // 1 and 2 the images after it.
    void requestItem(int index, const ItemPtr& item);
    void drawLoadingIndicator(Window* window, float alpha);

    // The feed's answer to a request: the full-size URLs make a media cell.
    void createMediaCell(const FeedPtr& feed, const ItemPtr& item, const std::wstring& key);

    // The property keys requested for each of the three items.
    static const std::vector<std::wstring>& requestedKeys();

    const FeedPtr& feed() const { return feed_; }
    const MediaCellPtr& currentCell() const { return currentCell_; }
    const MediaCellPtr& outgoingCell() const { return outgoingCell_; }
    const MediaCellPtr& incomingCell(int index) const { return incomingCells_[index]; }
    // The item requested at the index; empty when none.
    ItemPtr requestedItem(int index) const;
    bool returnPending() const { return returnPending_; }
    float loadingFadeTarget() const { return loadingFade_.target(); }
    bool crossFadeRunning() const { return crossFade_.isAnimating(); }
    const Rect& cellRectTarget() const { return cellRect_.target(); }

private:
    void onFitToScreenChanged(UIController* controller);
    void onSlideshowChanged(SlideshowController* slideshow);
    // Bounds and transform from the window's size; true when they changed.
    bool fitToWindow();
    // The cell's state as the view treats it: a video that has no player
    // can never load and counts as failed.
    static int viewedState(MediaCell* cell);
    // Takes the cell off the view and forgets it.
    void dropCell(MediaCellPtr& cell);
    // The slideshow's next slide, one turn of the program's queue later.
    void advanceLater();
    ThumbstripLayer& thumbstrip() const;

    FeedPtr feed_;
    AnimatedFloat crossFade_;
    MediaCellPtr currentCell_;
    MediaCellPtr outgoingCell_;
    AnimatedRect cellRect_;
    MediaCellPtr incomingCells_[3];
    std::unique_ptr<ContentItemRequest> itemRequests_[3];
    double loadStartTime_ = 0.0;
    AnimatedFloat loadingFade_;
    bool returnPending_ = false;
    double savedVolume_ = 0.0;
    double progressTime_ = 0.0;
    float lastProgress_ = 0.0f;
    // Slides that failed one after another while the slideshow played.
    size_t failedInRow_ = 0;
    float pixelsPerUnit_ = 0.0f;
    // Lets a queued advance know the view still exists.
    boost::shared_ptr<bool> alive_;
};

} // namespace tesvara
