/*
 * Shows one item of the wall and cross-fades between its pictures as others load. Media moves
 * through three slots: it waits as incoming, becomes current once it reports ready, and is
 * outgoing while the next one fades in over it. Detail level changes, new thumbnails and loaded
 * properties all lead to setIncomingMedia, and the ready report then swaps the slots and places
 * the cell anew. Each update advances the fades, the placement and the focus growth through
 * animate, while the draw methods paint the frame, marks and reflection around the media.
 */
#include "ui/viewer/WallCell.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "render/Effect.h"
#include "render/FtFont.h"
#include "render/RenderBuffer.h"
#include "render/Window.h"
#include "stats/StatsStream.h"
#include "ui/viewer/ImageLoaderMediaCell.h"
#include "ui/viewer/ImageMediaCell.h"
#include "ui/viewer/MiniProgressBar.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/viewer/VideoMediaCell.h"
#include "ui/viewer/WallLayer.h"
#include "ui/widgets/SliceFrame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tesvara {

namespace {

const float kPi = 3.14159265358979f;
const float kFadeSeconds = 0.5f;

const std::wstring kHiResKey = L"hiResContentUrls";

// Allocated once and not deleted, so the list stays valid even while other static objects are
// destroyed at exit. The same holds for detailKeys.
const std::vector<std::wstring>& thumbnailKeys()
{
    static const std::vector<std::wstring>* keys =
        new std::vector<std::wstring>{L"id", L"weblink", L"thumbnailUrls"};
    return *keys;
}

const std::vector<std::wstring>& detailKeys()
{
    static const std::vector<std::wstring>* keys =
        new std::vector<std::wstring>{L"id", L"weblink", L"thumbnailUrls", kHiResKey};
    return *keys;
}

// Null for an empty slot, for media that is no video and for a video whose player could not be
// made, so callers need only test the result.
MoviePlayer* playerOf(const boost::shared_ptr<MediaCell>& media)
{
    VideoMediaCell* video = dynamic_cast<VideoMediaCell*>(media.get());
    return video ? video->player : nullptr;
}

} // namespace

WallCell::WallCell(WallLayer* owner, const boost::shared_ptr<ContentItem>& item)
    : wall_(owner), request_(item, thumbnailKeys())
{
    anchor = Vec2(0.5f, 0.5f);
    pixelSnap = false;
    wall_->addChild(this);
    // The cell starts hidden and fully transparent; animate raises alpha to 1 over the following
    // frames.
    flags |= hidden;
    alpha = 0.0f;
    if (boost::shared_ptr<ContentFeed> itemFeed = item->feed())
        itemFeed->itemPropertyLoaded.connect(this, &WallCell::onItemPropertyLoaded);
    // The placeholder fills the current slot from the start, because place, draw and animate use
    // currentMedia_ without a null check.
    currentMedia_.reset(new ImageMediaCell(wall_->placeholderBitmap()));
    addChild(currentMedia_.get());
}

// Media is held by shared pointers that are also handed to the wall for its metadata, so an object
// may outlive this cell. All three slots are therefore released explicitly.
WallCell::~WallCell()
{
    dropMedia(incomingMedia_);
    dropMedia(currentMedia_);
    dropMedia(outgoingMedia_);
}

bool WallCell::isFocused() const
{
    return wall_->focusedCell() == this;
}

void WallCell::requestRedraw()
{
    if (window)
        window->requestRedraw();
}

void WallCell::dropMedia(boost::shared_ptr<MediaCell>& media)
{
    MediaCell::release(media, this, this);
}

// --- Placement ---------------------------------------------------------------------

void WallCell::setLayout(float centreX, float centreY, float width, float height, bool lastRow)
{
    layoutRect_ = Rect(centreX, centreY, width, height);
    inLastRow_ = lastRow;
    place(0.0f);
}

Rect WallCell::frameRect()
{
    // Uses the placement's target, not its present value, so the answer is already final while the
    // cell still moves. The factor 1.4 matches the full focus growth in animate. The placement
    // holds a centre, and the result holds a corner: centre 100 with width 40 starts at 80.
    Rect r = placement_.target();
    if (isFocused()) {
        r.width *= 1.4f;
        r.height *= 1.4f;
    }
    return Rect(r.x - r.width / 2.0f, r.y - r.height / 2.0f, r.width, r.height);
}

void WallCell::place(float aspect)
{
    // An aspect of 0 means the current media's own size; otherwise only the ratio counts. An
    // aspect of 1.5 in a 300 x 150 slot gives a scale of min(200, 150) = 150 and a shown size of
    // 225 x 150.
    Vec2 size = aspect == 0.0f ? currentMedia_->contentSize() : Vec2(aspect, 1.0f);
    // Media of zero size, such as a video not yet open, makes both quotients infinite. The cap at
    // FLT_MAX keeps the scale finite, so 0 times the scale gives a size of 0 instead of NaN.
    const float scale =
        std::min(std::min(layoutRect_.width / size.x, layoutRect_.height / size.y), FLT_MAX);
    const Vec2 shown = roundPoint(Vec2(size.x * scale, size.y * scale));

    const BitmapRef& placeholder = wall_->placeholderBitmap();
    // The size change is animated only during a change from one real picture to another. From or
    // to the placeholder, or from an empty cell, the new bounds apply at once.
    const bool animated = outgoingMedia_ && bounds.width >= FLT_EPSILON &&
                          bounds.height >= FLT_EPSILON && currentMedia_->bitmap() != placeholder &&
                          outgoingMedia_->bitmap() != placeholder;
    if (!animated) {
        position.x = layoutRect_.x;
        position.y = layoutRect_.y;
        setBounds(0.0f, 0.0f, shown.x, shown.y);
    }
    placement_.animateTo(Rect(layoutRect_.x, layoutRect_.y, shown.x, shown.y), animated, kFadeSeconds);
    if (placement_.isAnimating())
        requestRedraw();
}

void WallCell::finishAnimations()
{
    // At rest on the target, which the cell then shows.
    const Rect target = placement_.target();
    placement_ = AnimatedRect(target);
    position.x = target.x;
    position.y = target.y;
    setBounds(0.0f, 0.0f, target.width, target.height);
    // Focus is set to its end value before animate runs below, so the transform and depth computed
    // there are the final ones. Without a window they wait for the next update.
    focusAmount_ = isFocused() ? 1.0f : 0.0f;
    if (outgoingMedia_) {
        dropMedia(outgoingMedia_);
        currentMedia_->alpha = 1.0f;
    }
    fadeStartTime_ = 0.0;
    if (window)
        animate(window);
}

// --- Media ---------------------------------------------------------------------------

bool WallCell::hasUsableMedia()
{
    // Media still loading counts as usable. The incoming slot is emptied when its media becomes
    // current, so both this and hasFailedMedia return false after a successful load.
    return incomingMedia_ && incomingMedia_->loadState() != MediaCell::failed;
}

bool WallCell::hasFailedMedia()
{
    return incomingMedia_ && incomingMedia_->loadState() == MediaCell::failed;
}

void WallCell::setIncomingMedia(const boost::shared_ptr<MediaCell>& media, bool atOnce)
{
    if (!media)
        return;
    // Whatever was still waiting is given up, since only the latest request matters. A null media
    // returned above, before this, and so leaves all slots as they are.
    dropMedia(incomingMedia_);
    // The direct path swaps without a fade and neither adds the media as a child nor lays it out;
    // adoptMedia does that afterwards. Media that isn't ready takes the normal path even when
    // atOnce is set.
    if (atOnce && media->loadState() == MediaCell::ready) {
        if (currentMedia_ != media)
            dropMedia(currentMedia_);
        currentMedia_ = media;
        dropMedia(outgoingMedia_);
        requestRedraw();
        return;
    }
    incomingMedia_ = media;
    media->listener = this;
    // Media may already be ready or failed when it is handed in, with no later report to wait for,
    // so its state is examined right away.
    mediaCellStateChanged(media.get());
}

void WallCell::mediaCellStateChanged(MediaCell* media)
{
    // Only the incoming media drives the slots. Later reports from media that has already become
    // current are ignored here.
    if (!incomingMedia_ || media != incomingMedia_.get())
        return;
    switch (media->loadState()) {
    case MediaCell::ready: {
        // A fade may still be running. Its old picture is dropped and the half-faded current one
        // made opaque, so that it is a solid backdrop for the new picture.
        dropMedia(outgoingMedia_);
        currentMedia_->alpha = 1.0f;
        outgoingMedia_ = currentMedia_;
        currentMedia_ = incomingMedia_;
        currentMedia_->position = Vec3();
        addChild(currentMedia_.get());
        incomingMedia_.reset();
        setNeedsLayout();
        fadeStartTime_ = outgoingMedia_ ? currentTimeSeconds() : 0.0;
        MoviePlayer* player = playerOf(outgoingMedia_);
        // Remembered because animate scales it down on every frame of the fade; reading the
        // player's volume there would compound the reductions.
        outgoingVolume_ = player ? player->volume() : 0.0;
        // Must follow the swap, since place takes the size from the current slot and decides on
        // animation by looking at the outgoing one.
        place(0.0f);
        if (wall_->activationPending())
            wall_->activateFocusedCellLater();
        break;
    }
    // The failed media stays in the incoming slot, where hasFailedMedia finds it, and the current
    // picture remains on show.
    case MediaCell::failed:
        wall_->setActivationPending(false);
        failIconAlpha_.animateTo(1.0f, true, kFadeSeconds);
        requestRedraw();
        break;
    default:
        break;
    }
}

void WallCell::setDetailLevel(int level)
{
    // There are just two levels, 0 for the thumbnail and 2 for full size; a 1 is treated as 0.
    if (level != 2)
        level = 0;
    if (requestedLevel_ == level)
        return;
    request_.setKeys(level == 2 ? detailKeys() : thumbnailKeys());
    // Recorded before anything is loaded, because onItemPropertyLoaded ignores the key unless
    // level 2 is requested. Going back to 0 before the property arrives thus cancels the change,
    // and the thumbnail simply stays.
    requestedLevel_ = level;
    if (shownLevel_ == level)
        return;
    if (level == 0) {
        setIncomingMedia(createMediaCell(0), false);
        shownLevel_ = 0;
        failIconAlpha_.animateTo(0.0f, true, kFadeSeconds);
        return;
    }
    // A property that is present already is handled as if it had just arrived. Otherwise the
    // feed's signal makes the same call later.
    if (item()->propertyState(kHiResKey) == ContentItem::Present)
        onItemPropertyLoaded(item()->feed(), item(), kHiResKey);
}

void WallCell::onItemPropertyLoaded(const boost::shared_ptr<ContentFeed>&,
                                    const boost::shared_ptr<ContentItem>& loadedItem,
                                    const std::wstring& key)
{
    if (requestedLevel_ != 2 || loadedItem != item() || key != kHiResKey)
        return;
    setIncomingMedia(createMediaCell(2), false);
    shownLevel_ = 2;
}

boost::shared_ptr<MediaCell> WallCell::createMediaCell(int level)
{
    boost::shared_ptr<MediaCell> media;
    if (level == 0) {
        media.reset(new ImageMediaCell(thumbnailBitmap_ ? thumbnailBitmap_ : wall_->placeholderBitmap()));
        return media;
    }
    // Returns null when there are no full-size URLs or the content type is neither 1 nor 2, and
    // setIncomingMedia then changes nothing.
    const std::vector<std::wstring>& urls = item()->getStringList(kHiResKey);
    if (urls.empty())
        return media;
    switch (item()->getInt(L"contentType")) {
    case 1:
        media.reset(new ImageLoaderMediaCell(urls));
        break;
    case 2: {
        VideoMediaCell* video = new VideoMediaCell(urls);
        media.reset(video);
        video->play();
        break;
    }
    default:
        return media;
    }
    if (requestedLevel_ == 2 || shownLevel_ == 2)
        wall_->buildMetadataCells(item(), media);
    return media;
}

void WallCell::adoptMedia(int level, const boost::shared_ptr<MediaCell>& media)
{
    setIncomingMedia(media, true);
    // Both levels are set together, so a later setDetailLevel with this level finds nothing to do
    // and the adopted media isn't loaded again.
    requestedLevel_ = shownLevel_ = level;
    currentMedia_->position = Vec3();
    addChild(currentMedia_.get());
    setNeedsLayout();
}

void WallCell::setThumbnailFailed()
{
    thumbnailFailed_ = true;
    requestRedraw();
}

void WallCell::setThumbnail(const BitmapRef& bitmap)
{
    thumbnailBitmap_ = bitmap;
    if (bitmap)
        thumbnailFailed_ = false;
    // At level 2 the thumbnail is only stored; createMediaCell picks it up when the cell returns
    // to level 0.
    if (requestedLevel_ == 0) {
        shownLevel_ = 0;
        setIncomingMedia(
            boost::shared_ptr<MediaCell>(new ImageMediaCell(bitmap ? bitmap : wall_->placeholderBitmap())),
            false);
        // A thumbnail is let go only out of sight, where nothing draws the
        // fade: the picture goes at once rather than when a frame of this
        // cell ends the fade.
        if (!bitmap && outgoingMedia_) {
            dropMedia(outgoingMedia_);
            fadeStartTime_ = 0.0;
        }
    }
    if (!bitmap)
        captionBitmap_.reset();
}

// --- Frame ---------------------------------------------------------------------------

void WallCell::animate(Window* window_)
{
    const float dt = static_cast<float>(window_->timeStep());
    if (alpha != 1.0f) {
        // A full fade-in takes half a second: a step of 0.02 s adds 0.04. The test below also
        // catches an overshoot past 1.
        alpha += 2.0f * dt;
        if (1.0f - alpha < 0.01f)
            alpha = 1.0f;
        requestRedraw();
    }
    if (placement_.isAnimating()) {
        const Rect r = placement_.value();
        position.x = r.x;
        position.y = r.y;
        setBounds(0.0f, 0.0f, r.width, r.height);
        requestRedraw();
    }
    // The cap matters for frames longer than 0.25 s: a step of 0.3 s would otherwise give a factor
    // of 1.2.
    if (approach(focusAmount_, std::min(1.0f, 4.0f * dt), isFocused() ? 1.0f : 0.0f))
        requestRedraw();
    // The not-found icon's fade is drawn frame by frame; the read ends it
    // once it is over.
    if (failIconAlpha_.isAnimating()) {
        failIconAlpha_.progress();
        requestRedraw();
    }
    // Squaring makes the growth start gently. Halfway, at 0.5, p is 0.25, so the scale is 1.1 and
    // the depth 0.0125; at 1 they are 1.4 and 0.05.
    const float p = focusAmount_ * focusAmount_;
    if (focusAmount_ > FLT_EPSILON) {
        Matrix4 grow;
        grow.scale(1.0f + 0.4f * p, 1.0f + 0.4f * p, 1.0f);
        setTransform(grow);
    } else {
        setTransform(Matrix4::identity);
    }
    position.z = 0.05f * p;

    if (outgoingMedia_) {
        // Doubling the elapsed seconds makes the fade last 0.5 s. After 0.125 s t is 0.25 and r
        // about 0.15, after 0.25 s r is 0.5, and an outgoing video that played at volume 0.8 is
        // then down to 0.4.
        const float t = static_cast<float>((currentTimeSeconds() - fadeStartTime_) * 2.0);
        float r;
        if (t >= 1.0f) {
            fadeStartTime_ = 0.0;
            dropMedia(outgoingMedia_);
            r = 1.0f;
        } else {
            r = 0.5f - 0.5f * std::cos(kPi * t);
            if (MoviePlayer* player = playerOf(outgoingMedia_))
                player->setVolume((1.0f - r) * outgoingVolume_);
        }
        currentMedia_->alpha = r;
        requestRedraw();
    }
}

void WallCell::update(Window* window_)
{
    animate(window_);

    const bool wasHovered = hovered_;
    hovered_ = containsHoverLayer(window_);
    const bool changed = hovered_ != wasHovered;
    if (hovered_ || changed) {
        const bool made = prepareCaption();
        if (made || changed)
            requestRedraw();
    }
    const bool mouseMoved = window_->mouseMotion().x != 0.0f || window_->mouseMotion().y != 0.0f;
    // Hover changes are logged only if the mouse itself moved with its first button up, so a cell
    // that slides under a resting pointer isn't counted.
    if (changed && mouseMoved && !window_->buttons()[0]) {
        const std::wstring& id = item()->getString(L"id");
        if (hovered_)
            StatsStream::instance()->logMouseIn(id);
        else
            StatsStream::instance()->logMouseOut(id);
    }
}

bool WallCell::prepareCaption()
{
    // Built once and kept until setThumbnail receives a null bitmap, so hovering costs nothing
    // after the first time.
    if (captionBitmap_)
        return false;
    const std::wstring& title = item()->getString(L"title");
    if (title.empty())
        return false;
    FtFont* font = FtFont::get(0, 11, 0, FT_ENCODING_UNICODE);
    const wchar_t* begin = title.c_str();
    const wchar_t* end = begin + title.size();
    const wchar_t* fit = font->fitText(begin, end, layoutRect_.width, false);
    std::wstring text = title;
    if (fit != end) {
        // Room for the dots; a slot too narrow for three characters keeps
        // only the dots.
        const size_t kept = static_cast<size_t>(fit - begin);
        text = title.substr(0, kept > 3 ? kept - 3 : 0) + L"...";
    }
    // The extent is measured with the font at 11 but the text is rendered at 22, and draw fits the
    // larger bitmap into the smaller rectangle, which keeps the caption sharp when enlarged.
    captionSize_ = font->textExtent(text, Rect(0.0f, 0.0f, 1000.0f, 1000.0f), FtFont::Ellipsis);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    captionBitmap_ = FtFont::get(0, 22, 0, FT_ENCODING_UNICODE)->renderText(text, white, 0);
    captionRect_ = Rect(bounds.x + (bounds.width - captionSize_.x) / 2.0f,
                       bounds.y + bounds.height + 3.0f, captionSize_.x, captionSize_.y);
    return true;
}

void WallCell::layout()
{
    // All slots get the same bounds, so the two pictures of a fade cover each other exactly.
    for (boost::shared_ptr<MediaCell>* media : {&incomingMedia_, &currentMedia_, &outgoingMedia_}) {
        if (*media)
            (*media)->setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    }
}

// --- Input ---------------------------------------------------------------------------

bool WallCell::mouseDown(LayerEvent&)
{
    wall_->onCellPressed(this);
    return true;
}

void WallCell::mouseDragged(LayerEvent& event)
{
    // Past 9 pixels sideways the press becomes a drag of the item.
    if (window && std::fabs(window->pixelsPerUnit() * event.dragDelta.x) > 9.0f)
        wall_->onCellDragged(this);
}

void WallCell::mouseUp(LayerEvent& event)
{
    if (event.clickCount == 2)
        wall_->onCellDoubleClicked(this);
}

// --- Drawing -------------------------------------------------------------------------

void WallCell::draw(Window* window_)
{
    const bool focused = isFocused();
    if (!focused) {
        // Shadows are skipped for large cells and for those far from the scroll position; at a
        // zoom of 0.5 the limit is 1500 units.
        if (wall_->targetZoom() < 2.0f &&
            std::fabs(position.x - wall_->scrollX()) < 3000.0f * wall_->targetZoom())
            thumbShadowFrame()->drawShadow(window_, bounds.x, bounds.y, bounds.width, bounds.height);
    } else {
        drawSelectionGlow(window_);
        // Blue while the detail view waits for the media.
        if (wall_->activationPending())
            window_->setColor(0.15f, 0.5f, 1.0f, 0.75f);
        else
            window_->setAlpha(wall_->selectionEffect() ? 0.8f : 1.0f);
        selectionFrame()->drawSelection(window_, bounds.x, bounds.y, bounds.width, bounds.height);
    }
    window_->setAlpha(1.0f);

    if (dynamic_cast<ImageLoaderMediaCell*>(incomingMedia_.get()) &&
        incomingMedia_->loadState() != MediaCell::failed) {
        // The bar scales with the zoom: 0.75 gives s = 0.5. Its width is divided by s beforehand,
        // so a cell 200 wide passes 400 and the bar still spans 200.
        const float s = (wall_->targetZoom() - 0.05f) * 0.71428573f;
        Matrix4 matrix = window_->topMatrix();
        matrix.translate(bounds.x, bounds.y + bounds.height + 3.0f, 0.0f);
        matrix.scale(s, s, 1.0f);
        window_->pushMatrix(matrix);
        MiniProgressBar::instance()->draw(window_, Rect(0.0f, 0.0f, bounds.width / s, 0.0f),
                                          incomingMedia_->loadProgress());
        window_->popMatrix();
        requestRedraw();
    }
}

void WallCell::drawSelectionGlow(Window* window_)
{
    Effect* effect = wall_->selectionEffect();
    RenderBuffer* buffer = wall_->selectionBuffer();
    if (!effect || !buffer)
        return;
    // The picture alone, then blurred towards the cell's centre over the
    // whole window.
    buffer->bind();
    window_->clear(0.0f, 0.0f, 0.0f, 0.0f);
    window_->setAlpha(1.0f);
    window_->drawBitmap(Quad::fromRect(bounds, 0.0f), currentMedia_->bitmap());
    buffer->finish();
    // The picture's buffer must be finished before it is read below. With a further blur pass
    // pending, this pass goes into the blur buffer.
    if (wall_->blurPassPending())
        wall_->blurBuffer()->bind();
    const Vec3 centre(bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f, 0.0f);
    const Vec2 world = windowTransform(Matrix4()).projectPoint(centre);
    effect->setFloat2("gCenterPoint", 0.5f, world.y + 0.5f);
    // The glow strengthens together with the focus growth.
    effect->setFloat("gAlpha", focusAmount_);
    effect->beginPass(0);
    window_->drawRenderBuffer(Quad::fromRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f), 0.0f), buffer);
    effect->endPass();
}

void WallCell::drawAfterChildren(Window* window_)
{
    const bool focused = isFocused();
    // A failed thumbnail shows the not-found icon for good. A failed
    // full-size picture fades it in, and out again once the cell is back on
    // its thumbnail. An item without thumbnails has nothing that failed: its
    // placeholder stays bare.
    const bool thumbnailMark =
        thumbnailFailed_ && !thumbnailBitmap_ && !item()->getStringList(L"thumbnailUrls").empty();
    // The icon fades in while the incoming media is failed and fades out when its target is 0. If
    // other media has replaced the failed one while the target is still 1, the icon is hidden at
    // once.
    const bool fullSizeIcon = hasFailedMedia() || failIconAlpha_.target() == 0.0f;
    const float failedAlpha =
        std::max(fullSizeIcon ? failIconAlpha_.value() : 0.0f, thumbnailMark ? 1.0f : 0.0f);
    if (failedAlpha > 0.0f) {
        window_->setAlpha(failedAlpha);
        window_->drawSliceQuad(Quad::fromRect(failedMarkRect(), 0.0f), wall_->notFoundIcon());
    }
    if (inLastRow_) {
        window_->setAlpha(1.0f);
        drawReflection(window_);
    }
    if (!focused && captionBitmap_ && hovered_) {
        window_->setColor(0.9f, 0.9f, 0.9f, 0.9f);
        window_->drawBitmap(Quad::fromRect(captionRect_, 0.0f), captionBitmap_);
    }
    if (!focused && containsIgnoreCase(item()->getString(L"mimeType"), L"video")) {
        const BitmapSlice& badge = wall_->videoBadge();
        const float bw = roundToInt(badge.width * 0.75f);
        const float bh = roundToInt(badge.height * 0.75f);
        window_->setAlpha(0.85f);
        window_->drawSliceQuad(
            Quad::fromRect(Rect(0.0f, bounds.y + bounds.height - bh, bw, bh), 0.0f), badge);
        window_->setAlpha(1.0f);
    }
}

Rect WallCell::failedMarkRect()
{
    const BitmapSlice& icon = wall_->notFoundIcon();
    // Half the icon's size, centred on the cell's corner at y + height: an icon 64 wide is drawn
    // 32 wide, starting 16 left of the edge.
    return Rect(bounds.x - icon.width / 4.0f, bounds.y + bounds.height - icon.height / 4.0f, icon.width / 2.0f,
                icon.height / 2.0f);
}

void WallCell::drawReflection(Window* window_)
{
    const BitmapRef bitmap = currentMedia_->bitmap();
    // No reflection is drawn unless the window already holds a texture for this picture.
    if (!bitmap || !window_->textures().count(bitmap.get()))
        return;
    // The cell's position is its centre, so twice its distance to the wall's lower edge mirrors
    // the cell's own lower edge in local coordinates. For a cell 100 high whose centre is 100
    // above that edge, the mirror line is at 200, and the gap of 12 moves it to 212. At zoom 1 the
    // reflection is 62% of the cell's height.
    const Rect rect(bounds.x, 2.0f * (wall_->contentHeight() + wall_->originY() - position.y) + 12.0f,
                    bounds.width, bounds.height * (0.5f + 0.12f * wall_->zoom()));
    TexQuad texQuad;
    texQuad.set(0.0f, 0.0f, bitmap->width(), bitmap->height());
    texQuad.flipVertical();
    // Corners 0 and 1 lie on the far edge (y + height), 2 and 3 on the
    // mirror line.
    const float colors[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    window_->drawBitmapColored(Quad::fromRect(rect, 0.0f), bitmap, texQuad, colors);
}

} // namespace tesvara
