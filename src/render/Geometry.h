#pragma once

// Float geometry shared by the scene tree, the window and the sprite atlas.
// Plain values: no ownership, no allocation, no failure reporting.

#include <cmath>

namespace tesvara {

// a + (b - a)·t
inline float lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}

// The nearest whole number, halves away from zero (2.5 gives 3, -2.5 gives
// -3): the rounding of every pixel snap of the interface.
inline float roundHalfAway(float x)
{
    return x >= 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
}

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    Vec2() {}
    Vec2(float x_, float y_) : x(x_), y(y_) {}
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() {}
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

// Layer space grows downwards: (x, y) is the top-left corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Rect() {}
    Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}

    static Rect lerp(float t, const Rect& from, const Rect& to);

    // Bounding rectangle of both. Only the receiver is tested for emptiness:
    // an empty receiver gives `other` unchanged.
    Rect united(const Rect& other) const;
    // The common rectangle; the all-zero rectangle when they are disjoint.
    // Touching rectangles give a zero-width or zero-height result.
    Rect intersected(const Rect& other) const;
    // Each of x, y, width and height through roundHalfAway.
    Rect rounded() const;
    // Edges included: the right and bottom edges are inside.
    bool contains(float px, float py) const
    {
        return x <= px && px <= x + width && y <= py && py <= y + height;
    }

    // The largest rectangle of the image's proportions that fits `rect`,
    // centred in it. The scale is capped at the largest float, so an image of
    // size 0 gives a rectangle of size 0 at the centre.
    static Rect aspectFit(const Rect& rect, float imageWidth, float imageHeight);
};

// Corners in the fixed order 0 bottom-left, 1 bottom-right, 2 top-right,
// 3 top-left (y-down layer space, so "bottom" has the larger y).
struct Quad {
    Vec3 corners[4];

    static Quad lerp(float t, const Quad& from, const Quad& to);
    static Quad fromRect(const Rect& rect, float z);
    void setCorners(float x0, float y0, float x1, float y1, float z);
};

// Texture (or atlas-pixel) corners in the order of the quad corners they map to.
struct TexQuad {
    Vec2 corners[4];

    void set(float u0, float v0, float u1, float v1);
    void flipVertical();
    void flipHorizontal();
    // Swaps u and v in every corner (rotated atlas pieces).
    void transpose();
};

} // namespace tesvara
