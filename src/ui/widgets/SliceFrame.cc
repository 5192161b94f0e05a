/*
 * Draws three kinds of frame round a rectangle, each out of eight slices: four corners of fixed
 * size and four edges stretched between them. An init method fills the slices and the draw method
 * of the same kind places them, so the two belong together. The offsets in the draw methods are
 * tied to the sizes of the pieces, and changing one means changing its neighbours.
 */
#include "ui/widgets/SliceFrame.h"

#include "render/Window.h"

#include <cmath>

namespace tesvara {

namespace {

void drawPiece(Window* window, const BitmapSlice& slice, float x, float y, float width, float height)
{
    drawSliceIn(window, slice, x, y, width, height);
}

BitmapSlice mirrored(const BitmapSlice& slice)
{
    return mirroredSlice(slice);
}

} // namespace

// Flips the corners of a copy, so the given slice keeps its orientation.
BitmapSlice mirroredSlice(const BitmapSlice& slice)
{
    BitmapSlice result = slice;
    result.corners.flipHorizontal();
    return result;
}

void drawSliceIn(Window* window, const BitmapSlice& slice, float x, float y, float width, float height)
{
    window->drawSliceQuad(Quad::fromRect(Rect(x, y, width, height), 0.0f), slice);
}

void SliceFrame::initSelection()
{
    topLeft = getUiPart("w.sel.tl");
    topRight = getUiPart("w.sel.tr");
    bottomLeft = getUiPart("w.sel.bl");
    bottomRight = getUiPart("w.sel.br");
    left = getUiPart("w.sel.l");
    right = getUiPart("w.sel.r");
    top = getUiPart("w.sel.t");
    bottom = getUiPart("w.sel.b");
}

void SliceFrame::initShadow()
{
    topLeft = getUiPart("thumb.shadow.tl");
    left = getUiPart("thumb.shadow.l");
    bottomLeft = getUiPart("thumb.shadow.bl");
    bottom = getUiPart("thumb.shadow.b");
    top = getUiPart("thumb.shadow.t");
    // Mirrored from the left pieces, which have to be loaded by now.
    topRight = mirrored(topLeft);
    right = mirrored(left);
    bottomRight = mirrored(bottomLeft);
}

void SliceFrame::initPlate(const std::string& prefix)
{
    topLeft = getUiPart((prefix + ".tl").c_str());
    left = getUiPart((prefix + ".l").c_str());
    bottomLeft = getUiPart((prefix + ".bl").c_str());
    top = getUiPart((prefix + ".t").c_str());
    bottom = getUiPart((prefix + ".b").c_str());
    topRight = mirrored(topLeft);
    right = mirrored(left);
    bottomRight = mirrored(bottomLeft);
}

// For x 20, y 30, width 100 and height 80 the lines are l 21, r 118, t 31 and b 109. The edges are
// placed for corners 21 on a side: the top one starts at 21 + 11 = 32, is 118 - 21 - 21 = 76 long
// and ends at 108, where the right corner starts.
void SliceFrame::drawSelection(Window* window, float x, float y, float width, float height)
{
    const float l = std::floor(x) + 1.0f;
    const float r = std::floor(x + width) - 2.0f;
    const float t = std::floor(y) + 1.0f;
    const float b = std::floor(y + height) - 1.0f;
    const float s = topLeft.width;
    drawPiece(window, topLeft, l - 10.0f, t - 10.0f, s, s);
    drawPiece(window, topRight, r - 10.0f, t - 10.0f, s, s);
    drawPiece(window, bottomLeft, l - 10.0f, b - 11.0f, s, s);
    drawPiece(window, bottomRight, r - 10.0f, b - 11.0f, s, s);
    drawPiece(window, left, l - 10.0f, t + 11.0f, 10.0f, b - t - 22.0f);
    drawPiece(window, right, r + 1.0f, t + 11.0f, 10.0f, b - t - 22.0f);
    drawPiece(window, top, l + 11.0f, t - 10.0f, r - l - 21.0f, 10.0f);
    drawPiece(window, bottom, l + 11.0f, b, r - l - 21.0f, 10.0f);
}

// The shadow reaches 6 past the sides, 5 above and 7 below. The corners take 6 off each end of an
// edge, so w 100 leaves 88 for the top and bottom, and w and h have to be at least 12.
void SliceFrame::drawShadow(Window* window, float x, float y, float w, float h)
{
    drawPiece(window, topLeft, x - 6.0f, y - 5.0f, 12.0f, 11.0f);
    drawPiece(window, left, x - 6.0f, y + 6.0f, 6.0f, h - 12.0f);
    drawPiece(window, bottomLeft, x - 6.0f, y + h - 6.0f, 12.0f, 13.0f);
    drawPiece(window, bottom, x + 6.0f, y + h, w - 12.0f, 7.0f);
    drawPiece(window, bottomRight, x + w - 6.0f, y + h - 6.0f, 12.0f, 13.0f);
    drawPiece(window, right, x + w, y + 6.0f, 6.0f, h - 12.0f);
    drawPiece(window, topRight, x + w - 6.0f, y - 5.0f, 12.0f, 11.0f);
    drawPiece(window, top, x + 6.0f, y - 5.0f, w - 12.0f, 5.0f);
}

// The pieces straddle the outline, reaching 9 out at the sides, 6 above and 12 below. With w 100
// and h 60 the top and bottom edges are 82 long and the side edges 42.
void SliceFrame::drawPlate(Window* window, const Rect& plate)
{
    const float x = plate.x;
    const float y = plate.y;
    const float w = plate.width;
    const float h = plate.height;
    drawPiece(window, topLeft, x - 9.0f, y - 6.0f, 18.0f, 18.0f);
    drawPiece(window, left, x - 9.0f, y + 12.0f, 18.0f, h - 18.0f);
    drawPiece(window, bottomLeft, x - 9.0f, y + h - 6.0f, 18.0f, 18.0f);
    drawPiece(window, top, x + 9.0f, y - 6.0f, w - 18.0f, 18.0f);
    drawPiece(window, bottom, x + 9.0f, y + h - 6.0f, w - 18.0f, 18.0f);
    drawPiece(window, topRight, x + w - 9.0f, y - 6.0f, 18.0f, 18.0f);
    drawPiece(window, right, x + w - 9.0f, y + 12.0f, 18.0f, h - 18.0f);
    drawPiece(window, bottomRight, x + w - 9.0f, y + h - 6.0f, 18.0f, 18.0f);
}

SliceFrame* selectionFrame()
{
    // Built on the first call and handed out again on later ones; callers share it and must not
    // delete it.
    static SliceFrame* frame = nullptr;
    if (!frame) {
        frame = new SliceFrame;
        frame->initSelection();
    }
    return frame;
}

SliceFrame* thumbShadowFrame()
{
    static SliceFrame* frame = nullptr;
    if (!frame) {
        frame = new SliceFrame;
        frame->initShadow();
    }
    return frame;
}

} // namespace tesvara
