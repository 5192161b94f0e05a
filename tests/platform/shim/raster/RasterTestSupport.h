#pragma once

// A frame with the viewer window's projection, for the rasteriser's tests and
// benchmark: world units on the plane at depth 1, x from -1 to 1 across the
// frame, y growing downwards, shifted by half a pixel as the software back
// end's viewport is.

#include "platform/shim/raster/FrameBuffer.h"
#include "platform/shim/raster/Rasterizer.h"

#include <cmath>

namespace tesvara::test {

// Column-major 4x4 matrix, column vectors.
struct TestMatrix {
    float m[16];

    static TestMatrix identity()
    {
        TestMatrix r = {};
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }
    static TestMatrix translation(float x, float y, float z)
    {
        TestMatrix r = identity();
        r.m[12] = x;
        r.m[13] = y;
        r.m[14] = z;
        return r;
    }
    static TestMatrix rotationX(float radians)
    {
        TestMatrix r = identity();
        float c = std::cos(radians), s = std::sin(radians);
        r.m[5] = c;
        r.m[6] = s;
        r.m[9] = -s;
        r.m[10] = c;
        return r;
    }
    static TestMatrix rotationY(float radians)
    {
        TestMatrix r = identity();
        float c = std::cos(radians), s = std::sin(radians);
        r.m[0] = c;
        r.m[2] = -s;
        r.m[8] = s;
        r.m[10] = c;
        return r;
    }
    static TestMatrix frustum(float l, float r, float b, float t, float n, float f)
    {
        TestMatrix p = {};
        p.m[0] = 2 * n / (r - l);
        p.m[5] = 2 * n / (t - b);
        p.m[8] = (r + l) / (r - l);
        p.m[9] = (t + b) / (t - b);
        p.m[10] = -(f + n) / (f - n);
        p.m[11] = -1;
        p.m[14] = -2 * f * n / (f - n);
        return p;
    }
    TestMatrix operator*(const TestMatrix& o) const
    {
        TestMatrix r = {};
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                for (int k = 0; k < 4; ++k)
                    r.m[4 * c + row] += m[4 * k + row] * o.m[4 * c + k];
        return r;
    }
};

class TestCanvas {
public:
    TestCanvas(int width, int height)
        : width_(width), height_(height), frame_(shim::FrameBuffer::open(width, height))
    {
        raster.setFrameBuffer(frame_->pixels(), frame_->pitch(), width, height);
        raster.setViewport(0, 0, width, height);
        // The viewer window's frustum: the plane at depth 1 spans x -1..1 and
        // y -h/w..h/w, top row first; then the back end's half-pixel shift.
        float d = 0.001f * height / width;
        float p = width / 2.0f;
        TestMatrix projection = TestMatrix::frustum(-0.001f, 0.001f, d, -d, 0.001f, 100.0f) *
                                TestMatrix::translation(-0.5f / p, -0.5f / p, 0.0f);
        raster.setProjectionTransformMatrix(projection.m);
        setWorld(TestMatrix::identity());
    }

    // The world matrix applied after moving the plane z = 0 to depth 1.
    void setWorld(const TestMatrix& world)
    {
        TestMatrix m = TestMatrix::translation(0.0f, 0.0f, -1.0f) * world;
        raster.setWorldTransformMatrix(m.m);
    }
    // Eye coordinates, untransformed.
    void setEyeSpace() { raster.setWorldTransformMatrix(nullptr); }

    float worldX(float px) const { return 2.0f * px / width_ - 1.0f; }
    float worldY(float py) const { return (py - height_ / 2.0f) * 2.0f / width_; }

    // A quad over the window rectangle (x0, y0)-(x1, y1), given in pixel
    // edges, with texture corners (u0, v0)-(u1, v1), in the current diffuse.
    void drawPixelRect(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0,
                       float u1 = 1, float v1 = 1)
    {
        const uint32_t c = raster.diffuse();
        const shim::Rasterizer::Vertex corners[4] = {
            {worldX(x0), worldY(y1), 0, u0, v1, c},
            {worldX(x1), worldY(y1), 0, u1, v1, c},
            {worldX(x1), worldY(y0), 0, u1, v0, c},
            {worldX(x0), worldY(y0), 0, u0, v0, c},
        };
        raster.drawQuad(corners);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t at(int x, int y) const { return frame_->pixel(x, y); }
    shim::FrameBuffer& frame() { return *frame_; }

    shim::Rasterizer raster;

private:
    int width_, height_;
    boost::shared_ptr<shim::FrameBuffer> frame_;
};

} // namespace tesvara::test
