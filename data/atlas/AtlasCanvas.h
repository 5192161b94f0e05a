#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tesvara::atlas {

// A colour with straight (not premultiplied) alpha, components 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba withAlpha(const Rgba& c, float a);
Rgba mix(const Rgba& from, const Rgba& to, float t);

// A shape as a signed distance in pixels from its outline, negative inside.
// Pixel (i, j) is sampled at its centre (i + 0.5, j + 0.5).
using Shape = std::function<float(float x, float y)>;
// A colour that varies over the canvas.
using Paint = std::function<Rgba(float x, float y)>;
using Point = std::pair<float, float>;

namespace shape {

Shape box(float left, float top, float right, float bottom, float radius = 0);
Shape circle(float cx, float cy, float radius);
// A line segment with round ends, `radius` being half its thickness.
Shape capsule(float ax, float ay, float bx, float by, float radius);
Shape polygon(std::vector<Point> points);
// A stroked circular arc with round ends. Angles in degrees, 0 pointing right,
// growing clockwise (rows grow downwards).
Shape arc(float cx, float cy, float radius, float thickness, float startDeg, float sweepDeg);
// The band of `width` centred on the outline of `s`.
Shape outline(Shape s, float width);
// `s` grown outwards by `amount` (shrunk for a negative amount).
Shape grown(Shape s, float amount);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
Shape moved(Shape s, float dx, float dy);
// `s` drawn on a 16 x 16 design grid, scaled by `scale` and centred at (cx, cy).
Shape placed(Shape s, float cx, float cy, float scale);
// `s` mirrored left to right inside a canvas `width` wide.
Shape mirrored(Shape s, float width);

} // namespace shape

// An RGBA canvas kept premultiplied in floats; anti-aliasing comes from the
// shapes' distances.
class AtlasCanvas {
public:
    AtlasCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    void fill(const Shape& s, const Rgba& colour);
    void fill(const Shape& s, const Paint& paint);
    // Paints `s` and a soft falloff around it that fades out over `spread`
    // pixels: shadows and glows.
    void fillSoft(const Shape& s, const Rgba& colour, float spread);
    // Blends `colour` over every pixel with the coverage `cover` gives at
    // its centre (0..1): gradients of opacity such as shadows.
    void shade(const std::function<float(float x, float y)>& cover, const Rgba& colour);
    // Blends `colour` at (x, y) with the given coverage.
    void blend(int x, int y, const Rgba& colour, float coverage);

    // Replaces the pixels of a region by those of `source`, optionally turned
    // left to right.
    void copyFrom(const AtlasCanvas& source, int sx, int sy, int w, int h, int dx, int dy,
        bool mirrorX = false);
    void copyPixel(int sx, int sy, int dx, int dy);

    float alphaAt(int x, int y) const;
    bool isFullyTransparent() const;

    // Writes 8-bit RGBA with straight alpha.
    bool writePng(const std::string& path, std::string* error) const;

private:
    float* at(int x, int y) { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const float* at(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }

    int width_;
    int height_;
    std::vector<float> pixels_;
};

} // namespace tesvara::atlas
