/*
 * Cuts a bitmap rectangle into three or nine texture quads, so that caps or corners can keep their
 * size while the rest stretches. A slice covers a whole bitmap or, found by name, a part of the
 * interface atlas. The cutting constructors read its edges through boundsOf, place the cuts by
 * adding insets to the near edges and subtracting them from the far ones, and build each quad
 * through piece. For a rotated slice boundsOf exchanges u and v and piece exchanges them back, so
 * a new cut has to go through both.
 */
#include "render/BitmapSlice.h"

#include "render/UiPartsTable.h"

namespace tesvara {

namespace {

const wchar_t kAtlasFile[] = L"uiparts.png";

// The slice's rectangle L..R by T..B, read in the space the cutting works in:
// a rotated slice is cut in transposed coordinates.
struct Bounds {
    float l, t, r, b;
};

Bounds boundsOf(const BitmapSlice& slice)
{
    TexQuad corners = slice.corners;
    if (slice.rotated)
        corners.transpose();
    // Corner 3 gives the left and top edges, corner 2 the right and corner 0 the bottom.
    return Bounds{corners.corners[3].x, corners.corners[3].y, corners.corners[2].x,
                  corners.corners[0].y};
}

TexQuad piece(const BitmapSlice& slice, float u0, float v0, float u1, float v1)
{
    TexQuad quad;
    quad.set(u0, v0, u1, v1);
    if (slice.rotated)
        quad.transpose();
    return quad;
}

} // namespace

BitmapSlice::BitmapSlice(const BitmapRef& bitmap_) : bitmap(bitmap_)
{
    // A null bitmap leaves the size at 0.
    if (!bitmap)
        return;
    width = bitmap->width();
    height = bitmap->height();
    corners.set(0.0f, 0.0f, width, height);
}

BitmapSlice3::BitmapSlice3(const BitmapSlice& slice, float capSize_, bool vertical_)
    : bitmap(slice.bitmap), capSize(capSize_), vertical(vertical_)
{
    // A capSize of 10 cuts a slice running from 0 to 30 at 10 and 20. It must not exceed half the
    // slice's length, or the middle's edges cross.
    const Bounds s = boundsOf(slice);
    const float c = capSize;
    if (vertical) {
        pieces[FirstCap] = piece(slice, s.l, s.t, s.r, s.t + c);
        pieces[Middle] = piece(slice, s.l, s.t + c, s.r, s.b - c);
        pieces[LastCap] = piece(slice, s.l, s.b - c, s.r, s.b);
        minWidth = slice.width;
        minHeight = 2.0f * c;
    } else {
        pieces[FirstCap] = piece(slice, s.l, s.t, s.l + c, s.b);
        pieces[Middle] = piece(slice, s.l + c, s.t, s.r - c, s.b);
        pieces[LastCap] = piece(slice, s.r - c, s.t, s.r, s.b);
        minWidth = 2.0f * c;
        minHeight = slice.height;
    }
}

BitmapSlice9::BitmapSlice9(const BitmapSlice& slice, float left_, float top_, float right_,
                           float bottom_)
    : bitmap(slice.bitmap),
      left(left_),
      top(top_),
      right(right_ == -1.0f ? left_ : right_),
      bottom(bottom_ == -1.0f ? top_ : bottom_)
{
    // For a slice 40 wide, left 10 and right -1 put the vertical cuts at 10 and 30.
    const Bounds s = boundsOf(slice);
    const float a = s.l + left;
    const float c = s.t + top;
    const float h = s.r - right;
    const float i = s.b - bottom;
    pieces[TopLeft] = piece(slice, s.l, s.t, a, c);
    pieces[TopEdge] = piece(slice, a, s.t, h, c);
    pieces[TopRight] = piece(slice, h, s.t, s.r, c);
    pieces[RightEdge] = piece(slice, h, c, s.r, i);
    pieces[BottomRight] = piece(slice, h, i, s.r, s.b);
    pieces[BottomEdge] = piece(slice, a, i, h, s.b);
    pieces[BottomLeft] = piece(slice, s.l, i, a, s.b);
    pieces[LeftEdge] = piece(slice, s.l, c, a, i);
    pieces[Centre] = piece(slice, a, c, h, i);
    minWidth = left + right;
    minHeight = top + bottom;
}

BitmapSlice getUiPart(const char* name)
{
    BitmapSlice slice;
    const UiPart* part = UiPartsTable::find(name);
    // An unknown name returns before the atlas is loaded.
    if (!part)
        return slice;
    slice.bitmap = Bitmap::loadBundled(kAtlasFile);
    slice.corners.set(static_cast<float>(part->left), static_cast<float>(part->top),
                      static_cast<float>(part->left + part->width),
                      static_cast<float>(part->top + part->height));
    slice.width = static_cast<float>(part->width);
    slice.height = static_cast<float>(part->height);
    return slice;
}

} // namespace tesvara
