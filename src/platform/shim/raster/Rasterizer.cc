/*
 * Turns quads, triangles and clears into recorded draws and fills them into the target frame,
 * split into row bands when there is enough work. A polygon is transformed, clipped and projected
 * on the calling thread; its screen corners go to corners_ and a Draw with a copy of the fill
 * state goes to draws_. finish chooses the bands, runs drawRows for each and empties both lists;
 * submit calls it at once outside a frame. Later state changes leave recorded draws alone, but
 * texture and target pixels are held by pointer and must outlive the finish.
 */
#include "platform/shim/raster/Rasterizer.h"

#include "platform/shim/raster/BandPool.h"
#include "platform/shim/raster/BlendStage.h"
#include "platform/shim/raster/FrameBuffer.h"
#include "platform/shim/raster/TriangleFiller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesvara::shim {

namespace {

// How far outside the viewport (in viewport sizes from its centre) a polygon
// may reach before it is cut. Keeps snapped positions within ±2^20 pixels,
// where the integer edge functions cannot overflow.
constexpr double guardBand = 64.0;
// Corners of a quad plus one per clipping plane.
constexpr int maxPolygon = 12;
// Below this many pixels a draw costs less than handing it to other threads.
constexpr int64_t minBandedPixels = 8192;
// Fewest rows in a band.
constexpr int minBandRows = 4;
// Bands a frame is cut into per thread: smaller bands keep a thread that
// the machine deschedules from holding up the frame, and keep the band's
// rows in the cache across the frame's draws.
constexpr int bandsPerThread = 4;

void setIdentity(double* m)
{
    // The diagonal of a 4 by 4 matrix sits at indices 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void loadMatrix(double* m, const float* source)
{
    if (!source) {
        setIdentity(m);
        return;
    }
    for (int i = 0; i < 16; ++i)
        m[i] = source[i];
}

struct ClipVertex {
    double x, y, z, w;
    double u, v;
    double color[4]; // a, r, g, b in 0..255
};

// The point at fraction t from p to q. This runs before the division by w, where texture
// coordinates and colours are still linear along an edge, so cut corners keep correct perspective.
ClipVertex interpolate(const ClipVertex& p, const ClipVertex& q, double t)
{
    ClipVertex r;
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.z = p.z + (q.z - p.z) * t;
    r.w = p.w + (q.w - p.w) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
    for (int k = 0; k < 4; ++k)
        r.color[k] = p.color[k] + (q.color[k] - p.color[k]) * t;
    return r;
}

// Signed distances to the clipping planes, inside where not negative: near,
// far, the four sides of the guard band, and w > 0 so that no division by
// zero remains when a polygon passes through the eye.
enum { PlaneCount = 7 };
double planeDistance(int plane, const ClipVertex& p)
{
    switch (plane) {
    case 0: return p.z + p.w;
    case 1: return p.w - p.z;
    case 2: return guardBand * p.w - p.x;
    case 3: return guardBand * p.w + p.x;
    case 4: return guardBand * p.w - p.y;
    case 5: return guardBand * p.w + p.y;
    // The margin asks for w above zero, which p.w alone would not: a corner with w = 0 gets the
    // distance -1e-12 and is clipped.
    default: return p.w - 1e-12;
    }
}

// One bit per plane the corner lies outside of. A NaN distance compares false and sets no bit.
unsigned outsideMask(const ClipVertex& p)
{
    unsigned mask = 0;
    for (int plane = 0; plane < PlaneCount; ++plane)
        if (planeDistance(plane, p) < 0.0)
            mask |= 1u << plane;
    return mask;
}

// Sutherland-Hodgman against one plane; returns the new corner count.
int clipPolygon(int plane, const ClipVertex* in, int count, ClipVertex* out)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // Walks the edges p to q, the last one closing the polygon. in and out must be different
        // arrays, since corners are still read after others are written.
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % count];
        double dp = planeDistance(plane, p);
        double dq = planeDistance(plane, q);
        if (dp >= 0.0)
            out[n++] = p;
        // The edge crosses the plane. With dp = 3 and dq = -1 the cut is at t = 0.75. The divisor
        // cannot be zero, because one distance is negative and the other is not.
        if ((dp >= 0.0) != (dq >= 0.0))
            out[n++] = interpolate(p, q, dp / (dp - dq));
    }
    return n;
}

// The gate of both blend setters. As the defaults are in the list too, srcBlend_ and destBlend_
// hold one of these six values at any time.
bool isBlendFactor(int factor)
{
    switch (factor) {
    case BlendZero:
    case BlendOne:
    case BlendSrcColor:
    case BlendSrcAlpha:
    case BlendInvSrcAlpha:
    case BlendInvDestAlpha:
        return true;
    default:
        return false;
    }
}

// Built from single bytes, so neither alignment nor the machine's byte order matters: 00 03 00 40
// reads as 0x40000300.
uint32_t readWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

Rasterizer::Rasterizer()
{
    // The matrices have no initialisers in the class. transform_ stays unset until updateTransform
    // computes it, which transformValid_ = false ensures before the first use.
    setIdentity(projection_);
    setIdentity(world_);
    setThreadCount(BandPool::machineThreads());
}

// Defaulted here and not in the header, where BandPool is an incomplete type that unique_ptr could
// not delete.
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

void Rasterizer::setThreadCount(int threads)
{
    threads = std::clamp(threads, 1, maxThreads);
    if (threads == threadCount_)
        return;
    threadCount_ = threads;
    // The old pool was built for the old count; finish makes a new one when a draw next needs it.
    pool_.reset();
}

bool Rasterizer::setSimdLevel(SimdLevel level)
{
    if (!simdLevelSupported(level))
        return false;
    simdLevel_ = level;
    return true;
}

void Rasterizer::beginFrame()
{
    inFrame_ = true;
}

void Rasterizer::endFrame()
{
    finish();
    inFrame_ = false;
}

// A polygon's corners must be in corners_ before this call, because outside a frame the draw runs
// before it returns.
void Rasterizer::submit(const Draw& draw)
{
    draws_.push_back(draw);
    if (!inFrame_)
        finish();
}

void Rasterizer::finish()
{
    if (draws_.empty())
        return;
    int first = draws_.front().firstRow, end = draws_.front().endRow;
    int64_t area = 0;
    // Finds the rows that the draws reach together. Overlapping draws each add to the area, as
    // each costs its own time.
    for (const Draw& draw : draws_) {
        first = std::min(first, draw.firstRow);
        end = std::max(end, draw.endRow);
        area += int64_t(draw.endRow - draw.firstRow) * std::max(draw.width, 0);
    }
    const int rows = end - first;
    int bands = 1;
    // With 1080 rows and 4 threads, 270 bands of the smallest size would fit, but the cap of 4 per
    // thread makes it 16.
    if (bandCountForTesting_ > 0)
        bands = std::min(bandCountForTesting_, rows);
    else if (threadCount_ > 1 && area >= minBandedPixels)
        bands = std::clamp(rows / minBandRows, 1, threadCount_ * bandsPerThread);
    if (bands == 1) {
        drawRows(first, end);
    } else {
        // Started at the first draw that needs it.
        if (!pool_)
            pool_ = std::make_unique<BandPool>(threadCount_);
        // Each band ends where the next begins, by the same formula, so every row is drawn once:
        // 1080 rows in 16 bands start 0..67, 67..135. The lists are cleared right after this, so
        // run must not return before the last band is done.
        pool_->run(bands, [&](int band) {
            drawRows(first + int(int64_t(rows) * band / bands), first + int(int64_t(rows) * (band + 1) / bands));
        });
    }
    // Cleared together, since the firstCorner values in draws_ index corners_.
    draws_.clear();
    corners_.clear();
}

// Runs on several threads at once. It only reads the shared lists and confines its writes to the
// rows it was given, so bands need no locking between them.
void Rasterizer::drawRows(int first, int end) const
{
    for (const Draw& draw : draws_) {
        const int y0 = std::max(first, draw.firstRow), y1 = std::min(end, draw.endRow);
        if (y0 >= y1)
            continue;
        const FillState& fill = draw.fill;
        if (draw.cornerCount == 0) {
            for (int y = y0; y < y1; ++y) {
                uint32_t* row = fill.pixels + static_cast<size_t>(y) * fill.pitchWords;
                std::fill(row + fill.clipX0, row + fill.clipX1, draw.clearColor);
            }
            continue;
        }
        // Every row is drawn from the triangle's own planes alone, so cutting
        // the rows into bands changes no pixel.
        FillState band = fill;
        // Narrowed in a copy, because the other bands are reading the recorded draw at the same
        // time.
        band.clipY0 = y0;
        band.clipY1 = y1;
        TriangleFiller filler(band, draw.blend);
        const ScreenVertex* corners = &corners_[draw.firstCorner];
        // A fan around corner 0: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4. This
        // covers a convex polygon exactly.
        for (int i = 1; i + 1 < draw.cornerCount; ++i)
            filler.fill(corners[0], corners[i], corners[i + 1]);
    }
}

bool Rasterizer::setFrameBuffer(uint32_t* pixels, int pitch, int width, int height)
{
    // Recorded draws point into the old target, whose owner may release it once this call returns.
    finish();
    // A negative pitch fails too, as pitch / 4 is then less than width.
    if (!pixels || width < 1 || height < 1 || width > FrameBuffer::maxDimension ||
        height > FrameBuffer::maxDimension || pitch % 4 != 0 || pitch / 4 < width) {
        // Without a target clipRect fails, which stops both polygons and clears.
        target_ = nullptr;
        return pixels == nullptr;
    }
    target_ = pixels;
    targetPitchWords_ = pitch / 4;
    targetWidth_ = width;
    targetHeight_ = height;
    return true;
}

void Rasterizer::setViewport(int x, int y, int width, int height)
{
    // Keeps the sums in clipRect small: position plus size is at most 32768, far from overflowing
    // an int.
    const int limit = FrameBuffer::maxDimension;
    viewportX_ = std::clamp(x, -limit, limit);
    viewportY_ = std::clamp(y, -limit, limit);
    viewportWidth_ = std::clamp(width, 0, limit);
    viewportHeight_ = std::clamp(height, 0, limit);
}

void Rasterizer::setProjectionTransformMatrix(const float* matrix)
{
    loadMatrix(projection_, matrix);
    // The product is left to the next draw, so changing both matrices costs one multiplication.
    transformValid_ = false;
}

void Rasterizer::setWorldTransformMatrix(const float* matrix)
{
    loadMatrix(world_, matrix);
    transformValid_ = false;
}

void Rasterizer::updateTransform()
{
    if (transformValid_)
        return;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            // Row r of the projection times column c of the world matrix. For r = 1 and c = 3,
            // elements 1, 5, 9 and 13 of projection_ meet 12 to 15 of world_.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection_[4 * k + r] * world_[4 * c + k];
            transform_[4 * c + r] = sum;
        }
    transformValid_ = true;
}

void Rasterizer::blendEnable()
{
    blendEnabled_ = true;
}

void Rasterizer::blendDisable()
{
    blendEnabled_ = false;
}

bool Rasterizer::setSrcBlend(int factor)
{
    if (!isBlendFactor(factor))
        return false;
    srcBlend_ = factor;
    return true;
}

bool Rasterizer::setDestBlend(int factor)
{
    if (!isBlendFactor(factor))
        return false;
    destBlend_ = factor;
    return true;
}

void Rasterizer::setScissor(int x, int y, int width, int height)
{
    scissorX_ = x;
    scissorY_ = y;
    // A negative size becomes an empty scissor, which lets nothing through while it is enabled.
    scissorWidth_ = std::max(width, 0);
    scissorHeight_ = std::max(height, 0);
}

void Rasterizer::scissorEnable()
{
    scissorEnabled_ = true;
}

void Rasterizer::scissorDisable()
{
    scissorEnabled_ = false;
}

void Rasterizer::setDiffuse(uint32_t argb)
{
    diffuse_ = argb;
}

bool Rasterizer::setTexture(int stage, int format, int width, int height, const uint32_t* pixels)
{
    if (stage != 0)
        return false;
    // Dropped before the checks, so that a refused format or size does not leave the previous
    // texture in use.
    texture_ = nullptr;
    if (format == TextureNone || !pixels)
        return true;
    if (format != TextureArgb8888 || width < 1 || height < 1 || width > maxTextureSize ||
        height > maxTextureSize)
        return false;
    texture_ = pixels;
    textureWidth_ = width;
    textureHeight_ = height;
    return true;
}

void Rasterizer::setTextureFilter(int stage, int filter)
{
    if (stage == 0)
        bilinear_ = filter == FilterBilinear;
}

// Intersects target, viewport and, if enabled, scissor. The right and bottom edges are exclusive:
// a viewport at x = -10 of width 100 gives 0..90 on a target 640 wide. On false the outputs may be
// unset, so callers must stop there.
bool Rasterizer::clipRect(int& x0, int& y0, int& x1, int& y1) const
{
    if (!target_)
        return false;
    x0 = std::max(viewportX_, 0);
    y0 = std::max(viewportY_, 0);
    x1 = std::min(viewportX_ + viewportWidth_, targetWidth_);
    y1 = std::min(viewportY_ + viewportHeight_, targetHeight_);
    if (scissorEnabled_) {
        // 64-bit sums: the scissor comes from the caller unchecked.
        x0 = std::max(x0, scissorX_);
        y0 = std::max(y0, scissorY_);
        // The result is no greater than x1, so it fits an int again.
        x1 = static_cast<int>(std::min<int64_t>(x1, int64_t(scissorX_) + scissorWidth_));
        y1 = static_cast<int>(std::min<int64_t>(y1, int64_t(scissorY_) + scissorHeight_));
    }
    return x0 < x1 && y0 < y1;
}

FillState Rasterizer::targetState(int x0, int y0, int x1, int y1) const
{
    FillState state;
    state.pixels = target_;
    state.pitchWords = targetPitchWords_;
    state.clipX0 = x0;
    state.clipY0 = y0;
    state.clipX1 = x1;
    state.clipY1 = y1;
    return state;
}

void Rasterizer::clearViewport(int flags, uint32_t argb, float, uint32_t)
{
    int x0, y0, x1, y1;
    if (!(flags & ClearColor) || !clipRect(x0, y0, x1, y1))
        return;
    // The corner count of 0 marks a clear. drawRows then writes the colour directly and does not
    // use the blend stage, which is passed just to complete the Draw.
    submit({targetState(x0, y0, x1, y1), BlendStage(false, BlendOne, BlendZero), y0, y1, x1 - x0, 0, 0, argb});
}

bool Rasterizer::beginPrimitive(int type)
{
    if (type != PrimitiveQuadList)
        return false;
    inPrimitive_ = true;
    // A second begin without an end discards the vertices gathered so far.
    immediate_.clear();
    return true;
}

void Rasterizer::texCoord2fv(int stage, const float* uv)
{
    if (stage == 0) {
        texCoord_[0] = uv[0];
        texCoord_[1] = uv[1];
    }
}

void Rasterizer::vertex3fv(const float* xyz)
{
    if (inPrimitive_)
        immediate_.push_back({xyz[0], xyz[1], xyz[2], texCoord_[0], texCoord_[1], diffuse_});
}

void Rasterizer::endPrimitive()
{
    if (!inPrimitive_)
        return;
    inPrimitive_ = false;
    // Ten vertices make two quads and the last two are dropped. Adding 4 to i, not subtracting it
    // from the size, avoids unsigned wrap-around on a short list.
    for (size_t i = 0; i + 4 <= immediate_.size(); i += 4)
        drawQuad(&immediate_[i]);
    immediate_.clear();
}

bool Rasterizer::setStreamDefinition(const uint8_t* definition, size_t size)
{
    if (!definition)
        return false;
    // Collected in locals and stored at the end marker, so a refused definition changes nothing.
    // The words 0x20000000, 0x00000205, 0x40000300, 0xFFFFFFFF put texture coordinates at 0 and
    // the position at 8, with a stride of 20.
    size_t offset = 0, texCoordOffset = 0, positionOffset = 0;
    bool texCoords = false, position = false;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t word = readWord(definition + i);
        if (word == 0xFFFFFFFF) {
            if (!texCoords || !position)
                return false;
            streamDefined_ = true;
            streamStride_ = offset;
            streamTexCoordOffset_ = texCoordOffset;
            streamPositionOffset_ = positionOffset;
            return true;
        }
        switch (word >> 24) {
        case 0x20: // texture coordinates: stage 0, then two floats
            // This element takes two words; the size check comes before the second is read.
            if (texCoords || (word & 0xFFFFFF) != 0 || i + 8 > size ||
                readWord(definition + i + 4) != 0x0205)
                return false;
            i += 4;
            texCoords = true;
            texCoordOffset = offset;
            offset += 2 * sizeof(float);
            break;
        case 0x40: // position: three floats
            if (position || (word & 0xFFFFFF) != 0x0300)
                return false;
            position = true;
            positionOffset = offset;
            offset += 3 * sizeof(float);
            break;
        default:
            return false;
        }
    }
    // The words ran out before the end marker.
    return false;
}

void Rasterizer::setStream(int index, const void* vertices, size_t size)
{
    if (index != 0)
        return;
    // Kept by pointer. The vertices are read and transformed within drawPrimitiveStream, so unlike
    // texture pixels they need not last until the frame is finished.
    stream_ = static_cast<const uint8_t*>(vertices);
    streamSize_ = vertices ? size : 0;
}

void Rasterizer::drawPrimitiveStream(int type, int count)
{
    if (type != PrimitiveQuadList || !streamDefined_ || !stream_ || count < 4)
        return;
    // Limits the count to whole records: 100 bytes at a stride of 20 hold five vertices, enough
    // for one quad. The stride is not zero once streamDefined_ is set, as both elements are
    // required.
    size_t vertices = std::min(static_cast<size_t>(count), streamSize_ / streamStride_);
    for (size_t first = 0; first + 4 <= vertices; first += 4) {
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            const uint8_t* record = stream_ + (first + i) * streamStride_;
            float uv[2], xyz[3];
            // Copied, because a record may not be aligned for floats.
            std::memcpy(uv, record + streamTexCoordOffset_, sizeof uv);
            std::memcpy(xyz, record + streamPositionOffset_, sizeof xyz);
            quad[i] = {xyz[0], xyz[1], xyz[2], uv[0], uv[1], diffuse_};
        }
        drawQuad(quad);
    }
}

void Rasterizer::drawQuad(const Vertex* corners)
{
    drawPolygon(corners, 4);
}

void Rasterizer::drawTriangle(const Vertex* corners)
{
    drawPolygon(corners, 3);
}

void Rasterizer::drawPolygon(const Vertex* corners, int cornerCount)
{
    int clipX0, clipY0, clipX1, clipY1;
    if (!clipRect(clipX0, clipY0, clipX1, clipY1))
        return;
    updateTransform();

    // Clipping reads one array while writing the other. Each plane adds at most one corner to a
    // convex polygon, so a quad ends with no more than 11.
    ClipVertex polygon[2][maxPolygon];
    unsigned anyOutside = 0, allOutside = ~0u;
    bool gouraud = false;
    for (int i = 0; i < cornerCount; ++i) {
        const Vertex& c = corners[i];
        const double* m = transform_;
        ClipVertex& p = polygon[0][i];
        p.x = m[0] * c.x + m[4] * c.y + m[8] * c.z + m[12];
        p.y = m[1] * c.x + m[5] * c.y + m[9] * c.z + m[13];
        p.z = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
        p.w = m[3] * c.x + m[7] * c.y + m[11] * c.z + m[15];
        p.u = c.u;
        p.v = c.v;
        // 0x80FF4000 becomes 128, 255, 64, 0.
        for (int k = 0; k < 4; ++k)
            p.color[k] = (c.diffuse >> (24 - 8 * k)) & 0xFF;
        gouraud = gouraud || c.diffuse != corners[0].diffuse;
        unsigned mask = outsideMask(p);
        anyOutside |= mask;
        allOutside &= mask;
    }
    // A bit survives here if every corner is outside that same plane, so nothing can be visible.
    // Corners outside different planes may still span the view.
    if (allOutside)
        return;

    int count = cornerCount, current = 0;
    for (int plane = 0; plane < PlaneCount && count >= 3; ++plane) {
        // Planes with no corner outside are skipped: cut corners lie between existing ones and so
        // stay inside them as well.
        if (anyOutside & (1u << plane)) {
            count = clipPolygon(plane, polygon[current], count, polygon[1 - current]);
            current = 1 - current;
        }
    }
    if (count < 3)
        return;

    const bool textured = texture_ != nullptr;
    ScreenVertex screen[maxPolygon];
    const double halfWidth = viewportWidth_ * 0.5, halfHeight = viewportHeight_ * 0.5;
    double top = clipY1, bottom = clipY0, left = clipX1, right = clipX0;
    for (int i = 0; i < count; ++i) {
        const ClipVertex& p = polygon[current][i];
        ScreenVertex& s = screen[i];
        double invW = 1.0 / p.w;
        // Maps -1..1 to the viewport: at x = 0 and width 640, -1 gives 0, 0 gives 320 and 1 gives
        // 640. The y axis is flipped, because rows count downward.
        s.x = viewportX_ + (p.x * invW + 1.0) * halfWidth;
        s.y = viewportY_ + (1.0 - p.y * invW) * halfHeight;
        s.invW = invW;
        // In texels, less half of one so that texel centres fall on whole numbers: at width 256, u
        // = 0.5 / 256 gives 0. Values divided by w are linear across the screen, which the plain
        // ones are not.
        s.sOverW = textured ? (p.u * textureWidth_ - 0.5) * invW : 0.0;
        s.tOverW = textured ? (p.v * textureHeight_ - 0.5) * invW : 0.0;
        for (int k = 0; k < 4; ++k)
            s.colorOverW[k] = p.color[k] * invW;
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
    }

    FillState state = targetState(clipX0, clipY0, clipX1, clipY1);
    state.texels = texture_;
    state.textureWidth = textureWidth_;
    state.textureHeight = textureHeight_;
    state.bilinear = bilinear_;
    state.gouraud = gouraud;
    state.diffuse = corners[0].diffuse;
    state.simd = simdLevel_;
    // Clamped first: a corner of NaN leaves the bounds as they started.
    const int first = static_cast<int>(std::floor(std::max<double>(top, clipY0)));
    // The end is exclusive and pixel centres lie on whole numbers, so a bottom of exactly 10.0
    // gives 11 and keeps row 10 in range.
    const int end = static_cast<int>(std::ceil(std::min<double>(bottom, clipY1))) + 1;
    // An estimate that finish uses to weigh the work; it does not limit what is drawn.
    const int width = static_cast<int>(std::min<double>(right, clipX1) - std::max<double>(left, clipX0)) + 1;
    // submit needs firstRow below endRow. If all corners are NaN, first is clipY1 and the polygon
    // is dropped here.
    if (first >= std::min(end, clipY1))
        return;
    // Stored as an index, since corners_ may move in memory as later draws add to it.
    const int firstCorner = static_cast<int>(corners_.size());
    corners_.insert(corners_.end(), screen, screen + count);
    submit({state, BlendStage(blendEnabled_, srcBlend_, destBlend_, simdLevel_), first,
            std::min(end, clipY1), width, firstCorner, count, 0});
}

} // namespace tesvara::shim
