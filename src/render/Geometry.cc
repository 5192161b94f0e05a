/*
 * Does rectangle arithmetic and fills or rearranges quad corners. The Rect methods return new
 * values, while the corner setters and flips rewrite their object in place. Both setters write
 * corners in the same order, so a texture corner belongs to the quad corner of equal index.
 */
#include "render/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <utility>

namespace tesvara {

Rect Rect::lerp(float t, const Rect& from, const Rect& to)
{
    // Qualified because the static member hides the free function; t is not clamped.
    return Rect(tesvara::lerp(t, from.x, to.x), tesvara::lerp(t, from.y, to.y),
                tesvara::lerp(t, from.width, to.width),
                tesvara::lerp(t, from.height, to.height));
}

Rect Rect::rounded() const
{
    // Size is rounded apart from position: x 0.5 and width 1.5 give 1 and 2, moving the right edge
    // from 2 to 3.
    return Rect(roundHalfAway(x), roundHalfAway(y), roundHalfAway(width), roundHalfAway(height));
}

Rect Rect::united(const Rect& other) const
{
    // An empty `other` still counts: (10, 10, 5, 5) united with Rect() gives (0, 0, 15, 15).
    if (width < FLT_EPSILON || height < FLT_EPSILON)
        return other;
    const float left = std::min(x, other.x);
    const float top = std::min(y, other.y);
    const float right = std::max(x + width, other.x + other.width);
    const float bottom = std::max(y + height, other.y + other.height);
    return Rect(left, top, right - left, bottom - top);
}

Rect Rect::intersected(const Rect& other) const
{
    const float left = std::max(x, other.x);
    const float top = std::max(y, other.y);
    const float w = std::min(x + width, other.x + other.width) - left;
    const float h = std::min(y + height, other.y + other.height) - top;
    if (w < 0.0f || h < 0.0f)
        return Rect();
    return Rect(left, top, w, h);
}

Rect Rect::aspectFit(const Rect& rect, float imageWidth, float imageHeight)
{
    // The smaller ratio fits both sides: a 200 by 100 image in a 100 by 100 rect gets scale 0.5,
    // size 100 by 50 and a y offset of 25. Without the cap, a zero-sized image would give infinity
    // times 0, which is NaN.
    const float scale = std::min(std::min(rect.width / imageWidth, rect.height / imageHeight), FLT_MAX);
    const float width = imageWidth * scale;
    const float height = imageHeight * scale;
    return Rect(rect.x + (rect.width - width) / 2.0f, rect.y + (rect.height - height) / 2.0f, width,
                height);
}

Quad Quad::lerp(float t, const Quad& from, const Quad& to)
{
    Quad result;
    for (int i = 0; i < 4; ++i) {
        result.corners[i].x = tesvara::lerp(t, from.corners[i].x, to.corners[i].x);
        result.corners[i].y = tesvara::lerp(t, from.corners[i].y, to.corners[i].y);
        result.corners[i].z = tesvara::lerp(t, from.corners[i].z, to.corners[i].z);
    }
    return result;
}

Quad Quad::fromRect(const Rect& rect, float z)
{
    Quad quad;
    quad.setCorners(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, z);
    return quad;
}

void Quad::setCorners(float x0, float y0, float x1, float y1, float z)
{
    corners[0] = Vec3(x0, y1, z);
    corners[1] = Vec3(x1, y1, z);
    corners[2] = Vec3(x1, y0, z);
    corners[3] = Vec3(x0, y0, z);
}

void TexQuad::set(float u0, float v0, float u1, float v1)
{
    corners[0] = Vec2(u0, v1);
    corners[1] = Vec2(u1, v1);
    corners[2] = Vec2(u1, v0);
    corners[3] = Vec2(u0, v0);
}

void TexQuad::flipVertical()
{
    // Swaps whole corners, so it gives the same result before or after transpose().
    std::swap(corners[0], corners[3]);
    std::swap(corners[1], corners[2]);
}

void TexQuad::flipHorizontal()
{
    std::swap(corners[0], corners[1]);
    std::swap(corners[2], corners[3]);
}

void TexQuad::transpose()
{
    for (Vec2& corner : corners)
        std::swap(corner.x, corner.y);
}

} // namespace tesvara
