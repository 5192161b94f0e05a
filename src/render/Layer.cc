/*
 * Holds the mechanics scene layers share: tree links, layout flags, hit testing and focus search,
 * with inert defaults for the hooks that concrete layers override. The child lists, parent links
 * and window pointers are changed together by addChild, removeFromParent and setWindow. A layout
 * request marks the layer and leaves a trail of childNeedsLayout marks towards the root;
 * layoutIfNeeded later follows that trail down. Hit tests and coordinate conversion both build
 * their matrix by applying transforms from the root downwards.
 */
#include "render/Layer.h"

#include "render/Window.h"

#include <algorithm>

namespace tesvara {

namespace {

// Layers whose own alpha is below one step of an 8-bit channel take no hits.
const float minimumHitAlpha = 0.003921569f;

} // namespace

Layer::Layer() {}

Layer::~Layer()
{
    // Runs while the children are still linked, so the window is taken from the whole subtree.
    // Virtual calls made from here resolve to Layer's own versions, so a derived class's
    // detachedFromWindow does not run for this layer, though it does for its children.
    removeFromParent();
    for (Layer* child : children)
        child->parent = nullptr;
    children.clear();
}

Vec2 Layer::size()
{
    return Vec2(0.0f, 0.0f);
}

Layer* Layer::hitTest(const Vec2& point, const Matrix4& base)
{
    if ((flags & hidden) || alpha < minimumHitAlpha)
        return nullptr;
    Matrix4 matrix = base;
    applyTransform(matrix);
    // The matrix leads from local to window coordinates, so its inverse carries the window point
    // back onto the layer's plane.
    const Vec2 local = matrix.inverse().unprojectToPlane(point.x, point.y);
    const bool inside = containsPoint(local.x, local.y);
    if (clipsHitTest() && !inside)
        return nullptr;
    // Last child first, the reverse of the drawing order, so the layer drawn on top wins. With
    // three children the index runs 2, 1, 0; with none the body is skipped.
    for (size_t i = children.size(); i-- > 0;) {
        if (Layer* hit = children[i]->hitTest(point, matrix))
            return hit;
    }
    // Reached when no child was hit. A child that sticks out of its parent can still be hit,
    // unless the parent clips.
    if (inside && !ignoresHits())
        return this;
    return nullptr;
}

bool Layer::clipsHitTest()
{
    return false;
}

bool Layer::ignoresHits()
{
    return false;
}

bool Layer::containsPoint(float, float)
{
    return false;
}

bool Layer::acceptsFocus()
{
    return false;
}

void Layer::applyTransform(Matrix4&) {}

void Layer::update(Window*) {}

void Layer::layout() {}

void Layer::draw(Window*) {}

void Layer::drawAfterChildren(Window*) {}

void Layer::layoutInvalidated() {}

bool Layer::mouseDown(LayerEvent&)
{
    return false;
}

void Layer::mouseDragged(LayerEvent&) {}

void Layer::mouseUp(LayerEvent&) {}

bool Layer::scrollWheel(LayerEvent&)
{
    return false;
}

bool Layer::keyDown(LayerEvent&)
{
    return false;
}

bool Layer::keyUp(LayerEvent&)
{
    return false;
}

void Layer::charInput(LayerEvent&) {}

bool Layer::becomeFocus()
{
    return true;
}

bool Layer::resignFocus()
{
    return true;
}

void Layer::attachedToWindow(Window*) {}

void Layer::detachedFromWindow(Window*) {}

void Layer::addChild(Layer* child)
{
    // Leaving the old parent first keeps a layer in a single child list. It also detaches the
    // child from its window, so a move within one window still runs both window hooks.
    if (child->parent)
        child->removeFromParent();
    children.push_back(child);
    child->parent = this;
    child->setWindow(window);
    // A child flagged before it was attached makes setNeedsLayout return early, leaving no trail
    // in the new tree. It is laid here; otherwise a pass from the root would not reach the child.
    if (child->flags & (needsLayout | childNeedsLayout))
        setChildNeedsLayoutUpwards();
    setNeedsLayout();
}

void Layer::removeFromParent()
{
    if (parent) {
        std::vector<Layer*>& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent->setNeedsLayout();
        parent = nullptr;
    }
    // Also done without a parent, because a root layer has none and may still hold a window.
    setWindow(nullptr);
}

void Layer::bringToFront()
{
    if (!parent)
        return;
    std::vector<Layer*>& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    siblings.push_back(this);
}

void Layer::setWindow(Window* newWindow)
{
    if (window == newWindow)
        return;
    if (window) {
        detachedFromWindow(newWindow);
        window->forgetLayer(this);
    }
    window = newWindow;
    setNeedsLayout();
    // An attached layer keeps the flag just raised, so it is laid out for its new window. A
    // detached one drops its layout flags and gets fresh ones when it is attached again.
    if (newWindow)
        attachedToWindow(newWindow);
    else
        flags &= ~(needsLayout | childNeedsLayout | inLayout);
    // Indexed, with the size read each round, so a hook that adds children does not invalidate an
    // iterator.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->setWindow(newWindow);
}

bool Layer::isDescendantOf(const Layer* layer) const
{
    for (const Layer* ancestor = parent; ancestor; ancestor = ancestor->parent) {
        if (ancestor == layer)
            return true;
    }
    return false;
}

void Layer::setNeedsLayout()
{
    if (flags & needsLayout)
        return;
    flags |= needsLayout;
    layoutInvalidated();
    // The root's layout is what the window's quiet tick looks at.
    if (window && window->root() == this)
        window->wakeIfResting();
    // Stops at the first marked ancestor and relies on the trail above it being there already.
    for (Layer* ancestor = parent; ancestor && !(ancestor->flags & childNeedsLayout);
         ancestor = ancestor->parent) {
        ancestor->flags |= childNeedsLayout;
        ancestor->layoutInvalidated();
    }
}

void Layer::setChildNeedsLayoutUpwards()
{
    // Does not stop at a marked layer, unlike setNeedsLayout, and calls no layoutInvalidated.
    for (Layer* layer = this; layer; layer = layer->parent)
        layer->flags |= childNeedsLayout;
}

void Layer::layoutIfNeeded()
{
    if (!(flags & (needsLayout | childNeedsLayout)))
        return;
    flags |= inLayout;
    // Repeats because a layout may flag this layer or a descendant again. Layouts must therefore
    // settle: one that flags its own layer on every run would keep this loop going forever.
    while (flags & (needsLayout | childNeedsLayout)) {
        if (flags & needsLayout) {
            // Lowered before the call, so that a request made during layout survives and causes
            // another round.
            flags &= ~needsLayout;
            layout();
        }
        if (flags & childNeedsLayout) {
            flags &= ~childNeedsLayout;
            for (size_t i = 0; i < children.size(); ++i)
                children[i]->layoutIfNeeded();
        }
    }
    flags &= ~inLayout;
}

void Layer::setFocused(bool focused)
{
    if (!window)
        return;
    if (focused)
        window->setFocusLayer(this);
    else if (window->focusLayer() == this)
        window->setFocusLayer(nullptr);
}

bool Layer::containsHoverLayer(Window* window_) const
{
    if (!window_)
        return false;
    const Layer* hover = window_->hoverLayer();
    return hover && (hover == this || hover->isDescendantOf(this));
}

Layer* Layer::nextFocusable(Layer* after, bool forward)
{
    if (after != this) {
        // A null `after` starts at the near end. Given children A, B, C and `after` B, the search
        // starts at C going forward and at A going backward.
        const long count = static_cast<long>(children.size());
        long index = forward ? 0 : count - 1;
        if (after) {
            const auto found = std::find(children.begin(), children.end(), after);
            if (found == children.end())
                return nullptr;
            index = (found - children.begin()) + (forward ? 1 : -1);
        }
        for (; index >= 0 && index < count; index += forward ? 1 : -1) {
            if (Layer* result = focusableInSubtree(children[index], forward))
                return result;
        }
    }
    // This branch is exhausted, so the parent goes on with the siblings beyond this layer.
    if (parent)
        return parent->nextFocusable(this, forward);
    return nullptr;
}

Layer* Layer::focusableInSubtree(Layer* layer, bool forward)
{
    // Searches one subtree without climbing out of it, so that a wide tree
    // without focusable layers is searched once rather than once per sibling.
    if (layer->flags & hidden)
        return nullptr;
    // A layer is offered before its descendants in both directions; `forward` changes only the
    // order of siblings.
    if (layer->acceptsFocus())
        return layer;
    const long count = static_cast<long>(layer->children.size());
    for (long i = forward ? 0 : count - 1; i >= 0 && i < count; i += forward ? 1 : -1) {
        if (Layer* result = focusableInSubtree(layer->children[i], forward))
            return result;
    }
    return nullptr;
}

Matrix4 Layer::windowTransform(const Matrix4& base)
{
    std::vector<Layer*> chain;
    for (Layer* layer = this; layer; layer = layer->parent)
        chain.push_back(layer);
    Matrix4 matrix = base;
    // The chain was collected from this layer up, so it is applied backwards, root first.
    for (size_t i = chain.size(); i-- > 0;)
        chain[i]->applyTransform(matrix);
    return matrix;
}

Vec2 Layer::windowToLocal(float x, float y)
{
    if (!window)
        return Vec2(0.0f, 0.0f);
    return windowTransform(window->viewMatrix()).inverse().unprojectToPlane(x, y);
}

} // namespace tesvara
