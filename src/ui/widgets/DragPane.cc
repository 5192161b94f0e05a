#include "ui/widgets/DragPane.h"

#include "render/Layer2D.h"
#include "render/Window.h"
#include "ui/widgets/DragDestination.h"

namespace tesvara {

namespace {

// The dragged image never gets more opaque than this.
const float kImageAlpha = 0.75f;
const float kFadeSeconds = 0.5f;

} // namespace

DragPane::DragPane()
{
    flags |= hidden;
}

DragPane::~DragPane()
{
    endDrag();
}

void DragPane::beginDrag(Layer2D* image, DragInfo* info)
{
    endDrag();
    image_.reset(image);
    info_.reset(info ? info : new DragInfo);
    fade_.animateTo(0.0f, false, 0.0f);
    fade_.animateTo(1.0f, true, kFadeSeconds);
    if (image_)
        addChild(image_.get());
    flags &= ~hidden;
    dragEvent.emit(*info_, Began);
}

void DragPane::endDrag()
{
    if (!info_)
        return;
    image_.reset();
    info_.reset();
    flags |= hidden;
    setDestination(nullptr);
    if (window)
        window->requestRedraw();
}

DragDestination* DragPane::destination()
{
    if (!destination_)
        return nullptr;
    // A destination destroyed, or taken out of the window, during the drag
    // (a list reload destroys the row under the pointer) is forgotten
    // without a call.
    if (destinationLife_.expired() || destinationLayer_->window != window || !window)
        setDestination(nullptr);
    return destination_;
}

void DragPane::setDestination(DragDestination* destination)
{
    destination_ = destination;
    destinationLayer_ = destination ? dynamic_cast<Layer*>(destination) : nullptr;
    destinationLife_ = destination ? destination->lifeToken() : boost::weak_ptr<bool>();
}

DragDestination* DragPane::destinationUnder(Window* window_)
{
    for (Layer* layer = window_->hoverLayer(); layer; layer = layer->parent) {
        if (DragDestination* found = dynamic_cast<DragDestination*>(layer))
            return found;
    }
    return nullptr;
}

void DragPane::applyTransform(Matrix4& matrix)
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return;
    const float scale = 1.0f / window->pixelsPerUnit();
    matrix.translate(window->worldRect().x, window->worldRect().y, -1.0f);
    matrix.scale(scale, scale, scale);
}

void DragPane::update(Window* window_)
{
    if (!info_)
        return;
    if (image_) {
        const Vec2 point = windowToLocal(window_->mousePosition().x, window_->mousePosition().y);
        if (fade_.isAnimating()) {
            image_->alpha = kImageAlpha * fade_.value();
            window_->requestRedraw();
        }
        if (image_->position.x != point.x || image_->position.y != point.y) {
            image_->position = Vec3(point.x, point.y, image_->position.z);
            window_->requestRedraw();
        }
    }
    DragDestination* current = destination();
    DragDestination* under = destinationUnder(window_);
    if (under != current) {
        const DragInfo* running = info_.get();
        if (current)
            current->dragExited(*info_);
        // A target may end or replace the drag from its handler.
        if (info_.get() != running)
            return;
        if (under)
            under->dragEntered(*info_);
        if (info_.get() != running)
            return;
        setDestination(under);
    } else if (current) {
        current->dragUpdated(*info_);
    }
}

void DragPane::mouseUp(LayerEvent&)
{
    if (!info_)
        return;
    const DragInfo* released = info_.get();
    if (DragDestination* target = destination())
        target->performDrop(*info_);
    // A drop that ended this drag or started another leaves the signal and
    // the end to them.
    if (info_.get() != released)
        return;
    dragEvent.emit(*info_, Ended);
    endDrag();
}

} // namespace tesvara
