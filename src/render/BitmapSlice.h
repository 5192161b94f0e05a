#pragma once

#include "render/Bitmap.h"
#include "render/Geometry.h"

namespace tesvara {

// A rectangle of a bitmap, usually a named piece of the interface atlas.
// Copies share the bitmap.
struct BitmapSlice {
    // Null for a name the atlas lacks; such a slice draws nothing.
    BitmapRef bitmap;
    // The rectangle in the bitmap's pixels, in the Quad corner order.
    TexQuad corners;
    float width = 0.0f;
    float height = 0.0f;
    // Stored a quarter turn round (u and v exchanged).
    bool rotated = false;

    BitmapSlice() {}
    // The whole bitmap.
    explicit BitmapSlice(const BitmapRef& bitmap);
};

// A slice cut into cap, middle and cap, so that it stretches along one axis
// while the caps keep their size.
struct BitmapSlice3 {
    enum Piece { FirstCap = 0, Middle = 1, LastCap = 2 };

    BitmapRef bitmap;
    TexQuad pieces[3];
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float capSize = 0.0f;
    bool vertical = false;

    BitmapSlice3() {}
    BitmapSlice3(const BitmapSlice& slice, float capSize, bool vertical);
};

// A slice cut into corners, edges and centre, so that it stretches in both
// directions while the corners keep their size.
struct BitmapSlice9 {
    enum Piece {
        LeftEdge = 0,
        TopEdge,
        RightEdge,
        BottomEdge,
        TopLeft,
        TopRight,
        BottomRight,
        BottomLeft,
        Centre
    };

    BitmapRef bitmap;
    TexQuad pieces[9];
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    // Resolved insets: a right inset of -1 takes the left one, a bottom
    // inset of -1 the top one.
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    BitmapSlice9() {}
    BitmapSlice9(const BitmapSlice& slice, float left, float top, float right = -1.0f,
                 float bottom = -1.0f);
};

// The named piece of the interface atlas "uiparts.png" (names compared
// exactly); an empty slice for a name the atlas lacks. The atlas image is
// decoded once and shared by every slice.
BitmapSlice getUiPart(const char* name);

} // namespace tesvara
