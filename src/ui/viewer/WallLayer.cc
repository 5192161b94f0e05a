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
#include "ui/viewer/NumericUtils.h"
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

const float kCellGap = 30.0f;
const float kSettleSeconds = 0.25f;
// Cells more than this far beyond the view let go of their thumbnails.
const float kThumbnailKeepDistance = 25000.0f;

} // namespace

bool approach(float& value, float factor, float target)
{
    if (value == target)
        return false;
    if (std::fabs(target - value) < 0.0001f)
        value = target;
    else
        value = value * (1.0f - factor) + target * factor;
    return true;
}

WallLayer::WallLayer(ContentLayer* contentLayer)
    : ContentDisplayLayer(contentLayer), alive_(boost::make_shared<bool>(true))
{
    placeholderBitmap = Bitmap::createGreyGradient(128.0f, 96.0f, 0.12f, 0.05f);
    for (LoaderSlot& slot : loaderSlots)
        slot.loader.changed.connect(this, &WallLayer::onImageLoaded);
    notFoundIcon = getUiPart("icon.notfound");
    videoBadge = getUiPart("video.badge");
    clearCells();
}

WallLayer::~WallLayer()
{
    for (WallCell* cell : cells)
        deleteCell(cell);
    cells.clear();
    focusedCell = nullptr;
}

void WallLayer::deleteCell(WallCell* cell)
{
    for (LoaderSlot& slot : loaderSlots) {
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

void WallLayer::applyTransform(Matrix4& matrix)
{
    matrix.rotate(tilt, 0.0f, 1.0f, 0.0f);
    // Before the first layout there is no scale yet.
    if (pixelsPerUnit > 0.0f)
        matrix.scale(1.0f / pixelsPerUnit, 1.0f / pixelsPerUnit, 1.0f);
    matrix.translate(-scrollX, -scrollY, -zoom);
}

void WallLayer::layout()
{
    const Rect frameRect = window ? window->frame() : Rect();
    if (frameRect.width == laidOutWidth && frameRect.height == laidOutHeight)
        return;
    pixelsPerUnit = window ? window->pixelsPerUnit : 0.0f;
    rows = 3;
    const Rect world = window ? window->worldRect : Rect();
    viewWidth = world.width * pixelsPerUnit;
    wallHeight = roundToInt(0.5f * world.height * pixelsPerUnit);
    layoutCells();
    updateFocusScroll();
    scrollX = targetScrollX;
    scrollY = targetScrollY;
    laidOutWidth = frameRect.width;
    laidOutHeight = frameRect.height;
}

void WallLayer::layoutCells()
{
    if (wallHeight < FLT_EPSILON || rows == 0 || cells.empty())
        return;
    const float cellHeight = roundToInt(wallHeight / rows - kCellGap);
    const float cellWidth = roundToInt(cellHeight * 1.3333f);
    const float halfWidth = std::floor(cellWidth / 2.0f);
    const float halfHeight = std::floor(cellHeight / 2.0f);

    // Floor division, so that the row is never negative.
    int column = firstIndex / rows;
    if (firstIndex % rows != 0 && firstIndex < 0)
        --column;
    int row = firstIndex - column * rows;
    originX = (cellWidth + kCellGap) * column;
    originY = 0.0f;

    float colX = originX;
    float rowY = (cellHeight + kCellGap) * row;
    // Every column in which a cell stands, a partly filled first one too.
    int columns = 0;
    for (WallCell* cell : cells) {
        if (row == 0 || columns == 0)
            ++columns;
        cell->setLayout(colX + halfWidth, rowY + halfHeight, cellWidth, cellHeight, row == rows - 1);
        rowY += cellHeight + kCellGap;
        if (++row == rows) {
            row = 0;
            rowY = 0.0f;
            colX += cellWidth + kCellGap;
        }
    }
    contentWidth = columns * (cellWidth + kCellGap) - kCellGap;
    contentHeight = rows * (cellHeight + kCellGap) - kCellGap;
    if (!window || window->captureLayer != this)
        targetScrollX = scrollLimit(targetScrollX, false);
}

float WallLayer::scrollLimit(float x, bool soft)
{
    if (focusedCell)
        return x;
    const float lower = viewWidth * 0.5f - 450.0f + originX;
    const float span = std::max(1.0f, 900.0f - viewWidth + contentWidth);
    const float upper = lower + span;
    if (x < lower)
        return soft ? lower - std::pow(lower - x, 0.75f) : lower;
    if (x > upper)
        return soft ? upper + std::pow(x - upper, 0.75f) : upper;
    return x;
}

void WallLayer::updateFocusScroll()
{
    if (!focusedCell) {
        targetScrollY = wallHeight / 2.0f;
        return;
    }
    const Rect frame = focusedCell->frameRect();
    const float top = frame.y - wallHeight / 2.0f;
    float shift = 0.0f;
    if (window && pixelsPerUnit > 0.0f) {
        const float g = (targetZoom - 0.05f) * pixelsPerUnit * 0.8f;
        const Rect& world = window->worldRect;
        const float bandTop = world.y * g;
        const float bandBottom = bandTop + g * (world.height - 50.0f / pixelsPerUnit);
        if (top < bandTop)
            shift = top - bandTop;
        else if (top + frame.height > bandBottom)
            shift = top + frame.height - bandBottom;
    }
    targetScrollY = wallHeight / 2.0f + shift;
    targetScrollX = focusedCell->position.x;
}

// --- Input -------------------------------------------------------------------------------

bool WallLayer::mouseDown(LayerEvent&)
{
    pressScrollX = targetScrollX;
    Stats::instance()->countWallAction(2);
    if (window)
        window->setFocusLayer(nullptr);
    return true;
}

void WallLayer::mouseDragged(LayerEvent& event)
{
    targetScrollX = scrollLimit(pressScrollX - pixelsPerUnit * event.dragDelta.x * 5.5f, true);
    if (focusedCell)
        UIController::instance()->clearSelection();
}

void WallLayer::mouseUp(LayerEvent& event)
{
    if (std::fabs(pixelsPerUnit * event.dragDelta.x) > 4.0f) {
        Stats::instance()->countWallAction(1);
    } else if (focusedCell) {
        UIController::instance()->clearSelection();
    } else if (targetZoom != 1.0f) {
        targetZoom = 1.0f;
    } else if (HudLayer* hud = UIController::instance()->hudLayer()) {
        hud->accountMenu.showView(0);
    }
    if (!focusedCell)
        targetScrollX = scrollLimit(targetScrollX, false);
}

bool WallLayer::scrollWheel(LayerEvent& event)
{
    zoomAndScroll(event.wheelDelta.x, event.wheelDelta.y);
    return true;
}

void WallLayer::zoomAndScroll(float stepsX, float stepsY)
{
    const double factor = std::pow(static_cast<double>(1.05f), static_cast<double>(-stepsY));
    targetZoom = static_cast<float>(std::min(5.0, std::max(0.3, targetZoom * factor)));
    if (stepsY > 0.0f)
        Stats::instance()->countWallAction(11);
    else if (stepsY < 0.0f)
        Stats::instance()->countWallAction(12);

    bool scroll = true;
    if (focusedCell) {
        stepAccumulator += stepsX;
        if (std::fabs(stepAccumulator) < 15.0f)
            scroll = false;
        else
            UIController::instance()->clearSelection();
    }
    if (scroll && stepsX != 0.0f) {
        Stats::instance()->countWallAction(14);
        targetScrollX += 20.0f * stepsX;
        if (!focusedCell)
            targetScrollX = scrollLimit(targetScrollX, false);
    }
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
        moveFocus(-rows);
        return true;
    case tesvara::keyRight:
        Stats::instance()->countWallAction(9);
        moveFocus(rows);
        return true;
    default:
        return false;
    }
}

// --- Focus and activation ------------------------------------------------------------------

void WallLayer::moveFocus(int delta)
{
    if (focusedCell) {
        const int count = static_cast<int>(cells.size());
        const int i = static_cast<int>(std::find(cells.begin(), cells.end(), focusedCell) - cells.begin());
        const int j = i + delta;
        if (j >= 0 && j < count)
            UIController::instance()->selectItem(cells[j]->item(), false);
        return;
    }
    if (visibleFirst < visibleEnd) {
        if (WallCell* cell = centreVisibleCell())
            UIController::instance()->selectItem(cell->item(), false);
    }
}

WallCell* WallLayer::centreVisibleCell()
{
    if (cells.empty())
        return nullptr;
    int index = 0;
    if (visibleFirst != firstIndex) {
        if (visibleEnd <= visibleFirst)
            return nullptr;
        const int m = (visibleFirst + visibleEnd - 1) / 2 - firstIndex;
        index = m - (m % rows) + 1;
        index = std::max(0, std::min(index, static_cast<int>(cells.size()) - 1));
    }
    return cells[index];
}

WallCell* WallLayer::cellForItem(const boost::shared_ptr<ContentItem>& item)
{
    if (!item)
        return nullptr;
    for (WallCell* cell : cells) {
        if (cell->item() == item)
            return cell;
    }
    return nullptr;
}

void WallLayer::setSelection(const boost::shared_ptr<ContentItem>& item)
{
    setFocusedCell(cellForItem(item));
}

void WallLayer::setFocusedCell(WallCell* cell)
{
    if (cell == focusedCell)
        return;
    activationPending = false;
    if (focusedCell)
        focusedCell->setDetailLevel(0);
    focusedCell = cell;
    if (cell) {
        const boost::shared_ptr<ContentItem>& item = cell->item();
        Stats::instance()->countSelectedWallView(item->getInt(L"roleType"), item->getInt(L"contentType"),
                                                 item->getInt(L"contentSource"));
        focusSettleTime = currentTimeSeconds() + kSettleSeconds;
        targetZoom = std::min(targetZoom, 0.36f);
        updateFocusScroll();
    } else {
        targetZoom = 1.0f;
        updateFocusScroll();
        targetScrollX = scrollLimit(targetScrollX, false);
        stepAccumulator = 0.0f;
    }
}

void WallLayer::activateFocusedCell(bool startSlideshow)
{
    if (!focusedCell)
        return;
    const bool settled = focusSettleTime == 0.0;
    if (settled && focusedCell->shownLevel == 2 && !focusedCell->incomingMedia) {
        activationPending = false;
        if (contentLayer_)
            contentLayer_->setDisplay(&contentLayer_->detail, true);
        if (startSlideshow)
            UIController::instance()->slideshow()->setPlaying(true);
        return;
    }
    if (settled && focusedCell->shownLevel == 2 && focusedCell->hasFailedMedia())
        return;
    activationPending = true;
    activationSlideshow = startSlideshow;
}

void WallLayer::activateFocusedCellLater()
{
    const boost::weak_ptr<bool> alive = alive_;
    ThreadQueue::getInstance()->post([this, alive] {
        if (alive.lock() && activationPending)
            activateFocusedCell(false);
    });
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
    const bool sameFeed = newFeed == feed_;
    std::map<ContentItem*, WallCell*> kept;
    if (sameFeed) {
        for (WallCell* cell : cells)
            kept[cell->item().get()] = cell;
        cells.clear();
    } else {
        feed_ = newFeed;
        clearCells();
    }
    if (feed_) {
        for (const boost::shared_ptr<ContentItem>& item : feed_->items()) {
            auto found = kept.find(item.get());
            if (found != kept.end()) {
                cells.push_back(found->second);
                kept.erase(found);
            } else {
                cells.push_back(new WallCell(this, item));
            }
        }
    }
    firstIndex = feed_ ? feed_->windowFirst() : 0;
    if (std::find(cells.begin(), cells.end(), focusedCell) == cells.end())
        focusedCell = nullptr;
    for (auto& entry : kept)
        deleteCell(entry.second);
    layoutCells();
    if (!sameFeed)
        setFocusedCell(cellForItem(UIController::instance()->selectedItem()));
}

void WallLayer::clearCells()
{
    layoutIfNeeded();
    for (WallCell* cell : cells)
        deleteCell(cell);
    cells.clear();
    tilt = 0.0f;
    focusedCell = nullptr;
    // 0 brought into the scroll range.
    const float lower = viewWidth * 0.5f - 450.0f + originX;
    const float upper = lower + std::max(1.0f, 900.0f - viewWidth + contentWidth);
    scrollX = targetScrollX = std::min(std::max(0.0f, lower), upper);
    zoom = targetZoom = 1.0f;
    scrollY = targetScrollY = wallHeight / 2.0f;
    focusSettleTime = 0.0;
    visibleFirst = visibleEnd = 0;
    for (LoaderSlot& slot : loaderSlots) {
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
    if (incoming) {
        WallCell* selected = cellForItem(UIController::instance()->selectedItem());
        setFocusedCell(selected);
        if (selected) {
            if (image)
                selected->adoptMedia(2, cell);
            if (window)
                window->requestRedraw();
            tilt = 0.0f;
            scrollX = targetScrollX;
            scrollY = targetScrollY;
            zoom = targetZoom;
            selected->place(size.y != 0.0f ? size.x / size.y : 0.0f);
            selected->finishAnimations();
            quad = selected->windowTransform(Matrix4()).transformQuad(
                Quad::fromRect(selected->bounds, 0.0f));
        }
        for (WallCell* each : cells)
            each->finishAnimations();
        return true;
    }
    if (!focusedCell)
        return false;
    const boost::shared_ptr<MediaCell>& media = focusedCell->mediaCell();
    image = media ? media->bitmap() : BitmapRef();
    quad = focusedCell->windowTransform(Matrix4()).transformQuad(Quad::fromRect(focusedCell->bounds, 0.0f));
    cell = media;
    size = media ? media->contentSize() : Vec2(100.0f, 100.0f);
    return true;
}

void WallLayer::endTransition(bool incoming, BitmapRef&, Quad&, boost::shared_ptr<MediaCell>& cell,
                              Vec2&)
{
    if (!incoming || !cell)
        return;
    cell->alpha = 1.0f;
    cell->listener = cellForItem(UIController::instance()->selectedItem());
}

// --- Frame -----------------------------------------------------------------------------------

void WallLayer::update(Window* window_)
{
    const float dt = static_cast<float>(window_->timeStep);
    const float zoomFactor = std::min(1.0f, 2.0f * dt);
    const float xFactor = std::min(1.0f, 1.5f * dt);
    const float yFactor = std::min(1.0f, 2.5f * dt);

    // Zoom eases in logarithmic space, so equal wheel steps feel equal at
    // every distance.
    float a = std::log(zoom);
    const float b = std::log(targetZoom);
    if (a != b) {
        if (std::fabs(b - a) < 0.0001f)
            a = b;
        else
            a = a * (1.0f - zoomFactor) + b * zoomFactor;
        zoom = std::exp(a);
    }
    approach(scrollX, xFactor, targetScrollX);
    approach(scrollY, yFactor, targetScrollY);
    const float lag = targetScrollX - scrollX;
    const float tiltTarget = std::min(0.7853982f, std::max(-0.7853982f, lag * 0.0008726647f));
    approach(tilt, xFactor, tiltTarget);

    updateVisibility();
    updateVisibleRange();

    if (std::fabs(targetScrollY - scrollY) + std::fabs(zoom - targetZoom) + std::fabs(tilt) +
            std::fabs(lag) >
        0.001f)
        window_->requestRedraw();
}

void WallLayer::updateVisibility()
{
    const float left = windowToLocal(-1.0f, 0.0f).x;
    const float right = windowToLocal(1.0f, 0.0f).x;
    std::vector<WallCell*> raised;
    for (WallCell* cell : cells) {
        const Rect r = cell->frameRect();
        const bool invisible = left > r.x + r.width || r.x > right;
        const bool isHidden = (cell->flags & hidden) != 0;
        // A cell leaving the view finishes its cross-fade first.
        if (invisible != isHidden && !(invisible && cell->fadeStartTime != 0.0)) {
            const boost::shared_ptr<ContentItem>& item = cell->item();
            if (invisible) {
                cell->flags |= hidden;
                StatsStream::instance()->logHide(item->getString(L"id"));
            } else {
                cell->flags &= ~hidden;
                const int roleType = item->getInt(L"roleType");
                Stats::instance()->countWallView(roleType, item->getInt(L"contentType"),
                                                 item->getInt(L"contentSource"));
                StatsStream::instance()->logShow(item->getString(L"id"), cell->row, cell->column,
                                                 item->getString(L"mimeType"),
                                                 item->getString(L"weblink"), roleType == 2);
            }
        }
        if (!invisible && cell->position.z > 0.001f)
            raised.push_back(cell);
    }
    std::stable_sort(raised.begin(), raised.end(),
                     [](WallCell* a, WallCell* b) { return a->position.z < b->position.z; });
    for (WallCell* cell : raised)
        cell->bringToFront();
}

void WallLayer::updateVisibleRange()
{
    if (!UIController::instance()->currentFeed())
        return;
    const float half = targetZoom * viewWidth * 0.5f;
    const float viewLeft = targetScrollX - half;
    const float viewRight = targetScrollX + half;
    const int count = static_cast<int>(cells.size());

    int r0 = 0;
    while (r0 < count) {
        const Rect r = cells[r0]->frameRect();
        if (r.x + r.width > viewLeft)
            break;
        ++r0;
    }
    int d = r0 - 1;
    while (d + 1 < count && !(cells[d + 1]->frameRect().x > viewRight))
        ++d;
    if (r0 == count || d < r0) {
        visibleFirst = visibleEnd = 0;
        r0 = 0;
        d = -1;
    } else {
        visibleFirst = firstIndex + r0;
        visibleEnd = firstIndex + d + 1;
    }

    const int margin = rows * 14;
    if (feed_ && (feed_->wantedFirst() != visibleFirst - margin || feed_->wantedEnd() != visibleEnd + margin))
        feed_->ensureRange(IndexRange(visibleFirst - margin, visibleEnd + margin));

    const int lo = std::max(0, r0 - margin);
    const int hi = std::min(count - 1, d + margin);
    if (hi >= lo) {
        const int c = (d + r0) / 2;
        const int radius = std::max(hi - c, c - lo);
        if (requestThumbnail(cells[c])) {
            for (int v = 1; v <= radius; ++v) {
                if (c + v <= hi && !requestThumbnail(cells[c + v]))
                    break;
                if (c - v >= lo && !requestThumbnail(cells[c - v]))
                    break;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (i >= lo && i <= hi)
            continue;
        WallCell* cell = cells[i];
        if (!cell->thumbnail())
            continue;
        const Rect r = cell->frameRect();
        if (r.x + r.width + kThumbnailKeepDistance < viewLeft || r.x - kThumbnailKeepDistance > viewRight)
            cell->setThumbnail(BitmapRef());
    }

    if (focusSettleTime != 0.0 && currentTimeSeconds() > focusSettleTime) {
        focusSettleTime = 0.0;
        if (focusedCell) {
            focusedCell->setDetailLevel(2);
            if (activationPending)
                activateFocusedCell(false);
        }
    }
}

// --- Drawing -------------------------------------------------------------------------------

void WallLayer::attachedToWindow(Window*)
{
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
    needsEffectSetup_ = false;
    const Rect frame = window_->frame();
    const int w = static_cast<int>(frame.width);
    const int h = static_cast<int>(frame.height);
    if (window_->effectsLevel == Window::effectsAll) {
        backgroundEffect_.reset(Effect::create(window_, "WallBg"));
        blurBuffer_.reset(window_->createRenderBuffer(w, h, false));
        if (blurBuffer_)
            blurEffect_.reset(Effect::create(window_, "WallMotionBlur"));
        selectionBuffer_.reset(window_->createRenderBuffer(w, h, false));
        if (selectionBuffer_)
            selectionEffect_.reset(Effect::create(window_, "WallSelection"));
    } else if (window_->effectsLevel == 2) {
        backgroundEffect_.reset(Effect::create(window_, "VerticalGradient"));
    }
}

void WallLayer::drawBackground(Window* window_)
{
    Effect* effect = backgroundEffect_.get();
    if (!effect)
        return;
    if (window_->effectsLevel == Window::effectsAll) {
        effect->setFloat("gAlpha", window_->alpha);
        effect->setFloat("gRotateAngle", tilt);
        effect->setMatrix("gViewInverse", window_->topMatrix().transposed().inverse());
        effect->setMatrix("gWorldViewProjection",
                          windowTransform(Matrix4()).multiply(window_->projection).transposed());
        effect->beginPass(0);
        window_->setBlendMode(Window::blendReplace);
        // Wide enough for every view of the wall.
        window_->drawRect2D(scrollX - 20000.0f, scrollY - 3500.0f, scrollX + 20000.0f, scrollY + 3500.0f);
        window_->setBlendMode(Window::blendPremultipliedOver);
        effect->endPass();
    } else if (window_->effectsLevel == 2) {
        effect->setFloat("gAlpha", window_->alpha);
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

    const float dt = static_cast<float>(window_->timeStep);
    approach(blurAmount_, std::min(1.0f, 0.25f * dt), window_->buttons[0] ? 1.0f : 0.0f);
    const float speed = pixelsPerUnit > 0.0f ? std::min(8.0f, std::fabs(targetScrollX - scrollX) / pixelsPerUnit)
                                             : 0.0f;
    wallSpeed_ = speed * blurAmount_;
    if (blurEffect_ && wallSpeed_ > 0.05f) {
        // The cells draw into the buffer; drawAfterChildren blurs it over
        // the window.
        blurBuffer_->bind();
        window_->clear(0.0f, 0.0f, 0.0f, 0.0f);
        blurPassPending_ = true;
    }
}

void WallLayer::drawAfterChildren(Window* window_)
{
    if (!blurPassPending_)
        return;
    blurBuffer_->finish();
    blurPassPending_ = false;
    const Rect frame = window_->frame();
    blurEffect_->setFloat2("gViewportSize", frame.width, frame.height);
    blurEffect_->setFloat("gWallSpeed", wallSpeed_);
    blurEffect_->beginPass(0);
    window_->drawRenderBuffer(Quad::fromRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f), 0.0f), blurBuffer_.get());
    blurEffect_->endPass();
}

bool WallLayer::requestThumbnail(WallCell* cell)
{
    if (cell->thumbnail())
        return true;
    LoaderSlot* freeSlot = nullptr;
    for (LoaderSlot& slot : loaderSlots) {
        if (slot.cell == cell)
            return true;
        if (!slot.cell && !freeSlot)
            freeSlot = &slot;
    }
    if (!freeSlot)
        return false;
    freeSlot->cell = cell;
    freeSlot->loader.loadUrls(cell->item()->getStringList(L"thumbnailUrls"));
    return true;
}

void WallLayer::onImageLoaded(ImageLoader* loader)
{
    if (loader->state != ImageLoader::Loaded && loader->state != ImageLoader::Failed)
        return;
    for (LoaderSlot& slot : loaderSlots) {
        if (&slot.loader != loader)
            continue;
        WallCell* cell = slot.cell;
        slot.cell = nullptr;
        if (cell && loader->state == ImageLoader::Loaded)
            cell->setThumbnail(loader->bitmap);
        loader->reset();
        return;
    }
}

} // namespace tesvara
