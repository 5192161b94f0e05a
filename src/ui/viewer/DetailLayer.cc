/*
 * Shows the selected item large and moves from one item to the next. setSelection() requests the
 * item's properties, createMediaCell() turns the answer into a cell in slot 0, and once that cell
 * is ready or failed presentIncomingCell() makes it the current one and fades the former one out.
 * Slots 1 and 2 only preload. update() watches a slow or stalled load, draw() applies the fade,
 * and mediaCellFinished() drives a running slideshow. beginTransition() and endTransition() pass
 * the media between this view and the wall.
 */
#include "ui/viewer/DetailLayer.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/ContentItemRequest.h"
#include "render/LayerEvent.h"
#include "render/MoviePlayer.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/ImageLoaderMediaCell.h"
#include "ui/viewer/MiniProgressBar.h"
#include "ui/viewer/SlideshowController.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/VideoMediaCell.h"
#include "ui/widgets/SliceFrame.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tesvara {

namespace {

const float kMaxEnlargement = 2.1f;
const float kPlaceSeconds = 0.5f;
const float kCrossFadeSeconds = 0.7f;
const float kLoadingFadeSeconds = 1.0f;
// Loads shorter than this show no loading indicator.
const double kIndicatorDelay = 0.25;
// A download without progress this long is skipped during a slideshow.
const double kStallSeconds = 10.0;

VideoMediaCell* asVideo(MediaCell* cell)
{
    // Null for an image cell and for a null cell alike, so callers need no check of their own.
    return dynamic_cast<VideoMediaCell*>(cell);
}

void startSlideView(const ContentDisplayLayer::ItemPtr& item)
{
    if (item)
        Stats::instance()->startSlideView(item->getInt(L"roleType"), item->getInt(L"contentType"),
                                          item->getInt(L"contentSource"));
}

SlideshowController* slideshow()
{
    return UIController::instance()->slideshow();
}

} // namespace

DetailLayer::DetailLayer(ContentLayer* contentLayer)
    : ContentDisplayLayer(contentLayer), alive_(boost::make_shared<bool>(true))
{
    anchor = Vec2(0.5f, 0.5f);
    UIController* controller = UIController::instance();
    controller->fitToScreenChanged.connect(this, &DetailLayer::onFitToScreenChanged);
    controller->slideshow()->changed.connect(this, &DetailLayer::onSlideshowChanged);
}

DetailLayer::~DetailLayer()
{
    // The cells know this layer as their parent and listener, so they are released while it is
    // still whole.
    reset();
}

const std::vector<std::wstring>& DetailLayer::requestedKeys()
{
    static const std::vector<std::wstring> keys{L"id", L"weblink", L"thumbnailUrls", L"hiResContentUrls"};
    return keys;
}

ThumbstripLayer& DetailLayer::thumbstrip() const
{
    // The strip belongs to the lower bar, not to this view, which only passes feed, selection and
    // wheel turns on to it.
    return UIController::instance()->hudLayer()->lowerBar.thumbstrip;
}

DetailLayer::ItemPtr DetailLayer::requestedItem(int index) const
{
    return itemRequests_[index] ? itemRequests_[index]->item() : ItemPtr();
}

int DetailLayer::viewedState(MediaCell* cell)
{
    // A video without a player counts as failed whatever its own load state says, so decisions
    // about showing a cell ask here and not the cell.
    const VideoMediaCell* video = asVideo(cell);
    if (video && !video->player)
        return MediaCell::failed;
    return cell->loadState();
}

// --- Layout ----------------------------------------------------------------------------------

bool DetailLayer::containsPoint(float, float)
{
    return true;
}

// Answers true only when the pixel size or the density changed, so layout() leaves the cell and a
// running placement alone otherwise. A world of 1.6 by 0.9 units at 800 pixels per unit gives
// bounds of 1280 by 720.
bool DetailLayer::fitToWindow()
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return false;
    const float p = window->pixelsPerUnit();
    const Rect& world = window->worldRect();
    const float width = std::round(world.width * p);
    const float height = std::round(world.height * p);
    if (p == pixelsPerUnit_ && width == bounds.width && height == bounds.height)
        return false;
    pixelsPerUnit_ = p;
    // One unit of the bounds is one pixel of the plane at depth 1; the
    // anchor in the middle puts the view over the whole window.
    position = Vec3(world.x + world.width * 0.5f, world.y + world.height * 0.5f, 0.0f);
    Matrix4 matrix;
    matrix.translate(0.0f, 0.0f, -1.0f);
    matrix.scale(1.0f / p, 1.0f / p, 1.0f / p);
    setTransform(matrix);
    setBounds(0.0f, 0.0f, width, height);
    return true;
}

void DetailLayer::layout()
{
    if (fitToWindow())
        placeCell(false);
}

Rect DetailLayer::fitRect(float contentWidth, float contentHeight)
{
    // A 400 by 300 image in bounds of 1280 by 720 could grow 3.2 times in width and 2.4 in height;
    // the limit of 2.1 wins and gives 840 by 630 at (220, 45). With fit-to-screen on the limit is
    // gone, 2.4 wins and the image is 960 by 720 at (160, 0).
    const float limit = UIController::instance()->detailFitToScreen() ? FLT_MAX : kMaxEnlargement;
    const float s = std::min({limit, bounds.width / contentWidth, bounds.height / contentHeight});
    const float width = contentWidth * s;
    const float height = contentHeight * s;
    return Rect(bounds.x + (bounds.width - width) * 0.5f, bounds.y + (bounds.height - height) * 0.5f, width,
                height);
}

// Animated, only the target is set and update() moves the cell frame by frame. Otherwise the cell
// must be moved here, since update() copies the rectangle only while it is animating.
void DetailLayer::placeCell(bool animated)
{
    if (!currentCell_)
        return;
    const Vec2 size = currentCell_->contentSize();
    const Rect r = fitRect(size.x, size.y);
    cellRect_.animateTo(r, animated, kPlaceSeconds);
    if (!animated) {
        currentCell_->position = Vec3(r.x, r.y, 0.0f);
        currentCell_->setBounds(0.0f, 0.0f, r.width, r.height);
        requestRedraw();
    }
}

void DetailLayer::onFitToScreenChanged(UIController*)
{
    if (!currentCell_)
        return;
    const Vec2 size = currentCell_->contentSize();
    cellRect_.animateTo(fitRect(size.x, size.y), true, kPlaceSeconds);
    requestRedraw();
}

void DetailLayer::onSlideshowChanged(SlideshowController*)
{
    // Failures count within one run of the slideshow, so starting or stopping it begins the count
    // anew.
    failedInRow_ = 0;
}

// --- Feed and selection ------------------------------------------------------------------------

void DetailLayer::setFeed(const FeedPtr& feed)
{
    // The strip gets the feed even when this view already has it; the cells on show are kept in
    // that case.
    thumbstrip().setFeed(feed);
    if (feed == feed_)
        return;
    // Cells and requests belong to the old feed. They go before the switch, and the disconnect
    // below keeps late answers of that feed away from createMediaCell().
    reset();
    if (feed_)
        feed_->itemPropertyLoaded.disconnect(this);
    feed_ = feed;
    if (feed_) {
        feed_->itemPropertyLoaded.disconnect(this);
        feed_->itemPropertyLoaded.connect(this, &DetailLayer::createMediaCell);
    }
}

void DetailLayer::setSelection(const ItemPtr& item)
{
    thumbstrip().selectItem(item);
    // Choosing another item cancels a return to the wall that was waiting for a load.
    returnPending_ = false;
    if (!feed_) {
        requestRedraw();
        return;
    }
    if (!item) {
        reset();
        requestRedraw();
        return;
    }
    // Only the loading slots are emptied: the cell on show stays until its successor is presented,
    // so the view does not go blank in between.
    clearPreloads();
    // Both the clock and the slide's record start before the request, because the answer may come
    // inside requestItem() and presentIncomingCell() then stops the clock and records the slide as
    // loaded.
    loadStartTime_ = currentTimeSeconds();
    startSlideView(item);
    // The selected item, then the two after it when they are images: videos
    // are never preloaded.
    requestItem(0, item);
    // The slot follows the distance from the selection: when the next item is a video and the one
    // after it an image, slot 1 stays empty and the image goes to slot 2. The end of the feed
    // stops the walk.
    ItemPtr next = item;
    for (int index = 1; index < 3; ++index) {
        next = feed_->nextItem(next);
        if (!next)
            break;
        if (next->getInt(L"contentType") == 1)
            requestItem(index, next);
    }
    requestRedraw();
}

void DetailLayer::requestItem(int index, const ItemPtr& item)
{
    // Stored before the keys are set: keys the item holds are answered at
    // once, and the answer must find the request.
    itemRequests_[index].reset(new ContentItemRequest(item));
    itemRequests_[index]->setKeys(requestedKeys());
}

void DetailLayer::createMediaCell(const FeedPtr&, const ItemPtr& item, const std::wstring& key)
{
    // The feed reports each property of an item on its own; the media can be built only from this
    // one.
    if (key != L"hiResContentUrls" || !item)
        return;
    int index = 0;
    // An item found in no slot was loaded for someone else or is no longer wanted, and its answer
    // is ignored.
    while (index < 3 && !(itemRequests_[index] && itemRequests_[index]->item() == item))
        ++index;
    if (index == 3)
        return;

    const std::vector<std::wstring>& urls = item->getStringList(L"hiResContentUrls");
    MediaCellPtr cell;
    switch (item->getInt(L"contentType")) {
    case 1:
        cell = boost::make_shared<ImageLoaderMediaCell>(urls);
        break;
    case 2: {
        boost::shared_ptr<VideoMediaCell> video = boost::make_shared<VideoMediaCell>(urls);
        if (index == 0)
            video->play();
        cell = video;
        break;
    }
    default:
        return;
    }
    // Stored before any report, because mediaCellStateChanged() accepts only the cell it finds in
    // slot 0. A preloading cell stops here without a listener; the next setSelection() releases
    // it.
    incomingCells_[index] = cell;
    if (index != 0)
        return;

    cell->listener = this;
    slideshow()->holdTimer(false);
    // A cell that was ready or failed before it had a listener could not report that, so the
    // reports are made here. A ready image counts as finished at once and leaves the next step to
    // the slideshow's timer; a ready video has yet to play and gets no such report.
    switch (viewedState(cell.get())) {
    case MediaCell::ready:
        mediaCellStateChanged(cell.get());
        if (cell->mediaKind() == MediaCell::image)
            mediaCellFinished(cell.get(), false);
        break;
    case MediaCell::failed:
        mediaCellStateChanged(cell.get());
        mediaCellFinished(cell.get(), true);
        break;
    default:
        break;
    }
}

// --- Media cells -------------------------------------------------------------------------------

void DetailLayer::mediaCellStateChanged(MediaCell* cell)
{
    // Only the selected item's loading cell is presented; the cell already
    // shown may still report (a video that fails later) and stays.
    if (!cell || cell != incomingCells_[0].get())
        return;
    StatusPanel& status = UIController::instance()->hudLayer()->status;
    switch (viewedState(cell)) {
    case MediaCell::ready:
        status.hide();
        presentIncomingCell();
        break;
    // A failed cell is presented too. That empties slot 0 and keeps the former item from standing
    // under the new selection.
    case MediaCell::failed:
        status.showLoadFailed(asVideo(cell) ? L"video" : L"image");
        presentIncomingCell();
        break;
    default:
        break;
    }
}

void DetailLayer::mediaCellFinished(MediaCell* cell, bool advanceNow)
{
    SlideshowController* show = slideshow();
    if (!show->isPlaying())
        return;
    // Without advanceNow the slide was shown properly: the run of failures ends and the
    // slideshow's timer takes over. With it the next slide is due now, after a failure or at the
    // end of the media.
    if (!advanceNow) {
        failedInRow_ = 0;
        show->holdTimer(true);
        return;
    }
    if (cell && viewedState(cell) == MediaCell::failed) {
        // A feed whose every loaded item fails would otherwise cycle for ever.
        ++failedInRow_;
        // In a feed of five items the fifth failure in a row stops the slideshow; one success in
        // between starts the count again from zero.
        if (feed_ && failedInRow_ >= feed_->items().size()) {
            show->setPlaying(false);
            return;
        }
    } else {
        failedInRow_ = 0;
    }
    advanceLater();
}

void DetailLayer::advanceLater()
{
    // Never at once: the next slide may fail at once too, and its report
    // would come back here before this one has returned.
    const boost::weak_ptr<bool> alive = alive_;
    // The selection is remembered because the user may choose another item or stop the slideshow
    // before the task runs; the step is then dropped, so no slide is skipped.
    const ItemPtr selected = UIController::instance()->selectedItem();
    ThreadQueue::getInstance()->post([alive, selected] {
        if (!alive.lock())
            return;
        UIController* controller = UIController::instance();
        if (controller->slideshow()->isPlaying() && controller->selectedItem() == selected)
            controller->slideshow()->onTick();
    });
}

void DetailLayer::presentIncomingCell()
{
    Stats::instance()->recordSlideLoaded();
    // When slides change faster than the fade, the cell still fading out from the change before is
    // released here, before its place is taken.
    dropCell(outgoingCell_);
    savedVolume_ = 0.0;
    if (VideoMediaCell* video = asVideo(currentCell_.get())) {
        if (video->player) {
            video->player->pause();
            // Kept as the starting point from which draw() fades the sound; it stays 0 when the
            // former cell is no video with a player.
            savedVolume_ = video->player->volume();
        }
    }
    outgoingCell_ = currentCell_;
    // From here on the old cell's reports no longer count. A listener that has since become
    // another object is left in place.
    if (outgoingCell_ && outgoingCell_->listener == this)
        outgoingCell_->listener = nullptr;
    currentCell_ = incomingCells_[0];
    // An empty slot 0 means that nothing is loading: update() stops watching and returnToWall() no
    // longer waits.
    incomingCells_[0].reset();
    buildMetadataCells(UIController::instance()->selectedItem(), currentCell_);
    if (currentCell_) {
        placeCell(false);
        addChild(currentCell_.get());
    }
    // Set to 0 without animation first, so that each fade runs its full length even when the one
    // before was cut short.
    crossFade_.animateTo(0.0f, false, 0.0f);
    crossFade_.animateTo(1.0f, true, kCrossFadeSeconds);
    loadingFade_.animateTo(0.0f, true, kLoadingFadeSeconds);
    // Zero switches a clock off: update() neither shows the indicator nor looks for a stall until
    // the times are set again.
    loadStartTime_ = 0.0;
    progressTime_ = 0.0;
    lastProgress_ = 0.0f;
    requestRedraw();
}

void DetailLayer::dropCell(MediaCellPtr& cell)
{
    MediaCell::release(cell, this, this);
}

void DetailLayer::reset()
{
    // A fresh value ends a running fade, whose cells are released next.
    crossFade_ = AnimatedFloat();
    dropCell(currentCell_);
    dropCell(outgoingCell_);
    // An indicator that is shown or fading in vanishes at once; one already fading out may finish.
    if (loadingFade_.target() != 0.0f)
        loadingFade_.animateTo(0.0f, false, 0.0f);
    clearPreloads();
}

// Slot 0, the selected item's own load, is cleared as well; only the current and outgoing cells
// are kept.
void DetailLayer::clearPreloads()
{
    for (int i = 0; i < 3; ++i) {
        dropCell(incomingCells_[i]);
        itemRequests_[i].reset();
    }
}

// --- Frame -------------------------------------------------------------------------------------

void DetailLayer::update(Window* window_)
{
    if (window_->pixelsPerUnit() > 0.0f) {
        const Rect& world = window_->worldRect();
        // Uses the same rounding as fitToWindow(). A different one could ask for a layout in every
        // frame without the sizes ever agreeing.
        if (std::round(world.width * window_->pixelsPerUnit()) != bounds.width ||
            std::round(world.height * window_->pixelsPerUnit()) != bounds.height)
            setNeedsLayout();
    }
    const double now = currentTimeSeconds();
    if (MediaCell* incoming = incomingCells_[0].get()) {
        if (viewedState(incoming) == MediaCell::loading) {
            if (loadStartTime_ != 0.0 && now - loadStartTime_ > kIndicatorDelay) {
                // Cleared so that the indicator's fade is started once for each load and not in
                // every frame.
                loadStartTime_ = 0.0;
                loadingFade_.animateTo(1.0f, true, kLoadingFadeSeconds);
                requestRedraw();
            }
            const float progress = incoming->loadProgress();
            // Each change of progress restarts the stall clock, so a slow load that still moves is
            // not skipped. The clock first starts with a change.
            if (progress != lastProgress_) {
                progressTime_ = now;
                lastProgress_ = progress;
                requestRedraw();
            }
            if (progressTime_ != 0.0 && now - progressTime_ > kStallSeconds && slideshow()->isPlaying()) {
                progressTime_ = 0.0;
                lastProgress_ = 0.0f;
                // The stalled cell is released by reset(), which leaves the local pointer to it
                // invalid, so the method must return and not run on.
                reset();
                slideshow()->onTick();
                return;
            }
        }
    }
    if (cellRect_.isAnimating() && currentCell_) {
        const Rect r = cellRect_.value();
        currentCell_->position = Vec3(r.x, r.y, 0.0f);
        currentCell_->setBounds(0.0f, 0.0f, r.width, r.height);
        requestRedraw();
    }
    if (loadingFade_.isAnimating() || crossFade_.isAnimating())
        requestRedraw();
}

void DetailLayer::draw(Window* window_)
{
    window_->flushMatrix();
    if (crossFade_.isAnimating()) {
        const float v = crossFade_.value();
        if (outgoingCell_) {
            // At a progress of 0.25 the old cell has an alpha of 0.75 and the new one 0.25; a
            // saved volume of 0.8 is down to 0.6.
            outgoingCell_->alpha = 1.0f - v;
            VideoMediaCell* video = asVideo(outgoingCell_.get());
            if (video && video->player)
                video->player->setVolume((1.0f - v) * savedVolume_);
        }
        if (currentCell_)
            currentCell_->alpha = v;
        // Asked again because the fade may have ended since the test above. A return that waited
        // for this item starts now, when it is fully shown.
        if (returnPending_ && !crossFade_.isAnimating())
            returnToWall();
    } else {
        window_->setBlendMode(Window::blendReplace);
        window_->setBlendMode(Window::blendPremultipliedOver);
    }
    if (!currentCell_)
        return;
    const Rect frameRect = currentCell_->frame();
    if (frameRect.width < FLT_EPSILON || frameRect.height < FLT_EPSILON)
        return;
    if (returnPending_) {
        // The return to the wall is on its way: the frame sits 10 pixels out.
        window_->setColor(0.15f, 0.5f, 1.0f, 1.0f);
        selectionFrame()->drawSelection(window_, frameRect.x - 1.0f, frameRect.y - 1.0f, frameRect.width + 2.0f,
                                        frameRect.height + 2.0f);
        window_->setAlpha(1.0f);
    } else {
        // The shadow takes the cell's alpha and so fades in together with it.
        window_->setAlpha(currentCell_->alpha);
        thumbShadowFrame()->drawShadow(window_, frameRect.x, frameRect.y, frameRect.width, frameRect.height);
    }
}

void DetailLayer::drawAfterChildren(Window* window_)
{
    // Drawn after the children so that the dimming lies over the media still on show.
    const float a = loadingFade_.value();
    if (a > FLT_EPSILON)
        drawLoadingIndicator(window_, a);
}

void DetailLayer::drawLoadingIndicator(Window* window_, float a)
{
    window_->setColor(0.0f, 0.0f, 0.0f, 0.4f * a);
    window_->drawQuad(Quad::fromRect(bounds, 0.0f));
    MediaCell* incoming = incomingCells_[0].get();
    // The dimming serves every load, but the box with the progress bar appears only for images.
    if (!incoming || incoming->mediaKind() != MediaCell::image)
        return;
    const LowerNavLayer& bar = UIController::instance()->hudLayer()->lowerBar;
    const Rect box(12.0f, bar.position.y - bar.bounds.height - 12.0f - 25.0f + 60.0f, 300.0f, 25.0f);
    window_->setColor(0.0f, 0.0f, 0.0f, 0.75f * a);
    window_->drawQuad(Quad::fromRect(box, 0.0f));
    window_->setAlpha(a);
    thumbShadowFrame()->drawShadow(window_, box.x, box.y, box.width, box.height);
    MiniProgressBar::instance()->draw(window_, Rect(box.x + 10.0f, box.y + 10.0f, box.width - 20.0f, 0.0f),
                                      incoming->loadProgress());
    window_->setAlpha(1.0f);
}

// --- Input -------------------------------------------------------------------------------------

bool DetailLayer::mouseDown(LayerEvent& event)
{
    // Ignored during a cross-fade, when the switch to the wall could not be taken. The method is
    // recorded before the switch begins.
    if (event.clickCount == 2 && !isTransitioning()) {
        Stats::instance()->setModeTransitionMethod(1);
        returnToWall();
    }
    // A press on the view takes the keyboard focus away from whichever layer held it, such as a
    // text field.
    if (window)
        window->setFocusLayer(nullptr);
    return true;
}

void DetailLayer::mouseDragged(LayerEvent& event)
{
    // Past 9 pixels sideways the press becomes a drag of the shown item.
    UIController* controller = UIController::instance();
    const UIController::ItemPtr item = controller->selectedItem();
    // The drag distance is in world units, so the density turns it into pixels: at 800 pixels per
    // unit a move of 0.01 is 8 pixels and does nothing, one of 0.02 is 16 and starts the drag.
    if (currentCell_ && item && window && std::fabs(window->pixelsPerUnit() * event.dragDelta.x) > 9.0f)
        controller->dragItem(item, currentCell_->bitmap());
}

void DetailLayer::mouseUp(LayerEvent&) {}

bool DetailLayer::scrollWheel(LayerEvent& event)
{
    return thumbstrip().scrollWheel(event);
}

bool DetailLayer::keyDown(LayerEvent& event)
{
    // Unhandled rather than swallowed, so the key remains free for others while the displays
    // change.
    if (isTransitioning())
        return false;
    DetailControlsLayer& controls = UIController::instance()->hudLayer()->lowerBar.detailControls;
    switch (event.keyCode) {
    case tesvara::keyEnter:
    case tesvara::keyEscape:
        Stats::instance()->setModeTransitionMethod(2);
        returnToWall();
        return true;
    case ' ':
        slideshow()->togglePlaying();
        // The action has been taken by the line above; this only flashes the matching button, as
        // do the calls for the arrows.
        controls.playButton.performClick(false);
        return true;
    case tesvara::keyUp:
    case tesvara::keyLeft:
        Stats::instance()->setContentChangeMethod(1);
        UIController::instance()->selectPrevious(false);
        controls.previousButton.performClick(false);
        return true;
    case tesvara::keyDown:
    case tesvara::keyRight:
        Stats::instance()->setContentChangeMethod(1);
        UIController::instance()->selectNext(false);
        controls.nextButton.performClick(false);
        return true;
    default:
        return false;
    }
}

// --- Switching ---------------------------------------------------------------------------------

void DetailLayer::returnToWall()
{
    // While the selected item is still loading the return only becomes pending: draw() marks the
    // frame and calls here again when the item's fade has ended. With nothing loading the switch
    // starts at once.
    returnPending_ = incomingCells_[0] != nullptr;
    if (returnPending_) {
        requestRedraw();
        return;
    }
    if (contentLayer_)
        contentLayer_->setDisplay(&contentLayer_->wall, true);
}

// Called on both displays of a cross-fade. The one being left fills in image, place, cell and
// content size; the one being entered reads that size and answers where the image shall land. This
// view agrees in both roles.
bool DetailLayer::beginTransition(bool incoming, BitmapRef& image, Quad& quad, MediaCellPtr& cell, Vec2& size)
{
    HudLayer* hud = UIController::instance()->hudLayer();
    if (incoming) {
        hud->wake();
        // The window may have changed while the view was hidden, and the landing place depends on
        // the bounds, so they are brought up to date first.
        fitToWindow();
        quad = windowTransform(Matrix4()).transformQuad(Quad::fromRect(fitRect(size.x, size.y), 0.0f));
        return true;
    }
    hud->status.hide();
    if (currentCell_) {
        const Vec2 shown = currentCell_->size();
        // Media without a usable size counts as 100 by 100, so that neither the quad nor the size
        // handed on has an empty side.
        const Vec2 boundsSize = shown.x < FLT_EPSILON || shown.y < FLT_EPSILON ? Vec2(100.0f, 100.0f) : shown;
        const Vec2 content = currentCell_->contentSize();
        const Vec2 contentSize =
            content.x < FLT_EPSILON || content.y < FLT_EPSILON ? Vec2(100.0f, 100.0f) : content;
        image = currentCell_->bitmap();
        quad = windowTransform(Matrix4()).transformQuad(Quad::fromRect(
            Rect(currentCell_->position.x, currentCell_->position.y, boundsSize.x, boundsSize.y), 0.0f));
        // This reference keeps the media alive through the reset() below, which gives up the
        // view's own. With no current cell the arguments stay as they came.
        cell = currentCell_;
        size = contentSize;
    }
    reset();
    return true;
}

void DetailLayer::endTransition(bool incoming, BitmapRef&, Quad&, MediaCellPtr& cell, Vec2&)
{
    // Leaving needs no work here, since beginTransition() has already emptied the view.
    if (!incoming || !cell)
        return;
    if (viewedState(cell.get()) == MediaCell::failed) {
        // The wall could not load it: said at once, as for a failure while
        // the view is open.
        UIController::instance()->hudLayer()->status.showLoadFailed(asVideo(cell.get()) ? L"video" : L"image");
        return;
    }
    // A cell that is still loading is not taken over; only finished media can be shown as it is.
    if (cell->loadState() != MediaCell::ready)
        return;
    // The media that flew in from the wall is shown without loading again.
    dropCell(currentCell_);
    currentCell_ = cell;
    // No cross-fade follows for this cell, so it must be opaque from its first frame, whatever
    // alpha it had on the wall.
    currentCell_->alpha = 1.0f;
    placeCell(false);
    addChild(currentCell_.get());
    // Set last, when the cell is current and placed; from now on its reports, such as the end of a
    // video, reach this view.
    currentCell_->listener = this;
    Stats::instance()->setContentChangeMethod(8);
    startSlideView(UIController::instance()->selectedItem());
}

} // namespace tesvara
