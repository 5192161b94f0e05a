#pragma once

#include "render/BitmapSlice.h"

#include <string>

namespace tesvara {

class Window;

// Eight atlas pieces, four corners and four edges, drawn around a rectangle:
// the decoration of thumbnails. Each piece is drawn in the window's current
// colour and alpha; no other window state changes. Callers draw the frame
// first and the thumbnail over it. Program's thread only.
struct SliceFrame {
    BitmapSlice topLeft;
    BitmapSlice topRight;
    BitmapSlice bottomLeft;
    BitmapSlice bottomRight;
    BitmapSlice left;
    BitmapSlice right;
    BitmapSlice top;
    BitmapSlice bottom;

    // The blue frame of the selected thumbnail.
    void initSelection();
    // The soft drop shadow; its right-hand pieces are the left-hand ones
    // mirrored.
    void initShadow();
    // The plate of the status and notification panels from "<prefix>.tl",
    // ".l", ".bl", ".t" and ".b"; the right-hand pieces are the left-hand
    // ones mirrored.
    void initPlate(const std::string& prefix);

    // Snaps the rectangle to whole pixels; the frame reaches 9 pixels
    // outside the snapped rectangle.
    void drawSelection(Window* window, float x, float y, float width, float height);
    // Not snapped: 6 pixels beyond the sides, 5 above and 7 below.
    void drawShadow(Window* window, float x, float y, float width, float height);
    // Pieces 18 pixels thick, each shifted 9 pixels left and 6 up from the
    // plate's corners and edges.
    void drawPlate(Window* window, const Rect& plate);
};

// The slice with its left and right texture corners exchanged.
BitmapSlice mirroredSlice(const BitmapSlice& slice);
// The slice stretched over the rectangle, in the window's current colour.
void drawSliceIn(Window* window, const BitmapSlice& slice, float x, float y, float width, float height);

// The shared painters, made on first use and kept for the process.
SliceFrame* selectionFrame();
SliceFrame* thumbShadowFrame();

} // namespace tesvara
