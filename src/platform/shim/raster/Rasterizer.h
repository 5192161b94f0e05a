#pragma once

// The software rasteriser of the software back end: textured, coloured and
// blended quads in 3-D, drawn into a frame in memory.
//
// Conventions:
// - Matrices are 16 floats, column-major (element (r, c) at 4c + r), applied
//   to column vectors: clip = projection · world · (x, y, z, 1).
// - Clip space is OpenGL's (visible where -w <= x, y, z <= w); normalised
//   y = +1 is the top row of the viewport.
// - Pixel (i, j) is sampled at viewport position (i, j): pixel centres lie on
//   whole numbers. A caller that wants texels on pixel centres shifts its
//   projection by half a pixel, as the software back end's viewport does.
// - Coverage follows the top-left rule, so quads that share an edge never
//   both draw a pixel on it and leave no gap between them.
// - Texture coordinates (u, v) run from 0 to 1 over the whole texture, v = 0
//   at its top row; addresses are clamped to the edge texels. Texel (i, j)
//   has its centre at ((i + 0.5) / width, (j + 0.5) / height).
// - Texture coordinates and colours are interpolated perspective-correctly;
//   polygons are clipped against the near and far planes before projection.
// - Colours are premultiplied 0xAARRGGBB words (ArgbColor.h). A texel is
//   multiplied by the diffuse colour of its quad.
//
// The state (target, transforms, blend, scissor, texture, colour) persists
// between draws, like that of a graphics library. One thread at a time calls
// it. Draws are cut into horizontal bands drawn on a pool of threads, each
// pixel computed exactly as one thread would, so the frame is the same bit
// for bit whatever the thread count. Between beginFrame and endFrame the
// draws are only recorded; endFrame hands the whole frame to the pool at
// once, each band running every draw that reaches it in order, so a frame
// of many small draws costs one hand-over and not one per draw.

#include "platform/shim/raster/BlendStage.h"
#include "platform/shim/raster/SpanKernels.h"
#include "platform/shim/raster/TriangleFiller.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tesvara::shim {

class BandPool;

// Blend factors, numbered as the back end passes them.
enum BlendFactor {
    BlendZero = 0,
    BlendOne = 1,
    BlendSrcColor = 2,
    BlendSrcAlpha = 4,
    BlendInvSrcAlpha = 5,
    BlendInvDestAlpha = 9,
};

enum PrimitiveType { PrimitiveQuadList = 3 };
enum TextureFormat { TextureNone = 0, TextureArgb8888 = 4 };
enum TextureFilter { FilterNearest = 0, FilterBilinear = 1 };
enum ClearFlags { ClearColor = 1 };

class Rasterizer {
public:
    // Largest texture side accepted.
    static constexpr int maxTextureSize = 16384;

    Rasterizer();
    ~Rasterizer();
    Rasterizer(Rasterizer&&) noexcept;
    Rasterizer& operator=(Rasterizer&&) noexcept;

    // --- Threads ---------------------------------------------------------------
    // Threads drawing the bands of a frame, the caller included: at first as
    // many as the machine lets this process run at once (at most
    // maxThreads), 1 on a one-core machine. Values are clamped to
    // 1..maxThreads.
    static constexpr int maxThreads = 16;
    void setThreadCount(int threads);
    int threadCount() const { return threadCount_; }
    // The instructions of the per-pixel loops: at first the widest the CPU
    // runs; a level it cannot run is refused (false).
    bool setSimdLevel(SimdLevel level);
    SimdLevel simdLevel() const { return simdLevel_; }

    // --- Frames ----------------------------------------------------------------
    // From beginFrame, draws and clears are recorded and drawn at endFrame
    // (or an earlier finish). Textures are read then, so their pixels must
    // stay as they were drawn until the frame is finished. Outside a frame
    // every draw is drawn before it returns. Draws still recorded when the
    // rasteriser goes are dropped.
    void beginFrame();
    // Draws what is recorded and stops recording.
    void endFrame();
    // Draws what is recorded so far; a frame goes on recording.
    void finish();
    bool inFrame() const { return inFrame_; }
    // Draws recorded and not yet drawn.
    size_t pendingDrawsForTesting() const { return draws_.size(); }
    // Cuts every finish into this many bands (at most one a row) whatever
    // its size; 0 goes back to choosing from the area and the threads.
    void setBandCountForTesting(int bands) { bandCountForTesting_ = bands; }

    // --- Target and transforms ---------------------------------------------
    // The frame drawn into: width × height pixels, rows `pitch` bytes apart
    // (a multiple of 4, at least width × 4). Null pixels stop all drawing;
    // so does a size or pitch out of range, which answers false. What is
    // recorded for the previous frame is drawn first.
    bool setFrameBuffer(uint32_t* pixels, int pitch, int width, int height);
    // The rectangle of the frame that normalised coordinates -1..1 span.
    void setViewport(int x, int y, int width, int height);
    // Null stands for the identity.
    void setProjectionTransformMatrix(const float* matrix);
    void setWorldTransformMatrix(const float* matrix);

    // --- Blending: dest = src · srcFactor + dest · destFactor --------------
    void blendEnable();
    void blendDisable();
    // False (and no change) for a factor number that is not a BlendFactor.
    bool setSrcBlend(int factor);
    bool setDestBlend(int factor);

    // --- Scissor rectangle in frame pixels, top-left origin ----------------
    void setScissor(int x, int y, int width, int height);
    void scissorEnable();
    void scissorDisable();

    // --- Colour and texture --------------------------------------------------
    // The colour of the vertices that follow, and of streamed quads.
    void setDiffuse(uint32_t argb);
    uint32_t diffuse() const { return diffuse_; }
    // Stage 0 only. TextureNone (or null pixels) draws untextured; otherwise
    // the format must be TextureArgb8888, rows of `width` words, top row
    // first. The pixels are read at each draw, not copied. False for a stage,
    // format or size that is not supported; the stage is then untextured.
    bool setTexture(int stage, int format, int width, int height, const uint32_t* pixels);
    void setTextureFilter(int stage, int filter);

    // --- Clearing ------------------------------------------------------------
    // With ClearColor in flags, sets every pixel of the viewport (within the
    // scissor rectangle while that is on) to the colour. This rasteriser has
    // no depth or stencil buffer, so z and stencil are not used.
    void clearViewport(int flags, uint32_t argb, float z, uint32_t stencil);

    // --- Immediate primitives -------------------------------------------------
    // Vertices between begin and end take the current diffuse colour and
    // texture coordinates; every four make a quad (corners in order around
    // it), drawn at endPrimitive. False for a type other than a quad list.
    bool beginPrimitive(int type);
    void texCoord2fv(int stage, const float* uv);
    void vertex3fv(const float* xyz);
    void endPrimitive();

    // --- Vertex streams -------------------------------------------------------
    // The layout of streamed vertices, as a list of little-endian 32-bit words
    // ending with 0xFFFFFFFF; elements lie packed in the order listed.
    //   0x200000ss, then 0x0000nntt: texture coordinates of stage ss, nn
    //     components of type tt (5: 32-bit float);
    //   0x4000nn00: position, nn 32-bit float components.
    // Supported: stage-0 coordinates of two floats and a position of three,
    // both present. False (and no change) for anything else.
    bool setStreamDefinition(const uint8_t* definition, size_t size);
    // The vertices drawn by drawPrimitiveStream: `size` bytes at `vertices`.
    void setStream(int index, const void* vertices, size_t size);
    // Draws the first `count` vertices of the stream as a quad list in the
    // current diffuse colour; a partial quad at the end is left out.
    void drawPrimitiveStream(int type, int count);

    // A quad (four corners around it) with stage-0 texture coordinates and a
    // diffuse colour per corner. The immediate and stream forms end here.
    struct Vertex {
        float x, y, z;
        float u, v;
        uint32_t diffuse;
    };
    void drawQuad(const Vertex* corners);
    // A triangle of three corners, with the same rules.
    void drawTriangle(const Vertex* corners);

private:
    // A recorded draw: a polygon of `cornerCount` corners from
    // corners_[firstCorner], or with no corners a clear of the fill
    // state's clip rectangle to clearColor.
    struct Draw {
        FillState fill;
        BlendStage blend;
        // Rows the draw may reach, and its width at most.
        int firstRow, endRow;
        int width;
        int firstCorner, cornerCount;
        uint32_t clearColor;
    };
    // Records the draw (of rows firstRow < endRow), and draws it at once
    // outside a frame.
    void submit(const Draw& draw);
    // Rows first..end-1 of every recorded draw, in order.
    void drawRows(int first, int end) const;
    // Three or four corners.
    void drawPolygon(const Vertex* corners, int cornerCount);
    void updateTransform();
    bool clipRect(int& x0, int& y0, int& x1, int& y1) const;
    // Drawing into the target within x0..x1-1, y0..y1-1, untextured.
    FillState targetState(int x0, int y0, int x1, int y1) const;

    int threadCount_ = 1;
    SimdLevel simdLevel_ = bestSimdLevel();
    std::unique_ptr<BandPool> pool_;
    bool inFrame_ = false;
    int bandCountForTesting_ = 0;
    std::vector<Draw> draws_;
    std::vector<ScreenVertex> corners_;

    uint32_t* target_ = nullptr;
    int targetPitchWords_ = 0;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    int viewportX_ = 0, viewportY_ = 0, viewportWidth_ = 0, viewportHeight_ = 0;

    double projection_[16];
    double world_[16];
    double transform_[16];
    bool transformValid_ = false;

    bool blendEnabled_ = false;
    int srcBlend_ = BlendOne;
    int destBlend_ = BlendZero;

    bool scissorEnabled_ = false;
    int scissorX_ = 0, scissorY_ = 0, scissorWidth_ = 0, scissorHeight_ = 0;

    uint32_t diffuse_ = 0xFFFFFFFF;
    const uint32_t* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool bilinear_ = false;

    bool inPrimitive_ = false;
    float texCoord_[2] = {0.0f, 0.0f};
    std::vector<Vertex> immediate_;

    bool streamDefined_ = false;
    size_t streamStride_ = 0;
    size_t streamTexCoordOffset_ = 0;
    size_t streamPositionOffset_ = 0;
    const uint8_t* stream_ = nullptr;
    size_t streamSize_ = 0;
};

} // namespace tesvara::shim
