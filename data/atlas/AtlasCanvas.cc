/*
 * Paints anti-aliased shapes onto a float canvas and saves it as a PNG. A shape is a closure
 * giving a signed distance; the combinators wrap closures in further closures, and nothing is
 * evaluated until a fill samples the result at each pixel centre. The fills and shade() end in
 * blend(), which lays premultiplied colour over what is there, so the order of calls decides what
 * lies on top. writePng() divides the alpha out again, rounds to bytes and passes plain rows to
 * libpng.
 */
#include "AtlasCanvas.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tesvara::atlas {

namespace {

// Straight RGBA rows as a PNG without row filters: these images are mostly
// flat colour and clear space, which deflate packs as well unfiltered, and
// an unfiltered file decodes in half the time when the viewer starts. Only
// plain data lives here, as libpng's errors come back by longjmp.
constexpr size_t messageSize = 200;

// libpng requires that an error handler does not return. The text is copied into the caller's
// buffer, registered as the error pointer, before the jump to the setjmp in writeRows().
void pngFailed(png_structp png, png_const_charp text)
{
    auto* message = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(message, messageSize, "%s", text);
    png_longjmp(png, 1);
}

// `message` holds messageSize characters.
bool writeRows(std::FILE* file, int width, int height, const uint8_t* bytes, char* message)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, &pngFailed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        std::snprintf(message, messageSize, "out of memory");
        // Either `png` is null, which libpng accepts here, or only the info struct is missing, so
        // there is no info to free.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in a later libpng call resumes here with a nonzero value and `message` filled in.
    // `png` and `info` must not be reassigned while rows are written, or their values after the
    // jump would be undefined.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, bytes + static_cast<size_t>(y) * width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

constexpr float kPi = 3.14159265358979f;

float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Coverage of a pixel whose centre lies `d` pixels from an outline.
float coverage(float d)
{
    // A ramp one pixel wide: d = -0.5 gives 1, d = 0 gives 0.5 and d = 0.5 gives 0.
    return clamp01(0.5f - d);
}

} // namespace

Rgba withAlpha(const Rgba& c, float a)
{
    return {c.r, c.g, c.b, a};
}

// Colour and alpha move independently, so fading towards transparent black also darkens: halfway
// from opaque white gives grey 0.5 at alpha 0.5. To fade without a tint, mix towards
// withAlpha(from, 0).
Rgba mix(const Rgba& from, const Rgba& to, float t)
{
    t = clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
        from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

namespace shape {

Shape box(float left, float top, float right, float bottom, float radius)
{
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const float hw = (right - left) * 0.5f, hh = (bottom - top) * 0.5f;
    // A larger radius would make the inner rectangle below negative in size. Capped at half the
    // shorter side, it gives fully round ends.
    radius = std::min(radius, std::min(hw, hh));
    return [=](float x, float y) {
        // Symmetry folds the point into one quadrant, measured from the rectangle left after
        // taking the radius off each side. For box(0, 0, 10, 10, 2) the centre gives -3 - 2 = -5,
        // and the corner (10, 10) gives 2.83 - 2 = 0.83, outside the rounding.
        const float qx = std::fabs(x - cx) - (hw - radius);
        const float qy = std::fabs(y - cy) - (hh - radius);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape circle(float cx, float cy, float radius)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape capsule(float ax, float ay, float bx, float by, float radius)
{
    return [=](float x, float y) {
        const float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
        const float len2 = ex * ex + ey * ey;
        // Position of the nearest point along the segment, clamped to its ends. A segment of zero
        // length becomes a circle around its start.
        const float t = len2 > 0 ? clamp01((px * ex + py * ey) / len2) : 0.0f;
        return std::hypot(px - ex * t, py - ey * t) - radius;
    };
}

// The last point joins back to the first, and crossings are counted even-odd, so winding direction
// does not matter. With no points the loop is skipped and the distance stays huge and positive,
// which paints nothing.
Shape polygon(std::vector<Point> points)
{
    return [points = std::move(points)](float x, float y) {
        const size_t n = points.size();
        float best = 1e30f;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float vix = points[i].first, viy = points[i].second;
            const float vjx = points[j].first, vjy = points[j].second;
            const float ex = vjx - vix, ey = vjy - viy;
            const float wx = x - vix, wy = y - viy;
            const float len2 = ex * ex + ey * ey;
            const float t = len2 > 0 ? clamp01((wx * ex + wy * ey) / len2) : 0.0f;
            const float bx = wx - ex * t, by = wy - ey * t;
            best = std::min(best, bx * bx + by * by);
            // Comparing with > on both ends counts a vertex lying on the scan line once, and skips
            // horizontal edges, so the division never meets a zero height.
            if ((viy > y) != (vjy > y) && x < (vjx - vix) * (y - viy) / (vjy - viy) + vix)
                inside = !inside;
        }
        const float d = std::sqrt(best);
        return inside ? -d : d;
    };
}

Shape arc(float cx, float cy, float radius, float thickness, float startDeg, float sweepDeg)
{
    const float a0 = startDeg * kPi / 180.0f;
    const float a1 = (startDeg + sweepDeg) * kPi / 180.0f;
    const float e0x = cx + radius * std::cos(a0), e0y = cy + radius * std::sin(a0);
    const float e1x = cx + radius * std::cos(a1), e1y = cy + radius * std::sin(a1);
    const float half = thickness * 0.5f;
    return [=](float x, float y) {
        // The angle past the start, brought into 0..360. With startDeg 270, a point at -45 degrees
        // gives -315, then 45, which a sweep of 90 includes.
        float a = std::atan2(y - cy, x - cx) * 180.0f / kPi - startDeg;
        a = std::fmod(a, 360.0f);
        if (a < 0)
            a += 360.0f;
        if (a <= sweepDeg)
            return std::fabs(std::hypot(x - cx, y - cy) - radius) - half;
        // Beyond the sweep the nearer end point counts, which makes the round caps. A negative
        // sweep would leave just these two dots.
        return std::min(std::hypot(x - e0x, y - e0y), std::hypot(x - e1x, y - e1y)) - half;
    };
}

Shape outline(Shape s, float width)
{
    return [s = std::move(s), width](float x, float y) { return std::fabs(s(x, y)) - width * 0.5f; };
}

Shape grown(Shape s, float amount)
{
    return [s = std::move(s), amount](float x, float y) { return s(x, y) - amount; };
}

Shape unite(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

// max() keeps the outline exact, but outside a corner the value can be shorter than the true
// distance. fillSoft() and grown() use those values, so they can look different around combined
// shapes.
Shape subtract(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape intersect(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape moved(Shape s, float dx, float dy)
{
    return [s = std::move(s), dx, dy](float x, float y) { return s(x - dx, y - dy); };
}

Shape placed(Shape s, float cx, float cy, float scale)
{
    return [s = std::move(s), cx, cy, scale](float x, float y) {
        // 8 is the middle of the design grid. Multiplying the result by `scale` turns grid units
        // back into canvas pixels, which keeps the anti-aliased edge one pixel wide; at scale 2,
        // one grid unit is 2 pixels. `scale` must be positive.
        return s((x - cx) / scale + 8.0f, (y - cy) / scale + 8.0f) * scale;
    };
}

Shape mirrored(Shape s, float width)
{
    return [s = std::move(s), width](float x, float y) { return s(width - x, y); };
}

} // namespace shape

AtlasCanvas::AtlasCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0.0f)
{
}

void AtlasCanvas::blend(int x, int y, const Rgba& colour, float cover)
{
    // Shapes and callers may reach past the edges; those pixels are dropped.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    const float a = clamp01(colour.a) * clamp01(cover);
    if (a <= 0)
        return;
    // Source-over with premultiplied values: white at alpha 0.5 over opaque black gives 0.5 in
    // each colour and 0.5 + 0.5 = 1 in alpha.
    float* p = at(x, y);
    const float keep = 1.0f - a;
    p[0] = colour.r * a + p[0] * keep;
    p[1] = colour.g * a + p[1] * keep;
    p[2] = colour.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void AtlasCanvas::fill(const Shape& s, const Rgba& colour)
{
    fill(s, [&colour](float, float) { return colour; });
}

void AtlasCanvas::fill(const Shape& s, const Paint& paint)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float c = coverage(s(fx, fy));
            if (c > 0)
                blend(x, y, paint(fx, fy), c);
        }
    }
}

void AtlasCanvas::fillSoft(const Shape& s, const Rgba& colour, float spread)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float d = s(x + 0.5f, y + 0.5f);
            float c = 1.0f;
            if (d > 0) {
                // Falls off with the square of the remaining distance: with a spread of 8, a pixel
                // 4 away gets 0.5 * 0.5 = 0.25.
                const float t = clamp01(1.0f - d / spread);
                c = t * t;
            }
            blend(x, y, colour, c);
        }
    }
}

void AtlasCanvas::shade(const std::function<float(float x, float y)>& cover, const Rgba& colour)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x)
            blend(x, y, colour, cover(x + 0.5f, y + 0.5f));
    }
}

// Overwrites instead of blending, and checks no bounds: both points must lie on the canvas.
void AtlasCanvas::copyPixel(int sx, int sy, int dx, int dy)
{
    std::copy_n(at(sx, sy), 4, at(dx, dy));
}

void AtlasCanvas::copyFrom(const AtlasCanvas& source, int sx, int sy, int w, int h, int dx, int dy,
    bool mirrorX)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Mirrored, column 0 of a region 4 wide reads source column sx + 3. Pixels outside
            // either canvas are skipped and leave the target as it was. When a canvas copies from
            // itself, overlapping regions may read pixels already replaced.
            const int fromX = sx + (mirrorX ? w - 1 - x : x), fromY = sy + y;
            const int toX = dx + x, toY = dy + y;
            if (fromX < 0 || fromY < 0 || fromX >= source.width_ || fromY >= source.height_)
                continue;
            if (toX < 0 || toY < 0 || toX >= width_ || toY >= height_)
                continue;
            std::copy_n(source.at(fromX, fromY), 4, at(toX, toY));
        }
    }
}

float AtlasCanvas::alphaAt(int x, int y) const
{
    return at(x, y)[3];
}

bool AtlasCanvas::isFullyTransparent() const
{
    for (size_t i = 3; i < pixels_.size(); i += 4) {
        // Alpha below half a step of 1/255 rounds to 0 in writePng(), so this matches what the
        // file would hold.
        if (pixels_[i] >= 0.5f / 255.0f)
            return false;
    }
    return true;
}

// `error` may be null and is set only on failure. A failed write leaves the unfinished file in
// place.
bool AtlasCanvas::writePng(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const float a = clamp01(pixels_[i + 3]);
        const auto a8 = static_cast<uint8_t>(std::lround(a * 255.0f));
        // Skips a division by zero or by a tiny alpha, and gives every clear pixel the same four
        // zero bytes.
        if (a8 == 0) {
            std::fill_n(&bytes[i], 4, 0);
            continue;
        }
        // Undoes the premultiplication: 0.25 at alpha 0.5 becomes 0.5, stored as 128. The clamp
        // catches ratios that rounding pushes above 1.
        for (int k = 0; k < 3; ++k)
            bytes[i + k] = static_cast<uint8_t>(std::lround(clamp01(pixels_[i + k] / a) * 255.0f));
        bytes[i + 3] = a8;
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    char message[messageSize] = "";
    bool written = writeRows(file, width_, height_, bytes.data(), message);
    // Buffered data may reach the disk only on closing, so a full disk can first show here. The
    // file is closed in either case, but an earlier libpng message is kept.
    if (std::fclose(file) != 0 && written) {
        std::snprintf(message, messageSize, "%s", std::strerror(errno));
        written = false;
    }
    if (!written && error)
        *error = message;
    return written;
}

} // namespace tesvara::atlas
