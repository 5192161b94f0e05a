#pragma once

#include "render/Layer.h"

#include <memory>

namespace tesvara {

// A layer with a rectangle, a position in 3-D, an anchor and an optional
// extra transform: the base of the widgets and the viewer's screens.
class Layer2D : public Layer {
public:
    // The local rectangle: the origin is the local coordinate shown at the
    // top-left (non-zero for scrolled content), the size is the layer's size.
    Rect bounds;
    // Where the anchor sits in the parent's coordinates; z moves in depth.
    Vec3 position;
    // The anchor as fractions of the size: (0, 0) top-left, (0.5, 0.5) centre.
    Vec2 anchor;
    // Extra transform applied about the anchor; null means identity.
    std::unique_ptr<Matrix4> transform;
    // Floors the anchor offset to whole units.
    bool pixelSnap = true;

    Layer2D();
    ~Layer2D() override;

    Vec2 size() override;
    // Edges included.
    bool containsPoint(float x, float y) override;
    void applyTransform(Matrix4& matrix) override;

    // Equal values change nothing; a new size flags the parent and the layer
    // for layout (unless their layout is running), a new origin alone does not.
    void setBounds(float x, float y, float width, float height);
    // Asks the window, when attached, to draw the next frame.
    void requestRedraw();
    void setNeedsLayoutAndRedraw();
    // The layer's rectangle in the parent's coordinates.
    Rect frame();
    void setFrame(float x, float y, float width, float height);
    // An exact identity removes the transform.
    void setTransform(const Matrix4& matrix);
    // The window point of a local point; (0, 0) when not attached.
    Vec2 localToWindow(float x, float y);
};

} // namespace tesvara
