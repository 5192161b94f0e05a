#pragma once

#include "render/Geometry.h"
#include "render/Matrix4.h"

#include <cstdint>
#include <vector>

namespace tesvara {

class Window;
struct LayerEvent;

// A node of the scene tree. A layer does not own its children: destroying it
// detaches it from its parent and orphans its children, which are destroyed
// by whoever created them. Program's thread only.
class Layer {
public:
    enum Flag : uint8_t {
        hidden = 1,
        needsLayout = 2,
        childNeedsLayout = 4, // some descendant needs layout
        inLayout = 8,         // a layout pass is running on this layer
    };

    Window* window = nullptr; // not owned
    Layer* parent = nullptr;  // not owned
    // The first child is drawn first; the last is drawn last and hit first.
    std::vector<Layer*> children;
    float alpha = 1.0f;
    uint8_t flags = 0;

    Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // --- Virtual operations, in slot order --------------------------------
    virtual ~Layer();
    virtual Vec2 size();
    // The deepest visible layer under the window point `point`, given the base
    // matrix of the parent; null when none.
    virtual Layer* hitTest(const Vec2& point, const Matrix4& base);
    // When true, nothing in the subtree is hit outside containsPoint.
    virtual bool clipsHitTest();
    // When true the layer passes hits to its children but is never hit itself.
    virtual bool ignoresHits();
    virtual bool containsPoint(float x, float y);
    virtual bool acceptsFocus();
    // Appends the parent-to-local transform: M := M·local.
    virtual void applyTransform(Matrix4& matrix);
    virtual void update(Window* window);
    virtual void layout();
    virtual void draw(Window* window);
    virtual void drawAfterChildren(Window* window);
    virtual void layoutInvalidated();
    // Input slots answering bool return true when they handled the event.
    virtual bool mouseDown(LayerEvent& event);
    virtual void mouseDragged(LayerEvent& event);
    virtual void mouseUp(LayerEvent& event);
    virtual bool scrollWheel(LayerEvent& event);
    virtual bool keyDown(LayerEvent& event);
    virtual bool keyUp(LayerEvent& event);
    virtual void charInput(LayerEvent& event);
    virtual bool becomeFocus();
    virtual bool resignFocus();
    virtual void attachedToWindow(Window* window);
    // Runs while `window` still holds the old window; receives the new one.
    virtual void detachedFromWindow(Window* window);

    // --- Tree ----------------------------------------------------------------
    // Moves `child` here (out of its old parent, also when that is this layer,
    // which puts it last) and attaches it to this layer's window.
    void addChild(Layer* child);
    void removeFromParent();
    void bringToFront();
    // Attaches or detaches the subtree. The old window forgets each layer
    // that leaves it as hover, capture, focus, root or key target.
    void setWindow(Window* window);
    bool isDescendantOf(const Layer* layer) const;

    // --- Layout --------------------------------------------------------------
    void setNeedsLayout();
    void layoutIfNeeded();

    // --- Focus ---------------------------------------------------------------
    void setFocused(bool focused);
    // The next layer after `after` that accepts focus, for Tab cycling; null
    // at the end of the tree (the search does not wrap around).
    Layer* nextFocusable(Layer* after, bool forward);
    bool containsHoverLayer(Window* window) const;

    // --- Coordinates ---------------------------------------------------------
    // `base` with the transforms of the root and of every layer down to this one.
    Matrix4 windowTransform(const Matrix4& base);
    // The local point under a window point; (0, 0) when not attached.
    Vec2 windowToLocal(float x, float y);

private:
    void setChildNeedsLayoutUpwards();
    static Layer* focusableInSubtree(Layer* layer, bool forward);
};

} // namespace tesvara
