// test-labels: platform-window
#include "platform/shim/raster/ArgbColor.h"
#include "platform/shim/raster/Rasterizer.h"
#include "platform/shim/raster/RasterTestSupport.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::TestCanvas;
using tesvara::test::TestMatrix;

namespace {

// Every pixel against an expectation; describes the first few mismatches.
std::string mismatches(const TestCanvas& canvas, const std::function<uint32_t(int, int)>& expected)
{
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.at(x, y) != expected(x, y) && count++ < 5)
                out << "(" << x << ", " << y << ") is " << std::hex << canvas.at(x, y)
                    << " not " << expected(x, y) << std::dec << "; ";
    if (count)
        out << count << " pixels differ";
    return out.str();
}

// Pixels x0..x1-1, y0..y1-1 hold `inside`, all others `outside`.
std::function<uint32_t(int, int)> rect(int x0, int y0, int x1, int y1, uint32_t inside,
                                       uint32_t outside = 0)
{
    return [=](int x, int y) { return (x >= x0 && x < x1 && y >= y0 && y < y1) ? inside : outside; };
}

// A texture whose texel (x, y) holds x in green and y in blue.
std::vector<uint32_t> coordinateTexture(int size)
{
    std::vector<uint32_t> texels(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texels[y * size + x] = packArgb(255, 0, x, y);
    return texels;
}

constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t background = 0xFF800000;

} // namespace

// --- Coverage ----------------------------------------------------------------

TEST(RasterCoverage, QuadOnPixelEdgesCoversExactlyItsPixels)
{
    TestCanvas canvas(16, 12);
    canvas.drawPixelRect(3, 2, 11, 7);
    EXPECT_EQ(mismatches(canvas, rect(3, 2, 11, 7, white)), "");
}

TEST(RasterCoverage, EdgesThroughPixelCentresFollowTheTopLeftRule)
{
    // Pixel centres lie at half-pixel window positions: a left or top edge
    // through a centre takes the pixel, a right or bottom edge does not.
    struct Case {
        float x0, y0, x1, y1;
        int px0, py0, px1, py1; // expected pixels, half-open
    } cases[] = {
        {2.3f, 1.7f, 6.5f, 5.5f, 2, 2, 6, 5},
        {2.5f, 2.5f, 4.5f, 4.5f, 2, 2, 4, 4},
        {0.5f, 0.5f, 1.5f, 1.5f, 0, 0, 1, 1},
        {1.0f, 1.0f, 1.4f, 5.0f, 0, 0, 0, 0},   // no centre inside
        {-4.0f, -3.0f, 3.2f, 2.6f, 0, 0, 3, 3}, // partly off the frame
    };
    for (const Case& c : cases) {
        TestCanvas canvas(16, 12);
        canvas.drawPixelRect(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(mismatches(canvas, rect(c.px0, c.py0, c.px1, c.py1, white)), "")
            << "quad (" << c.x0 << ", " << c.y0 << ")-(" << c.x1 << ", " << c.y1 << ")";
    }
}

TEST(RasterCoverage, QuadsSharingEdgesDrawEveryPixelExactlyOnce)
{
    // A 3 x 3 grid of quads over (1, 1)-(25, 19), inner corners moved off the
    // grid (one onto a pixel centre), drawn additively: a pixel drawn twice
    // would be 0x80, a gap 0.
    TestCanvas canvas(28, 22);
    canvas.raster.blendEnable();
    canvas.raster.setSrcBlend(BlendOne);
    canvas.raster.setDestBlend(BlendOne);
    canvas.raster.setDiffuse(0x40404040);

    float nodeX[4][4], nodeY[4][4];
    const float jitter[4][2] = {{0.37f, -0.21f}, {0.5f, 0.5f}, {-0.13f, 0.44f}, {0.25f, -0.5f}};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            nodeX[j][i] = 1.0f + 8.0f * i;
            nodeY[j][i] = 1.0f + 6.0f * j;
            if (i > 0 && i < 3 && j > 0 && j < 3) {
                const float* d = jitter[(j - 1) * 2 + (i - 1)];
                nodeX[j][i] += d[0];
                nodeY[j][i] += d[1];
            }
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            auto corner = [&](int jj, int ii) {
                return Rasterizer::Vertex{canvas.worldX(nodeX[jj][ii]), canvas.worldY(nodeY[jj][ii]),
                                          0, 0, 0, 0x40404040};
            };
            Rasterizer::Vertex quad[4] = {corner(j + 1, i), corner(j + 1, i + 1), corner(j, i + 1),
                                          corner(j, i)};
            canvas.raster.drawQuad(quad);
        }
    EXPECT_EQ(mismatches(canvas, rect(1, 1, 25, 19, 0x40404040)), "");
}

TEST(RasterCoverage, CornersInAnyWindingAreDrawn)
{
    TestCanvas canvas(8, 8);
    const float x0 = canvas.worldX(1), x1 = canvas.worldX(5);
    const float y0 = canvas.worldY(2), y1 = canvas.worldY(6);
    Rasterizer::Vertex reversed[4] = {
        {x0, y0, 0, 0, 0, white}, {x1, y0, 0, 0, 0, white},
        {x1, y1, 0, 0, 0, white}, {x0, y1, 0, 0, 0, white}};
    canvas.raster.drawQuad(reversed);
    EXPECT_EQ(mismatches(canvas, rect(1, 2, 5, 6, white)), "");
}

TEST(RasterCoverage, HugeQuadIsCutToWhatCanBeSeen)
{
    // Corners millions of pixels away: only the part near the frame is
    // rasterised, in the same exact arithmetic.
    TestCanvas canvas(32, 24);
    canvas.setEyeSpace();
    const Rasterizer::Vertex huge[4] = {
        {-1e6f, 1e6f, -1, 0, 0, white}, {1e6f, 1e6f, -1, 0, 0, white},
        {1e6f, -1e6f, -1, 0, 0, white}, {-1e6f, -1e6f, -1, 0, 0, white}};
    canvas.raster.drawQuad(huge);
    EXPECT_EQ(mismatches(canvas, rect(0, 0, 32, 24, white)), "");
}

// --- Viewport, scissor and clearing ------------------------------------------------

TEST(RasterClip, ViewportPlacesTheWorldInItsRectangle)
{
    TestCanvas canvas(32, 24);
    canvas.raster.setViewport(8, 4, 16, 12);
    canvas.raster.clearViewport(ClearColor, background, 1.0f, 0);
    EXPECT_EQ(mismatches(canvas, rect(8, 4, 24, 16, background)), "");

    // Normalised coordinates -1..1 fill the viewport.
    canvas.raster.setProjectionTransformMatrix(nullptr);
    canvas.raster.setWorldTransformMatrix(nullptr);
    const Rasterizer::Vertex full[4] = {
        {-1, -1, 0, 0, 0, white}, {1, -1, 0, 0, 0, white}, {1, 1, 0, 0, 0, white}, {-1, 1, 0, 0, 0, white}};
    canvas.raster.drawQuad(full);
    EXPECT_EQ(mismatches(canvas, rect(8, 4, 24, 16, white)), "");
}

TEST(RasterClip, ScissorLimitsDrawingAndClearing)
{
    struct Case {
        int x, y, w, h;
        int px0, py0, px1, py1;
    } cases[] = {
        {5, 3, 6, 4, 5, 3, 11, 7},
        {-3, -2, 6, 5, 0, 0, 3, 3},   // partly off the frame
        {14, 9, 100, 100, 14, 9, 16, 12},
        {4, 4, 0, 3, 0, 0, 0, 0},     // empty
    };
    for (const Case& c : cases) {
        TestCanvas canvas(16, 12);
        canvas.raster.setScissor(c.x, c.y, c.w, c.h);
        canvas.raster.scissorEnable();
        canvas.raster.clearViewport(ClearColor, background, 1.0f, 0);
        EXPECT_EQ(mismatches(canvas, rect(c.px0, c.py0, c.px1, c.py1, background)), "")
            << "clear in scissor " << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
        canvas.drawPixelRect(-10, -10, 30, 30);
        EXPECT_EQ(mismatches(canvas, rect(c.px0, c.py0, c.px1, c.py1, white)), "")
            << "quad in scissor " << c.x << ", " << c.y << ", " << c.w << ", " << c.h;

        canvas.raster.scissorDisable();
        canvas.drawPixelRect(0, 0, 16, 12);
        EXPECT_EQ(mismatches(canvas, rect(0, 0, 16, 12, white)), "");
    }
}

// --- Blending ----------------------------------------------------------------------

TEST(RasterBlend, EachModeCombinesSourceAndFrame)
{
    struct Case {
        const char* name;
        bool enabled;
        int src, dest;
        uint32_t source, frame, expected;
    } cases[] = {
        {"off (replace)", false, BlendOne, BlendInvSrcAlpha, 0x80402010, 0xFF808080, 0x80402010},
        {"premultiplied over", true, BlendOne, BlendInvSrcAlpha, 0x80402010, 0xFF808080, 0xFF806050},
        {"straight over", true, BlendSrcAlpha, BlendInvSrcAlpha, 0x80FF0000, 0xFF0000FF, 0xBF80007F},
        {"additive, clamped", true, BlendOne, BlendOne, 0x40A01020, 0x80808080, 0xC0FF90A0},
        {"inverse frame alpha", true, BlendInvDestAlpha, BlendZero, 0xFF204080, 0x40112233, 0xBF183060},
        {"multiply", true, BlendZero, BlendSrcColor, 0x80FF8000, 0xFF204080, 0x80202000},
        {"other pair", true, BlendSrcAlpha, BlendOne, 0x80400000, 0x10101010, 0x50301010},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(6, 4);
        canvas.raster.clearViewport(ClearColor, c.frame, 1.0f, 0);
        if (c.enabled)
            canvas.raster.blendEnable();
        ASSERT_TRUE(canvas.raster.setSrcBlend(c.src));
        ASSERT_TRUE(canvas.raster.setDestBlend(c.dest));
        canvas.raster.setDiffuse(c.source);
        canvas.drawPixelRect(1, 1, 5, 3);
        EXPECT_EQ(mismatches(canvas, rect(1, 1, 5, 3, c.expected, c.frame)), "") << c.name;
    }
}

TEST(RasterBlend, UnknownFactorIsRefusedAndLeavesTheMode)
{
    TestCanvas canvas(4, 4);
    canvas.raster.clearViewport(ClearColor, 0xFF000000, 1.0f, 0);
    canvas.raster.blendEnable();
    canvas.raster.setSrcBlend(BlendOne);
    canvas.raster.setDestBlend(BlendOne);
    EXPECT_FALSE(canvas.raster.setSrcBlend(3));
    EXPECT_FALSE(canvas.raster.setDestBlend(42));
    canvas.raster.setDiffuse(0x00102030);
    canvas.drawPixelRect(0, 0, 4, 4);
    EXPECT_EQ(canvas.at(2, 2), 0xFF102030u);
}

// --- Texturing ---------------------------------------------------------------------

TEST(RasterTexture, TextureAtItsOwnSizeLandsTexelOnPixel)
{
    // What the half-pixel shift is for: a bitmap drawn at its size is copied.
    std::vector<uint32_t> texels(16 * 8);
    uint32_t seed = 12345;
    for (uint32_t& t : texels) {
        seed = seed * 1103515245 + 12345;
        t = seed;
    }
    for (int filter : {FilterNearest, FilterBilinear}) {
        TestCanvas canvas(24, 14);
        canvas.raster.setTexture(0, TextureArgb8888, 16, 8, texels.data());
        canvas.raster.setTextureFilter(0, filter);
        canvas.drawPixelRect(3, 2, 19, 10);
        EXPECT_EQ(mismatches(canvas,
                             [&](int x, int y) {
                                 bool inside = x >= 3 && x < 19 && y >= 2 && y < 10;
                                 return inside ? texels[(y - 2) * 16 + (x - 3)] : 0u;
                             }),
                  "")
            << "filter " << filter;
    }
}

TEST(RasterTexture, BilinearMagnificationBlendsNeighbours)
{
    // Two texels, black and white, stretched over eight pixels; outside the
    // texel centres the edge texels are repeated.
    const uint32_t row[2] = {0xFF000000, 0xFFFFFFFF};
    TestCanvas canvas(8, 2);
    canvas.raster.setTexture(0, TextureArgb8888, 2, 1, row);
    canvas.raster.setTextureFilter(0, FilterBilinear);
    canvas.drawPixelRect(0, 0, 8, 1);
    const uint32_t grey[8] = {0, 0, 32, 96, 159, 223, 255, 255};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.at(x, 0), 0xFF000000 | grey[x] * 0x010101) << "pixel " << x;

    // 2 x 2 texels over 4 x 4 pixels: both directions weighted.
    const uint32_t square[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    TestCanvas big(4, 4);
    big.raster.setTexture(0, TextureArgb8888, 2, 2, square);
    big.raster.setTextureFilter(0, FilterBilinear);
    big.drawPixelRect(0, 0, 4, 4);
    EXPECT_EQ(big.at(0, 0), 0xFF000000u);
    EXPECT_EQ(big.at(1, 1), 0xFF303010u);
    EXPECT_EQ(big.at(2, 1), 0xFF8F1030u);
    EXPECT_EQ(big.at(3, 3), 0xFF0000FFu);

    // The same with point sampling takes the nearest texel.
    big.raster.setTextureFilter(0, FilterNearest);
    big.drawPixelRect(0, 0, 4, 4);
    EXPECT_EQ(big.at(1, 1), 0xFF000000u);
    EXPECT_EQ(big.at(2, 1), 0xFFFF0000u);
    EXPECT_EQ(big.at(1, 2), 0xFF00FF00u);
}

TEST(RasterTexture, TexelIsTintedByTheDiffuseColour)
{
    const uint32_t texel = 0xFF80FF40;
    TestCanvas canvas(4, 4);
    canvas.raster.setTexture(0, TextureArgb8888, 1, 1, &texel);
    canvas.raster.setDiffuse(0x80808080); // premultiplied half white
    canvas.drawPixelRect(0, 0, 4, 4);
    EXPECT_EQ(canvas.at(1, 1), 0x80408020u);

    // Untextured again after the texture is taken away.
    canvas.raster.setTexture(0, TextureNone, 0, 0, nullptr);
    canvas.raster.setDiffuse(0xFF112233);
    canvas.drawPixelRect(0, 0, 4, 4);
    EXPECT_EQ(canvas.at(1, 1), 0xFF112233u);
}

TEST(RasterTexture, UnsupportedTexturesAreRefused)
{
    const uint32_t texel = 0xFFFFFFFF;
    Rasterizer raster;
    EXPECT_FALSE(raster.setTexture(1, TextureArgb8888, 1, 1, &texel));
    EXPECT_FALSE(raster.setTexture(0, 7, 1, 1, &texel));
    EXPECT_FALSE(raster.setTexture(0, TextureArgb8888, 0, 4, &texel));
    EXPECT_FALSE(raster.setTexture(0, TextureArgb8888, Rasterizer::maxTextureSize + 1, 1, &texel));
    EXPECT_TRUE(raster.setTexture(0, TextureNone, 0, 0, nullptr));
}

// --- Perspective and clipping --------------------------------------------------------------

namespace {

// Where the ray through the centre of pixel (i, j) meets a quad spanned by
// two corner-to-corner axes, in the quad's (u, v), solved in double from the
// geometry alone: eye + t·ray = origin + u·U + v·V. The back end's half-pixel
// shift moves eye-space points, so the rays start half a pixel (at depth 1)
// from the eye and pass through whole-numbered frame positions.
struct Hit {
    bool ok;
    double u, v, t;
};

Hit intersect(const TestCanvas& c, int i, int j, const double origin[3], const double U[3],
              const double V[3])
{
    const double halfPixel = 1.0 / c.width();
    const double eye[3] = {halfPixel, halfPixel, 0.0};
    const double ray[3] = {2.0 * i / c.width() - 1.0, (2.0 * j - c.height()) / c.width(), -1.0};
    auto det = [](const double a[3], const double b[3], const double d[3]) {
        return a[0] * (b[1] * d[2] - b[2] * d[1]) - b[0] * (a[1] * d[2] - a[2] * d[1]) +
               d[0] * (a[1] * b[2] - a[2] * b[1]);
    };
    const double negRay[3] = {-ray[0], -ray[1], -ray[2]};
    const double rhs[3] = {eye[0] - origin[0], eye[1] - origin[1], eye[2] - origin[2]};
    double D = det(U, V, negRay);
    if (std::fabs(D) < 1e-12)
        return {false, 0, 0, 0};
    return {true, det(rhs, V, negRay) / D, det(U, rhs, negRay) / D, det(U, V, rhs) / D};
}

bool nearWhole(double x, double tolerance)
{
    return std::fabs(x - std::round(x)) < tolerance;
}

// Every pixel whose centre sees the quad clearly inside (and in front of
// `nearest`) shows the texel of the coordinate texture that the exact
// perspective mapping gives; every pixel that clearly misses it is
// untouched. Returns the number of texels checked.
int checkPerspective(const TestCanvas& canvas, int textureSize, const double origin[3],
                     const double U[3], const double V[3], double nearest, std::string& errors)
{
    const double edge = 0.02, texelTolerance = 0.03;
    int checked = 0, failures = 0;
    std::ostringstream out;
    for (int j = 0; j < canvas.height(); ++j)
        for (int i = 0; i < canvas.width(); ++i) {
            Hit h = intersect(canvas, i, j, origin, U, V);
            const uint32_t got = canvas.at(i, j);
            bool inside = h.ok && h.t > nearest * (1 + edge) && h.u > edge && h.u < 1 - edge &&
                          h.v > edge && h.v < 1 - edge;
            bool outside = !h.ok || h.t < nearest * (1 - edge) || h.u < -edge || h.u > 1 + edge ||
                           h.v < -edge || h.v > 1 + edge;
            if (outside && got != 0) {
                if (failures++ < 5)
                    out << "(" << i << ", " << j << ") drawn outside the quad; ";
            } else if (inside) {
                double s = h.u * textureSize, t = h.v * textureSize;
                if (got == 0) {
                    if (failures++ < 5)
                        out << "(" << i << ", " << j << ") not drawn; ";
                } else if (!nearWhole(s, texelTolerance) && !nearWhole(t, texelTolerance)) {
                    ++checked;
                    uint32_t expected = packArgb(255, 0, int(std::floor(s)), int(std::floor(t)));
                    if (got != expected && failures++ < 5)
                        out << "(" << i << ", " << j << ") texel " << argbGreen(got) << ", "
                            << argbBlue(got) << " not " << argbGreen(expected) << ", "
                            << argbBlue(expected) << "; ";
                }
            }
        }
    if (failures)
        out << failures << " failures";
    errors = out.str();
    return checked;
}

} // namespace

TEST(RasterPerspective, TiltedQuadMapsTexelsByDepth)
{
    const int size = 32;
    const std::vector<uint32_t> texels = coordinateTexture(size);
    TestCanvas canvas(96, 72);
    canvas.raster.setTexture(0, TextureArgb8888, size, size, texels.data());
    canvas.raster.setTextureFilter(0, FilterNearest);
    // A unit quad tipped back by 63 degrees about its horizontal axis: its
    // top half is about twice as far away as its bottom half.
    const float angle = 1.1f;
    canvas.setEyeSpace();
    const TestMatrix place = TestMatrix::translation(0.0f, 0.05f, -1.3f) * TestMatrix::rotationX(angle);
    canvas.raster.setWorldTransformMatrix(place.m);
    const Rasterizer::Vertex quad[4] = {
        {-0.6f, 0.6f, 0, 0, 1, white}, {0.6f, 0.6f, 0, 1, 1, white},
        {0.6f, -0.6f, 0, 1, 0, white}, {-0.6f, -0.6f, 0, 0, 0, white}};
    canvas.raster.drawQuad(quad);

    // Corner (u, v) = (0, 0) is local (-0.6, -0.6); the axes span 1.2.
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    const double origin[3] = {-0.6, 0.05 + (-0.6) * c, -1.3 + (-0.6) * s};
    const double U[3] = {1.2, 0, 0};
    const double V[3] = {0, 1.2 * c, 1.2 * s};
    std::string errors;
    int checked = checkPerspective(canvas, size, origin, U, V, 0.0, errors);
    EXPECT_EQ(errors, "");
    EXPECT_GT(checked, 500);
}

TEST(RasterPerspective, QuadThroughTheNearPlaneIsCutThere)
{
    // A floor from 4 units ahead to 2 units behind the eye, below eye level
    // (the eye here being where the half-pixel shift puts it). At 0.3 below
    // the cut lies far below the frame; at 0.0002 below it crosses the frame,
    // so the floor must stop where it passes the near plane.
    const int size = 32;
    const std::vector<uint32_t> texels = coordinateTexture(size);
    for (float drop : {0.3f, 0.0002f}) {
        TestCanvas canvas(96, 72);
        const float height = 1.0f / canvas.width() + drop;
        canvas.setEyeSpace();
        canvas.raster.setTexture(0, TextureArgb8888, size, size, texels.data());
        canvas.raster.setTextureFilter(0, FilterNearest);
        const Rasterizer::Vertex floor[4] = {
            {-1, height, 2, 0, 1, white}, {1, height, 2, 1, 1, white},
            {1, height, -4, 1, 0, white}, {-1, height, -4, 0, 0, white}};
        canvas.raster.drawQuad(floor);

        const double origin[3] = {-1, height, -4};
        const double U[3] = {2, 0, 0};
        const double V[3] = {0, 0, 6};
        std::string errors;
        int checked = checkPerspective(canvas, size, origin, U, V, 0.001, errors);
        EXPECT_EQ(errors, "") << "floor at " << drop;
        EXPECT_GT(checked, 300) << "floor at " << drop;
    }
}

TEST(RasterPerspective, QuadBehindTheEyeDrawsNothing)
{
    TestCanvas canvas(32, 24);
    canvas.setEyeSpace();
    const Rasterizer::Vertex behind[4] = {
        {-1, 1, 2, 0, 1, white}, {1, 1, 2, 1, 1, white}, {1, -1, 0.5f, 1, 0, white}, {-1, -1, 0.5f, 0, 0, white}};
    canvas.raster.drawQuad(behind);
    EXPECT_EQ(mismatches(canvas, rect(0, 0, 0, 0, 0)), "");
}

// --- The back end's calling forms -------------------------------------------------------------

TEST(RasterImmediate, CornerColoursAreInterpolatedAndTheLastStays)
{
    // The coloured-bitmap form: per corner a colour, a texture coordinate and
    // a position; red rises from 0 at the left edge to 255 at the right.
    const uint32_t texel = 0xFFFFFFFF;
    TestCanvas canvas(8, 4);
    canvas.raster.setTexture(0, TextureArgb8888, 1, 1, &texel);
    canvas.raster.setTextureFilter(0, FilterBilinear);
    const float left[4] = {0, 0, 0, 1}, right[4] = {1, 0, 0, 1};
    const float* colours[4] = {left, right, right, left};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float xyz[4][3] = {{-1, 0.5f, 0}, {1, 0.5f, 0}, {1, -0.5f, 0}, {-1, -0.5f, 0}};
    ASSERT_TRUE(canvas.raster.beginPrimitive(PrimitiveQuadList));
    for (int i = 0; i < 4; ++i) {
        canvas.raster.setDiffuse(makeArgbFromRgba(colours[i]));
        canvas.raster.texCoord2fv(0, uv[i]);
        canvas.raster.vertex3fv(xyz[i]);
    }
    canvas.raster.endPrimitive();

    const uint32_t red[8] = {16, 48, 80, 112, 143, 175, 207, 239};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.at(x, y), 0xFF000000 | red[x] << 16) << x << ", " << y;
    EXPECT_EQ(canvas.raster.diffuse(), 0xFF000000u);
    EXPECT_FALSE(canvas.raster.beginPrimitive(4));
}

namespace {

// The layout the software back end declares for its stream: u, v, x, y, z.
const uint8_t backEndStream[16] = {0x00, 0x00, 0x00, 0x20, 0x05, 0x02, 0x00, 0x00,
                                   0x00, 0x03, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF};

struct StreamVertex {
    float u, v, x, y, z;
};

void appendQuad(std::vector<StreamVertex>& stream, const TestCanvas& c, float x0, float y0,
                float x1, float y1)
{
    stream.push_back({0, 1, c.worldX(x0), c.worldY(y1), 0});
    stream.push_back({1, 1, c.worldX(x1), c.worldY(y1), 0});
    stream.push_back({1, 0, c.worldX(x1), c.worldY(y0), 0});
    stream.push_back({0, 0, c.worldX(x0), c.worldY(y0), 0});
}

} // namespace

TEST(RasterStream, StreamedQuadsDrawWithTheCurrentTextureAndColour)
{
    TestCanvas canvas(16, 8);
    const uint32_t texel = 0xFFFFFFFF;
    canvas.raster.setTexture(0, TextureArgb8888, 1, 1, &texel);
    canvas.raster.setDiffuse(0xFF00FF00);
    ASSERT_TRUE(canvas.raster.setStreamDefinition(backEndStream, sizeof backEndStream));

    std::vector<StreamVertex> stream;
    appendQuad(stream, canvas, 1, 1, 4, 4);
    appendQuad(stream, canvas, 6, 2, 9, 5);
    stream.push_back({0, 0, canvas.worldX(12), canvas.worldY(0), 0}); // half a quad
    stream.push_back({0, 0, canvas.worldX(16), canvas.worldY(8), 0});
    canvas.raster.setStream(0, stream.data(), stream.size() * sizeof(StreamVertex));
    canvas.raster.drawPrimitiveStream(PrimitiveQuadList, 10);
    EXPECT_EQ(mismatches(canvas,
                         [](int x, int y) {
                             bool a = x >= 1 && x < 4 && y >= 1 && y < 4;
                             bool b = x >= 6 && x < 9 && y >= 2 && y < 5;
                             return (a || b) ? 0xFF00FF00u : 0u;
                         }),
              "");
}

TEST(RasterStream, DrawingStopsAtTheEndOfTheStream)
{
    TestCanvas canvas(16, 8);
    ASSERT_TRUE(canvas.raster.setStreamDefinition(backEndStream, sizeof backEndStream));
    std::vector<StreamVertex> stream;
    appendQuad(stream, canvas, 1, 1, 4, 4);
    appendQuad(stream, canvas, 6, 2, 9, 5);
    // Only the first six vertices are handed over: the second quad is not
    // complete, so it is left out rather than read past the stream.
    canvas.raster.setStream(0, stream.data(), 6 * sizeof(StreamVertex));
    canvas.raster.drawPrimitiveStream(PrimitiveQuadList, 8);
    EXPECT_EQ(mismatches(canvas, rect(1, 1, 4, 4, white)), "");
}

TEST(RasterStream, OtherLayoutsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no terminator", {0, 0, 0, 0x20, 5, 2, 0, 0, 0, 3, 0, 0x40}},
        {"three texture coordinates", {0, 0, 0, 0x20, 5, 3, 0, 0, 0, 3, 0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"stage 1", {1, 0, 0, 0x20, 5, 2, 0, 0, 0, 3, 0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"no position", {0, 0, 0, 0x20, 5, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"unknown element", {0, 0, 0, 0x10, 0, 3, 0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"cut inside an element", {0, 0, 0, 0x20}},
    };
    for (const Case& c : cases) {
        Rasterizer raster;
        EXPECT_FALSE(raster.setStreamDefinition(c.bytes.data(), c.bytes.size())) << c.name;
    }
    Rasterizer raster;
    EXPECT_TRUE(raster.setStreamDefinition(backEndStream, sizeof backEndStream));
}

// --- Colours ---------------------------------------------------------------------------------

TEST(RasterColor, ComponentsRoundAndClamp)
{
    EXPECT_EQ(makeArgb(1, 0.5f, 0.25f, 0), 0xFF804000u);
    EXPECT_EQ(makeArgb(2, -1, std::nanf(""), 1), 0xFF0000FFu);
    const float rgba[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    EXPECT_EQ(makeArgbFromRgba(rgba), makeArgb(0.8f, 0.2f, 0.4f, 0.6f));
}

// --- A whole picture -------------------------------------------------------------------------

TEST(RasterGolden, SmallSceneMatchesItsPicture)
{
    // The operations together, as a person can check them by eye: a
    // checkerboard tilted away in perspective, a translucent colour over it,
    // a shaded additive band and a scissored block.
    TestCanvas canvas(96, 64);
    canvas.raster.clearViewport(ClearColor, 0xFF202830, 1.0f, 0);

    std::vector<uint32_t> checker(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            checker[y * 16 + x] = ((x / 4 + y / 4) % 2) ? 0xFFE0E0E0 : 0xFF3060A0;
    canvas.raster.setTexture(0, TextureArgb8888, 16, 16, checker.data());
    canvas.raster.setTextureFilter(0, FilterBilinear);
    canvas.raster.blendEnable();
    canvas.raster.setSrcBlend(BlendOne);
    canvas.raster.setDestBlend(BlendInvSrcAlpha);
    canvas.setWorld(TestMatrix::rotationY(0.7f) * TestMatrix::rotationX(0.3f));
    const Rasterizer::Vertex board[4] = {
        {-0.45f, 0.3f, 0, 0, 1, white}, {0.45f, 0.3f, 0, 1, 1, white},
        {0.45f, -0.3f, 0, 1, 0, white}, {-0.45f, -0.3f, 0, 0, 0, white}};
    canvas.raster.drawQuad(board);

    canvas.setWorld(TestMatrix::identity());
    canvas.raster.setTexture(0, TextureNone, 0, 0, nullptr);
    canvas.raster.setDiffuse(makeArgb(0.5f, 0.5f, 0.1f, 0.0f));
    canvas.drawPixelRect(10, 30, 50, 58);

    canvas.raster.setDestBlend(BlendOne);
    const Rasterizer::Vertex band[4] = {
        {canvas.worldX(0), canvas.worldY(12), 0, 0, 0, 0xFF000000},
        {canvas.worldX(96), canvas.worldY(12), 0, 0, 0, 0xFF0000C0},
        {canvas.worldX(96), canvas.worldY(4), 0, 0, 0, 0xFF00C000},
        {canvas.worldX(0), canvas.worldY(4), 0, 0, 0, 0xFF000000}};
    canvas.raster.drawQuad(band);

    canvas.raster.blendDisable();
    canvas.raster.setScissor(70, 40, 12, 8);
    canvas.raster.scissorEnable();
    canvas.raster.setDiffuse(0xFFC04020);
    canvas.drawPixelRect(60, 30, 90, 60);

    EXPECT_TRUE(test::matchesGolden(canvas.frame(), "raster/small-scene.png"));
}
