/*
 * Implements the Direct3D 9 interfaces in software for tests. Direct3DCreate9 leads to a device
 * that keeps the bound state, draws triangle lists through a Rasterizer into a back buffer and
 * writes its calls to a shared log. Callers fill vertex buffers and textures between lock and
 * unlock, bind them to the device, draw inside a scene and then present, which copies the back
 * buffer to a new frame and to the window. Direct3D9Testing holds the log, the settings, the live
 * counts and the cooperative level, so a test can make the device lost or creation fail.
 */
#include "platform/shim/d3d9/Direct3D9.h"

#include "platform/shim/com/SingleInterfaceObject.h"
#include "platform/shim/d3d9/Direct3D9Testing.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/WindowPixels.h"
#include "platform/shim/raster/Rasterizer.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/make_shared.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace tesvara::shim {

namespace {

// The one vertex layout DrawPrimitive accepts: position, colour, one pair of texture coordinates.
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Twelve bytes of position, four of colour and eight of texture coordinates. DrawPrimitive unpacks
// records at these offsets, so a change to the format must change both.
constexpr UINT kVertexSize = 24;
// Texture rows are handed out this many bytes longer than their pixels, so a
// caller that ignores the pitch shows.
constexpr int kPitchPadding = 16;
// CreateTexture refuses a larger side.
constexpr UINT kMaxTextureSize = 4096;

void logCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

void logCall(const char* format, ...)
{
    // vsnprintf cuts a longer line to 255 characters and still ends it with a null.
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Direct3D9Testing::log().push_back(line);
}

// Words for the log. D3DERR_INVALIDCALL has no case of its own and reads "invalid" like other
// unlisted codes.
const char* answerText(HRESULT hr)
{
    switch (hr) {
    case D3D_OK: return "ok";
    case D3DERR_DEVICELOST: return "lost";
    case D3DERR_DEVICENOTRESET: return "not reset";
    case D3DERR_NOTAVAILABLE: return "not available";
    default: return "invalid";
    }
}

// What a device shares with the resources it made: they may outlive it.
struct DeviceCore {
    // Live vertex buffers made in D3DPOOL_DEFAULT. Reset is refused while this is above zero.
    // Textures need no count here, since CreateTexture takes the managed pool alone.
    int defaultPoolResources = 0;
};

// Vertex memory of a fixed size. The device reads it through bytes() when it draws and refuses to
// draw while it is locked.
class TestVertexBuffer final : public SingleInterfaceObject<IDirect3DVertexBuffer9> {
public:
    TestVertexBuffer(const boost::shared_ptr<DeviceCore>& core, UINT length, DWORD fvf, int pool)
        : SingleInterfaceObject(IID_IDirect3DVertexBuffer9), core_(core), bytes_(length), fvf_(fvf), pool_(pool)
    {
        Direct3D9Testing::countVertexBuffer(1);
        if (pool_ == D3DPOOL_DEFAULT)
            ++core_->defaultPoolResources;
    }

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        logCall("Lock %u %u 0x%x", offset, size, flags);
        // One lock at a time: a second Lock before Unlock fails, as does an offset beyond the
        // buffer.
        if (!data || locked_ || offset > bytes_.size())
            return D3DERR_INVALIDCALL;
        // The whole buffer is overwritten, not just the range asked for, so a caller that discards
        // and still counts on its old vertices draws visibly wrong. Without the flag the contents
        // stay.
        if (flags & D3DLOCK_DISCARD)
            std::memset(bytes_.data(), 0xCD, bytes_.size()); // a fresh buffer holds garbage
        // The pointer leads straight into bytes_, which keeps its size from construction on, so it
        // stays valid and writes land at once; Unlock has nothing to copy.
        locked_ = true;
        *data = bytes_.data() + offset;
        return D3D_OK;
    }

    HRESULT Unlock() override
    {
        logCall("Unlock");
        if (!locked_)
            return D3DERR_INVALIDCALL;
        locked_ = false;
        return D3D_OK;
    }

    bool locked() const { return locked_; }
    DWORD fvf() const { return fvf_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    ~TestVertexBuffer() override
    {
        logCall("Release vertex buffer");
        Direct3D9Testing::countVertexBuffer(-1);
        if (pool_ == D3DPOOL_DEFAULT)
            --core_->defaultPoolResources;
    }

    // Shared ownership lets the destructor lower the count even when the device has gone first.
    boost::shared_ptr<DeviceCore> core_;
    std::vector<uint8_t> bytes_;
    DWORD fvf_;
    int pool_;
    bool locked_ = false;
};

// Keeps tightly packed texels for the rasteriser and lends the caller a padded copy in staging_.
// What the caller writes reaches texels_, and so later draws, when UnlockRect copies it back.
class TestTexture final : public SingleInterfaceObject<IDirect3DTexture9> {
public:
    TestTexture(int id, UINT width, UINT height)
        : SingleInterfaceObject(IID_IDirect3DTexture9), id_(id), width_(width), height_(height),
          texels_(static_cast<size_t>(width) * height, 0u)
    {
        Direct3D9Testing::countTexture(1);
    }

    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        logCall("LockRect texture%d %u %s 0x%x", id_, level, rect ? "rect" : "whole", flags);
        // Only the whole of level 0 can be locked, and not twice at once.
        if (level != 0 || !locked || rect || locked_)
            return D3DERR_INVALIDCALL;
        // A texture 2 texels wide has 8 bytes of pixels in a row and a pitch of 24.
        const int pitch = static_cast<int>(width_) * 4 + kPitchPadding;
        staging_.assign(static_cast<size_t>(pitch) * height_, 0xCD);
        // The present texels go into the staging copy first, so a caller that changes a few pixels
        // keeps the others.
        for (UINT y = 0; y < height_; ++y)
            std::memcpy(&staging_[y * static_cast<size_t>(pitch)], &texels_[y * static_cast<size_t>(width_)],
                        width_ * 4);
        locked->Pitch = pitch;
        locked->pBits = staging_.data();
        locked_ = true;
        return D3D_OK;
    }

    HRESULT UnlockRect(UINT level) override
    {
        logCall("UnlockRect texture%d %u", id_, level);
        if (level != 0 || !locked_)
            return D3DERR_INVALIDCALL;
        // Gives back the pitch LockRect chose: for 2 by 3 texels, 72 / 3 = 24. The height cannot
        // be zero, because CreateTexture refuses empty sizes.
        const size_t pitch = staging_.size() / height_;
        // Takes the pixels of each row and drops the padding. A caller that wrote its rows without
        // gaps gets a skewed picture: at width 2 the second row is read from byte 24, not from
        // byte 8.
        for (UINT y = 0; y < height_; ++y)
            std::memcpy(&texels_[y * static_cast<size_t>(width_)], &staging_[y * pitch], width_ * 4);
        staging_.clear();
        locked_ = false;
        return D3D_OK;
    }

    int id() const { return id_; }
    int width() const { return static_cast<int>(width_); }
    int height() const { return static_cast<int>(height_); }
    const uint32_t* texels() const { return texels_.data(); }

private:
    ~TestTexture() override
    {
        logCall("Release texture%d", id_);
        Direct3D9Testing::countTexture(-1);
    }

    int id_;
    UINT width_;
    UINT height_;
    std::vector<uint32_t> texels_;
    std::vector<uint8_t> staging_;
    bool locked_ = false;
};

// Translates a Direct3D blend value to the rasteriser's own. A value with no counterpart gives -1,
// which SetRenderState passes on; it answers D3DERR_INVALIDCALL when the rasteriser's setter
// returns false.
int blendFactor(DWORD d3dBlend)
{
    switch (d3dBlend) {
    case D3DBLEND_ZERO: return BlendZero;
    case D3DBLEND_ONE: return BlendOne;
    case D3DBLEND_SRCCOLOR: return BlendSrcColor;
    case D3DBLEND_SRCALPHA: return BlendSrcAlpha;
    case D3DBLEND_INVSRCALPHA: return BlendInvSrcAlpha;
    case D3DBLEND_INVDESTALPHA: return BlendInvDestAlpha;
    default: return -1;
    }
}

// Keeps the texture, the vertex stream and the vertex format until DrawPrimitive needs them, while
// blending, scissor, filter and matrices go into raster_ as they are set. The bindings are counted
// references, so a bound resource lives on after its caller releases it.
class TestDevice final : public SingleInterfaceObject<IDirect3DDevice9> {
public:
    // The device window in the parameters wins over the focus window, here and as the default
    // target of Present.
    TestDevice(HWND window, const D3DPRESENT_PARAMETERS& parameters)
        : SingleInterfaceObject(IID_IDirect3DDevice9),
          window_(parameters.hDeviceWindow ? parameters.hDeviceWindow : window),
          core_(boost::make_shared<DeviceCore>())
    {
        Direct3D9Testing::countDevice(1);
        makeBackBuffer(parameters);
    }

    HRESULT TestCooperativeLevel() override
    {
        // The test sets this answer; apart from a successful Reset, the device does not change it.
        HRESULT answer = Direct3D9Testing::cooperativeLevel();
        logCall("TestCooperativeLevel -> %s", answerText(answer));
        return answer;
    }

    // Brings a lost device back into use. It fails while a D3DPOOL_DEFAULT vertex buffer is alive
    // or the level is still D3DERR_DEVICELOST; D3DERR_DEVICENOTRESET lets it through, and success
    // sets the level to D3D_OK. The stream and texture are unbound even when it fails, so the
    // caller must bind them again.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        // The device's own bindings do not keep a resource from the check.
        stream_.reset();
        textureStage_.reset();
        HRESULT answer = D3D_OK;
        if (!parameters || core_->defaultPoolResources > 0)
            answer = D3DERR_INVALIDCALL;
        else if (Direct3D9Testing::cooperativeLevel() == D3DERR_DEVICELOST)
            answer = D3DERR_DEVICELOST;
        // Logged before the early return, so refused resets show too; -1 stands for values that
        // null parameters could not give.
        logCall("Reset windowed %d swap %d format %d -> %s", parameters ? parameters->Windowed : -1,
                parameters ? parameters->SwapEffect : -1, parameters ? parameters->BackBufferFormat : -1,
                answerText(answer));
        if (answer != D3D_OK)
            return answer;
        Direct3D9Testing::setCooperativeLevel(D3D_OK);
        // A reset device starts again from the default states.
        raster_ = Rasterizer();
        fvf_ = 0;
        // Must follow the new Rasterizer, which knows neither frame buffer nor viewport until this
        // sets them.
        makeBackBuffer(*parameters);
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override
    {
        logCall("GetDeviceCaps");
        if (!caps)
            return D3DERR_INVALIDCALL;
        // Fields not set below read as zero. The test chooses DevCaps and MaxStreams, to play a
        // weaker device.
        std::memset(caps, 0, sizeof *caps);
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->DevCaps = Direct3D9Testing::settings().devCaps;
        caps->MaxStreams = Direct3D9Testing::settings().maxStreams;
        return D3D_OK;
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, int pool, IDirect3DVertexBuffer9** buffer,
                               void*) override
    {
        logCall("CreateVertexBuffer %u usage 0x%x fvf 0x%x pool %d", length, usage, fvf, pool);
        if (!buffer || length == 0)
            return D3DERR_INVALIDCALL;
        TestVertexBuffer* created = new TestVertexBuffer(core_, length, fvf, pool);
        // This reference is the caller's, to be given up with Release.
        created->AddRef();
        *buffer = created;
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, int pool,
                          IDirect3DTexture9** texture, void*) override
    {
        // Ids run on across devices for the life of the process and start at 1. A refused creation
        // uses none up, so the log numbers textures without gaps.
        static int nextTextureId = 0;
        logCall("CreateTexture %ux%u levels %u usage 0x%x format %d pool %d", width, height, levels, usage, format,
                pool);
        if (!texture)
            return D3DERR_INVALIDCALL;
        *texture = nullptr;
        // Comes before the size and format checks, so with this setting even a bad size answers
        // D3DERR_NOTAVAILABLE.
        if (Direct3D9Testing::settings().failTextureCreation)
            return D3DERR_NOTAVAILABLE;
        // One level of 32-bit ARGB in the managed pool, with sides from 1 to kMaxTextureSize.
        if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize || levels != 1 ||
            format != D3DFMT_A8R8G8B8 || pool != D3DPOOL_MANAGED)
            return D3DERR_INVALIDCALL;
        TestTexture* created = new TestTexture(++nextTextureId, width, height);
        created->AddRef();
        *texture = created;
        return D3D_OK;
    }

    HRESULT SetFVF(DWORD fvf) override
    {
        // A format the device cannot draw is accepted here and refused by DrawPrimitive.
        logCall("SetFVF 0x%x", fvf);
        fvf_ = fvf;
        return D3D_OK;
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        logCall("SetStreamSource %u %s %u %u", stream, buffer ? "buffer" : "null", offset, stride);
        if (stream != 0 || offset != 0)
            return D3DERR_INVALIDCALL;
        // The cast holds for buffers that CreateVertexBuffer here made; another implementation of
        // the interface must not be passed. Null unbinds the stream.
        stream_.reset(static_cast<TestVertexBuffer*>(buffer));
        stride_ = stride;
        return D3D_OK;
    }

    // Blending and the scissor test reach the rasteriser. Other states are logged and accepted
    // without effect, so a test can check them in the log but not in the picture.
    HRESULT SetRenderState(int state, DWORD value) override
    {
        logCall("SetRenderState %d %u", state, value);
        switch (state) {
        case D3DRS_ALPHABLENDENABLE:
            // Zero turns blending off, any other value on.
            value ? raster_.blendEnable() : raster_.blendDisable();
            break;
        case D3DRS_SRCBLEND:
            return raster_.setSrcBlend(blendFactor(value)) ? D3D_OK : D3DERR_INVALIDCALL;
        case D3DRS_DESTBLEND:
            return raster_.setDestBlend(blendFactor(value)) ? D3D_OK : D3DERR_INVALIDCALL;
        case D3DRS_SCISSORTESTENABLE:
            value ? raster_.scissorEnable() : raster_.scissorDisable();
            break;
        default:
            break;
        }
        return D3D_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, int type, DWORD value) override
    {
        // Logged and nothing more: the stage's operations do not change how the rasteriser draws.
        logCall("SetTextureStageState %u %d %u", stage, type, value);
        return D3D_OK;
    }

    HRESULT SetSamplerState(DWORD sampler, int type, DWORD value) override
    {
        logCall("SetSamplerState %u %d %u", sampler, type, value);
        // The magnification filter of sampler 0 decides for all drawing; a value other than
        // D3DTEXF_LINEAR means nearest.
        if (sampler == 0 && type == D3DSAMP_MAGFILTER)
            raster_.setTextureFilter(0, value == D3DTEXF_LINEAR ? FilterBilinear : FilterNearest);
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override
    {
        // Holds for textures from CreateTexture here, as with the cast in SetStreamSource.
        TestTexture* testTexture = static_cast<TestTexture*>(texture);
        if (testTexture)
            logCall("SetTexture %u texture%d", stage, testTexture->id());
        else
            logCall("SetTexture %u null", stage);
        if (stage != 0)
            return D3DERR_INVALIDCALL;
        // The texture goes to the rasteriser in DrawPrimitive, not here, so its texels may still
        // change between binding and drawing.
        textureStage_.reset(testTexture);
        return D3D_OK;
    }

    // The view matrix takes the place of the rasteriser's world transform, so a caller has to fold
    // any world matrix into it. Other states are logged and have no effect.
    HRESULT SetTransform(int state, const D3DMATRIX* matrix) override
    {
        logCall("SetTransform %d", state);
        if (!matrix)
            return D3DERR_INVALIDCALL;
        // The rasteriser's matrices are column-major for column vectors: the
        // same floats as Direct3D's row-major ones for row vectors.
        if (state == D3DTS_PROJECTION)
            raster_.setProjectionTransformMatrix(matrix->m);
        else if (state == D3DTS_VIEW)
            raster_.setWorldTransformMatrix(matrix->m);
        return D3D_OK;
    }

    HRESULT SetScissorRect(const RECT* rect) override
    {
        // Tested before logging, because the log line reads the rectangle.
        if (!rect)
            return D3DERR_INVALIDCALL;
        logCall("SetScissorRect %d %d %d %d", rect->left, rect->top, rect->right, rect->bottom);
        // The edges become a corner and a size: left 10, top 20, right 110, bottom 70 give 100 by
        // 50 at (10, 20).
        raster_.setScissor(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        return D3D_OK;
    }

    HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        logCall("Clear %u 0x%x 0x%08x %g %u", count, flags, color, z, stencil);
        // Clearing a list of rectangles is not supported.
        if (count != 0 || rects)
            return D3DERR_INVALIDCALL;
        // Without the target flag the call succeeds and leaves the picture alone.
        if (flags & D3DCLEAR_TARGET)
            raster_.clearViewport(ClearColor, color, z, stencil);
        return D3D_OK;
    }

    HRESULT BeginScene() override
    {
        logCall("BeginScene");
        // Scenes do not nest: BeginScene and EndScene must alternate, and DrawPrimitive works only
        // between them.
        if (inScene_)
            return D3DERR_INVALIDCALL;
        inScene_ = true;
        return D3D_OK;
    }

    HRESULT EndScene() override
    {
        logCall("EndScene");
        if (!inScene_)
            return D3DERR_INVALIDCALL;
        inScene_ = false;
        return D3D_OK;
    }

    // Draws from the bound stream: checks the state and the range, hands over the texture, then
    // unpacks three vertices for each triangle. Everything it needs must be set beforehand, by
    // SetFVF, SetStreamSource and BeginScene.
    HRESULT DrawPrimitive(int type, UINT startVertex, UINT primitiveCount) override
    {
        logCall("DrawPrimitive %d %u %u", type, startVertex, primitiveCount);
        if (!inScene_ || type != D3DPT_TRIANGLELIST || !stream_ || stream_->locked() || fvf_ != kVertexFormat ||
            stride_ != kVertexSize)
            return D3DERR_INVALIDCALL;
        const std::vector<uint8_t>& bytes = stream_->bytes();
        // The first byte past the vertices used: start 3 with two triangles needs (3 + 6) * 24 =
        // 216 bytes. The operands are widened first, so that with a 64-bit size_t a huge count
        // cannot wrap round and pass the check.
        const size_t end = (static_cast<size_t>(startVertex) + 3 * static_cast<size_t>(primitiveCount)) * kVertexSize;
        if (end > bytes.size())
            return D3DERR_INVALIDCALL;
        // Tested after the arguments, so a wrong call fails on a lost device too, while a correct
        // one reports success. A caller learns of the loss from Present or TestCooperativeLevel.
        if (Direct3D9Testing::cooperativeLevel() != D3D_OK)
            return D3D_OK; // a lost device draws nothing
        // Set anew for each draw, which also covers a rasteriser that Reset has replaced and a
        // texture unbound since the last draw.
        if (textureStage_)
            raster_.setTexture(0, TextureArgb8888, textureStage_->width(), textureStage_->height(),
                               textureStage_->texels());
        else
            raster_.setTexture(0, TextureNone, 0, 0, nullptr);
        for (UINT t = 0; t < primitiveCount; ++t) {
            Rasterizer::Vertex corners[3];
            for (int i = 0; i < 3; ++i) {
                // With startVertex 0, the last corner of the second triangle (t = 1, i = 2) is
                // vertex 5, at byte 120.
                const uint8_t* record = &bytes[(startVertex + 3 * t + i) * kVertexSize];
                float xyz[3], uv[2];
                uint32_t color;
                // Copied out with memcpy because the records are plain bytes, which must not be
                // read through float pointers.
                std::memcpy(xyz, record, sizeof xyz);
                std::memcpy(&color, record + 12, sizeof color);
                std::memcpy(uv, record + 16, sizeof uv);
                corners[i] = {xyz[0], xyz[1], xyz[2], uv[0], uv[1], color};
            }
            raster_.drawTriangle(corners);
        }
        return D3D_OK;
    }

    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirtyRegion) override
    {
        // A level other than D3D_OK, D3DERR_DEVICENOTRESET included, is reported as lost.
        HRESULT answer = Direct3D9Testing::cooperativeLevel() == D3D_OK ? D3D_OK : D3DERR_DEVICELOST;
        logCall("Present -> %s", answerText(answer));
        if (source || dest || dirtyRegion)
            return D3DERR_INVALIDCALL;
        if (answer != D3D_OK || !backBuffer_)
            return answer;
        // A new frame for each Present, so a frame the test holds does not change with later
        // drawing. The single memcpy counts on open giving equal sizes the same pitch.
        boost::shared_ptr<FrameBuffer> frame = FrameBuffer::open(backBuffer_->width(), backBuffer_->height());
        std::memcpy(frame->pixels(), backBuffer_->pixels(),
                    static_cast<size_t>(backBuffer_->pitch()) * backBuffer_->height());
        Direct3D9Testing::setPresentedFrame(frame);
        // A window given in the call takes precedence over the device's own; with neither, the
        // frame is only kept for the test.
        HWND target = destWindow ? destWindow : window_;
        if (target) {
            HDC dc = GetDC(target);
            blitPixels(dc, 0, 0, frame->width(), frame->height(), frame->pixels(), frame->pitch());
            ReleaseDC(target, dc);
        }
        return D3D_OK;
    }

private:
    ~TestDevice() override
    {
        // The bindings go first, so that resources only the device still held are not logged as
        // left over.
        textureStage_.reset();
        stream_.reset();
        // The textures counted are those of all devices, the vertex buffers just this device's in
        // D3DPOOL_DEFAULT.
        logCall("Release device, resources left %d", Direct3D9Testing::liveTextures() + core_->defaultPoolResources);
        Direct3D9Testing::countDevice(-1);
    }

    // Windowed devices without a size take the window's client area.
    void makeBackBuffer(const D3DPRESENT_PARAMETERS& parameters)
    {
        int width = static_cast<int>(parameters.BackBufferWidth);
        int height = static_cast<int>(parameters.BackBufferHeight);
        RECT client = {};
        // A reset may name another window; without one, the window chosen at creation serves.
        HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : window_;
        // Each zero side is filled in by itself: width 0 and height 600 over a client area of 800
        // by 500 give 800 by 600.
        if ((width == 0 || height == 0) && window && GetClientRect(window, &client)) {
            width = width ? width : client.right - client.left;
            height = height ? height : client.bottom - client.top;
        }
        // Where open gives no buffer for the size, a single pixel stands in, so that the
        // rasteriser still has a target.
        backBuffer_ = FrameBuffer::open(width, height);
        if (!backBuffer_)
            backBuffer_ = FrameBuffer::open(1, 1);
        // The rasteriser gets a bare pointer to the pixels, so replacing backBuffer_ must go
        // together with this call.
        raster_.setFrameBuffer(backBuffer_->pixels(), backBuffer_->pitch(), backBuffer_->width(),
                               backBuffer_->height());
        raster_.setViewport(0, 0, backBuffer_->width(), backBuffer_->height());
    }

    HWND window_;
    boost::shared_ptr<DeviceCore> core_;
    boost::shared_ptr<FrameBuffer> backBuffer_;
    Rasterizer raster_;
    boost::intrusive_ptr<TestTexture> textureStage_;
    boost::intrusive_ptr<TestVertexBuffer> stream_;
    // Bytes from one vertex to the next, checked against kVertexSize when drawing.
    UINT stride_ = 0;
    DWORD fvf_ = 0;
    bool inScene_ = false;
};

// Offers the monitors of DisplayLayer as adapters, numbered in that list's order.
class TestDirect3D final : public SingleInterfaceObject<IDirect3D9> {
public:
    TestDirect3D() : SingleInterfaceObject(IID_IDirect3D9) {}

    UINT GetAdapterCount() override { return static_cast<UINT>(DisplayLayer::instance().monitors().size()); }

    HMONITOR GetAdapterMonitor(UINT adapter) override
    {
        // One list serves both the check and the lookup, so the index stays within it.
        std::vector<DisplayMonitor> monitors = DisplayLayer::instance().monitors();
        if (adapter >= monitors.size())
            return nullptr;
        return MonitorFromRect(&monitors[adapter].rect, MONITOR_DEFAULTTONULL);
    }

    HRESULT CreateDevice(UINT adapter, int deviceType, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        const Direct3D9TestSettings& settings = Direct3D9Testing::settings();
        HRESULT answer = D3D_OK;
        // Bad arguments are judged before the test's settings, so they answer D3DERR_INVALIDCALL
        // even when creation is set to fail.
        if (!parameters || !device || deviceType != D3DDEVTYPE_HAL || adapter >= GetAdapterCount())
            answer = D3DERR_INVALIDCALL;
        else if (settings.failAllCreation || (settings.failExclusiveCreation && !parameters->Windowed))
            answer = D3DERR_NOTAVAILABLE;
        // The line reads the parameters, so a call without them leaves no trace in the log.
        // Refused calls are logged with their answer.
        if (parameters)
            logCall("CreateDevice adapter %u type %d focus %s behaviour 0x%x windowed %d swap %d size %ux%u "
                    "format %d interval %u device window %s -> %s",
                    adapter, deviceType, focusWindow ? "window" : "null", behaviour, parameters->Windowed,
                    parameters->SwapEffect, parameters->BackBufferWidth, parameters->BackBufferHeight,
                    parameters->BackBufferFormat, parameters->PresentationInterval,
                    parameters->hDeviceWindow ? "window" : "null", answerText(answer));
        // Cleared before the return, so a failed call leaves null and not a stale pointer.
        if (device)
            *device = nullptr;
        if (answer != D3D_OK)
            return answer;
        TestDevice* created = new TestDevice(focusWindow, *parameters);
        created->AddRef();
        *device = created;
        return D3D_OK;
    }

private:
    ~TestDirect3D() override { logCall("Release Direct3D"); }
};

} // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // Without an installed test the call is not logged either; callers must be ready for null.
    if (!Direct3D9Testing::installed())
        return nullptr;
    logCall("Direct3DCreate9 %u", sdkVersion);
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    TestDirect3D* created = new TestDirect3D;
    created->AddRef();
    return created;
}

} // namespace tesvara::shim
