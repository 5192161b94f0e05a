#pragma once

#include "core/utils/sigslot.h"
#include "feeds/ContentItemRequest.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/viewer/MediaCell.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class ContentFeed;
class ContentItem;
class WallLayer;

// One tile of the wall: the layer that shows one item. It holds up to three
// media cells: the current one shown, an incoming one that loads and then
// replaces it with a 0.5 s cross-fade, and the outgoing one fading out. It
// shows the thumbnail (detail level 0) or, once the focus on it has
// settled, the full-size image or video (level 2). It animates its fade-in,
// its size when the media's proportions change and its rise when focused,
// draws shadow, selection frame, reflection, caption, badge, not-found icon
// and progress bar, and forwards presses and double clicks to the wall.
// Its position is its centre.
class WallCell : public Layer2D, public MediaCell::Listener, public sigslot::has_slots<> {
public:
    // Adds itself to the wall, hidden and transparent, showing the wall's
    // placeholder.
    WallCell(WallLayer* wall, const boost::shared_ptr<ContentItem>& item);
    ~WallCell() override;

    const boost::shared_ptr<ContentItem>& item() const { return request_.item(); }

    // --- Layer -----------------------------------------------------------------
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    void drawAfterChildren(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

    // --- MediaCell::Listener ---------------------------------------------------
    void mediaCellStateChanged(MediaCell* media) override;
    void mediaCellFinished(MediaCell*, bool) override {}

    // --- From the wall -----------------------------------------------------------
    void setLayout(float centreX, float centreY, float width, float height, bool lastRow);
    // Left, top, width and height of the placement's target, 1.4 times as
    // large about its centre while the cell is focused.
    Rect frameRect();
    const BitmapRef& thumbnail() const { return thumbnailBitmap_; }
    // Null lets the thumbnail go (the cell is out of the wall's reach): the
    // placeholder replaces it at once.
    void setThumbnail(const BitmapRef& bitmap);
    // None of the thumbnail's candidates could be loaded: the cell shows the
    // not-found icon and the wall asks for the thumbnail no more.
    void setThumbnailFailed();
    bool thumbnailFailed() const { return thumbnailFailed_; }
    // Where the not-found icon is drawn: at half its atlas size, centred on
    // the cell's bottom-left corner.
    Rect failedMarkRect();
    const boost::shared_ptr<MediaCell>& mediaCell() const { return currentMedia_; }
    bool hasUsableMedia();
    bool hasFailedMedia();
    // 0 or 2; any other value is 0.
    void setDetailLevel(int level);
    // Takes over a media cell that flew back from the detail view.
    void adoptMedia(int level, const boost::shared_ptr<MediaCell>& media);
    // Fits the media (or, with a non-zero aspect, that width-to-height ratio)
    // into the slot, animated when one picture replaces another.
    void place(float aspect);
    void finishAnimations();

    // --- State -------------------------------------------------------------------
    // The slot the wall gave the cell: centre x, centre y, width, height.
    const Rect& layoutRect() const { return layoutRect_; }
    bool inLastRow() const { return inLastRow_; }
    int requestedLevel() const { return requestedLevel_; }
    int shownLevel() const { return shownLevel_; }
    bool hovered() const { return hovered_; }
    AnimatedRect placement() const { return placement_; }
    float focusAmount() const { return focusAmount_; }
    const BitmapRef& captionBitmap() const { return captionBitmap_; }
    const Vec2& captionSize() const { return captionSize_; }
    const Rect& captionRect() const { return captionRect_; }
    const boost::shared_ptr<MediaCell>& incomingMedia() const { return incomingMedia_; }
    const boost::shared_ptr<MediaCell>& outgoingMedia() const { return outgoingMedia_; }
    double fadeStartTime() const { return fadeStartTime_; }
    AnimatedFloat failIconAlpha() const { return failIconAlpha_; }
    int row() const { return row_; }
    int column() const { return column_; }

private:
    WallLayer* wall_;
    ContentItemRequest request_;
    // The slot the wall gave the cell: centre x, centre y, width, height.
    Rect layoutRect_;
    bool inLastRow_ = false;
    // 0 thumbnail, 2 full detail.
    int requestedLevel_ = 0;
    int shownLevel_ = 0;
    bool hovered_ = false;
    // Centre x, centre y, width, height of the shown rectangle.
    AnimatedRect placement_;
    // Eased towards 1 while the cell is the wall's focused cell.
    float focusAmount_ = 0.0f;
    BitmapRef thumbnailBitmap_;
    bool thumbnailFailed_ = false;
    BitmapRef captionBitmap_;
    Vec2 captionSize_;
    Rect captionRect_;
    boost::shared_ptr<MediaCell> incomingMedia_;
    boost::shared_ptr<MediaCell> currentMedia_;
    boost::shared_ptr<MediaCell> outgoingMedia_;
    // Start of the running cross-fade; 0 when none.
    double fadeStartTime_ = 0.0;
    double outgoingVolume_ = 1.0;
    AnimatedFloat failIconAlpha_;
    // Reported with the show event; never assigned by the wall.
    int row_ = 0;
    int column_ = 0;

    bool isFocused() const;
    void animate(Window* window);
    void setIncomingMedia(const boost::shared_ptr<MediaCell>& media, bool atOnce);
    boost::shared_ptr<MediaCell> createMediaCell(int level);
    void onItemPropertyLoaded(const boost::shared_ptr<ContentFeed>& feed,
                              const boost::shared_ptr<ContentItem>& item, const std::wstring& key);
    bool prepareCaption();
    void drawReflection(Window* window);
    // The glow of the focused cell, with the wall's selection effect.
    void drawSelectionGlow(Window* window);
    void requestRedraw();
    // Drops a media cell: it leaves the tree, and forgets this cell as its
    // listener, unless another owner has taken it.
    void dropMedia(boost::shared_ptr<MediaCell>& media);
};

} // namespace tesvara
