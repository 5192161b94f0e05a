/*
 * Gives a layer its rectangle and derives the hit area, the frame and the local-to-parent
 * transform from bounds, position and anchor. Size changes go through setBounds, which turns them
 * into layout requests. Moving a layer or changing its transform requests neither layout nor a
 * frame by itself.
 */
#include "render/Layer2D.h"

#include "render/Window.h"

#include <cmath>

namespace tesvara {

Layer2D::Layer2D() {}

Layer2D::~Layer2D() {}

Vec2 Layer2D::size()
{
    return Vec2(bounds.width, bounds.height);
}

bool Layer2D::containsPoint(float x, float y)
{
    return bounds.x <= x && x <= bounds.x + bounds.width && bounds.y <= y &&
           y <= bounds.y + bounds.height;
}

void Layer2D::applyTransform(Matrix4& matrix)
{
    // Each step post-multiplies, so points meet them in reverse: shift to the anchor, extra
    // transform, then position. With width 101, anchor 0.5 and pixelSnap, the offset 50.5 becomes
    // 50.
    matrix.translate(position.x, position.y, position.z);
    if (transform)
        matrix = transform->multiply(matrix);
    float offsetX = anchor.x * bounds.width;
    float offsetY = anchor.y * bounds.height;
    if (pixelSnap) {
        offsetX = std::floor(offsetX);
        offsetY = std::floor(offsetY);
    }
    matrix.translate(-offsetX - bounds.x, -offsetY - bounds.y, 0.0f);
}

void Layer2D::setBounds(float x, float y, float width, float height)
{
    if (x == bounds.x && y == bounds.y && width == bounds.width && height == bounds.height)
        return;
    if (width != bounds.width || height != bounds.height) {
        // A running layout pass is already placing things; flagging it here would make its loop
        // repeat.
        if (parent && !(parent->flags & inLayout))
            parent->setNeedsLayout();
        if (!(flags & inLayout))
            setNeedsLayout();
    }
    bounds = Rect(x, y, width, height);
}

void Layer2D::requestRedraw()
{
    if (window)
        window->requestRedraw();
}

void Layer2D::setNeedsLayoutAndRedraw()
{
    setNeedsLayout();
    requestRedraw();
}

Rect Layer2D::frame()
{
    // Leaves out the extra transform and the snapping, so it can differ from the drawn place by a
    // fraction.
    return Rect(position.x - anchor.x * bounds.width, position.y - anchor.y * bounds.height,
                bounds.width, bounds.height);
}

void Layer2D::setFrame(float x, float y, float width, float height)
{
    // Uses the new size: x 10, width 40 and anchor 0.5 give position 30. The scroll origin stays.
    position.x = x + anchor.x * width;
    position.y = y + anchor.y * height;
    setBounds(bounds.x, bounds.y, width, height);
}

void Layer2D::setTransform(const Matrix4& matrix)
{
    if (matrix.isIdentity()) {
        transform.reset();
        return;
    }
    if (!transform)
        transform.reset(new Matrix4(matrix));
    else
        *transform = matrix;
}

Vec2 Layer2D::localToWindow(float x, float y)
{
    if (!window)
        return Vec2(0.0f, 0.0f);
    return windowTransform(window->viewMatrix()).projectPoint(Vec3(x, y, 0.0f));
}

} // namespace tesvara
