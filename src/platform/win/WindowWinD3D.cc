/*
 * Draws frames with Direct3D 9 by gathering quads into one dynamic vertex buffer. Binding a bitmap
 * makes sure the buffer is locked, each quad adds six vertices to it, and flush unlocks and draws
 * what has gathered. A batch shares one texture and one device state, so calls that change
 * texture, matrix, blending or scissor flush first. The device is made on WM_CREATE from the
 * Direct3D object the probe keeps, and let go on WM_DESTROY; without one the draw calls do
 * nothing. A device that needs a reset is set up again at the start of a frame.
 */
#include "platform/win/WindowWinD3D.h"

#include "core/utils/Storage.h"
#include "platform/win/BitmapTextureWinD3D.h"
#include "platform/win/BitmapTexturePixo.h"
#include "platform/win/RenderMode.h"
#include "platform/win/WinServices.h"
#include "render/Bitmap.h"
#include "stats/Stats.h"

#include <cstdio>
#include <cstring>

namespace tesvara {

using namespace shim;

namespace {

// Exactly one full batch; bindBitmap tests against the same constant, so the two must stay tied.
constexpr UINT kVertexBufferBytes = WindowWinD3D::maxBatchVertices * sizeof(WindowWinD3D::Vertex);
// Without the preserve flag Direct3D 9 switches the calling thread's FPU to single precision,
// which would affect double arithmetic elsewhere in the program.
constexpr DWORD kBehaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;

// 0 unprobed, 1 failed, 2 passed.
int probeAnswer = 0;
// An owned reference, non-null only while probeAnswer is 2.
IDirect3D9* keptDirect3D = nullptr;

// v × 255 truncated to a byte; out-of-range values (and NaN) are clamped
// first rather than wrapped.
uint32_t truncatedByte(float v)
{
    float scaled = v * 255.0f;
    // Written as a negation because a comparison with NaN is false, so NaN ends here as 0. An
    // input of 0.5 gives 127 from this function but 128 from roundedByte.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

// v clamped to 0..1, × 255 rounded.
uint32_t roundedByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

// Each part must already be within 0 to 255, or it would spill into its neighbour.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The zeroed fields carry meaning: for a windowed device, a zero back buffer size follows the
// window and a zero format follows the display.
D3DPRESENT_PARAMETERS windowedParameters()
{
    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    return parameters;
}

// The floats are handed over in the order they lie in memory, with no transposing; the assertion
// checks the size alone.
const D3DMATRIX* asD3DMatrix(const Matrix4& matrix)
{
    static_assert(sizeof(D3DMATRIX) == sizeof(matrix.m), "sixteen floats");
    return reinterpret_cast<const D3DMATRIX*>(matrix.m);
}

// The window style of the framed form.
constexpr DWORD kOverlappedWindow = 0x00CF0000u;

} // namespace

// Makes a trial device once and remembers the answer. Failure is recorded before the attempt, so
// every early return leaves it in place and later calls do not try again.
bool probeDirect3D()
{
    if (probeAnswer != 0)
        return probeAnswer == 2;
    probeAnswer = 1;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d)
        return false;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    IDirect3DDevice9* device = nullptr;
    // The focus window is the desktop, which this platform names with null.
    bool passed = false;
    if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, kBehaviour, &parameters, &device) == D3D_OK &&
        device) {
        D3DCAPS9 caps;
        std::memset(&caps, 0, sizeof caps);
        // The driver must draw transformed vertices, rasterize in hardware and offer at least one
        // vertex stream; lacking one of these counts as failure.
        if (device->GetDeviceCaps(&caps) == D3D_OK)
            passed = (caps.DevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX) && (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION) &&
                     caps.MaxStreams != 0;
        device->Release();
    }
    if (!passed) {
        d3d->Release();
        return false;
    }
    keptDirect3D = d3d;
    probeAnswer = 2;
    return true;
}

// The pointer is borrowed: callers must not release it, and get null unless the probe has passed.
IDirect3D9* direct3D()
{
    return keptDirect3D;
}

void resetDirect3DProbeForTesting()
{
    if (keptDirect3D)
        keptDirect3D->Release();
    keptDirect3D = nullptr;
    probeAnswer = 0;
}

WindowWinD3D::WindowWinD3D(const boost::shared_ptr<Screen>& screen_) : WindowWin(screen_)
{
    exclusive_ = !isVistaOrLater();
    // createDevice takes its Direct3D object from this probe, so it has to run before the window
    // is created.
    probeDirect3D();
    Stats::instance()->setSoftwareRendererStatus(2);
    std::wstring value;
    if (Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"Windowed", value)) {
        if (value == L"true")
            windowed_ = exclusive_ = true;
        else if (value == L"false")
            exclusive_ = false;
    }
}

WindowWinD3D::~WindowWinD3D()
{
    // A window that was never destroyed still lets go of its textures first.
    releaseTextures();
    vertexBuffer_.reset();
    device_.reset();
}

void WindowWinD3D::fillCreateParams(CreateParams& params)
{
    WindowWin::fillCreateParams(params);
    if (!windowed_)
        return;
    // A framed window at 80 % of the monitor; maximised it would cover the
    // monitor again.
    params.style = (params.style & ~WS_MAXIMIZE) | kOverlappedWindow;
    Rect monitor = screen->frame();
    // A 1920 by 1080 monitor gives a window of 1536 by 864.
    params.width = static_cast<int>(monitor.width * 0.8f);
    params.height = static_cast<int>(monitor.height * 0.8f);
}

const wchar_t* WindowWinD3D::className()
{
    return L"TesvaraWindowWinD3D";
}

LRESULT WindowWinD3D::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_CREATE arrives while the window is still being created, so the device is there when the
    // creating call returns. The base class handles each of these messages afterwards.
    if (message == WM_CREATE) {
        createDevice(window);
    } else if (message == WM_DESTROY && device_) {
        // Textures go while their device exists.
        releaseTextures();
        // These point into the buffer or at a bitmap whose texture is gone; left set, a later
        // device would skip binding or write to freed memory.
        boundBitmap_ = nullptr;
        lockedVertices_ = nullptr;
        vertexCount_ = 0;
        vertexBuffer_.reset();
        device_.reset();
    } else if (message == WM_SIZE && windowed_) {
        setViewport(static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
        applyViewport();
    }
    return WindowWin::handleMessage(window, message, wParam, lParam);
}

void WindowWinD3D::createDevice(HWND window)
{
    IDirect3D9* d3d = direct3D();
    if (!d3d)
        return;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    parameters.hDeviceWindow = window;
    // An exclusive device gets no size from its window, so the back buffer's size and format are
    // spelled out. The interval makes Present wait for the vertical blank.
    if (exclusive_) {
        Rect rect = frame();
        parameters.Windowed = FALSE;
        parameters.BackBufferWidth = static_cast<UINT>(rect.width);
        parameters.BackBufferHeight = static_cast<UINT>(rect.height);
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    }
    // The device should belong to the adapter whose monitor shows the window; the default adapter
    // stands when none matches.
    UINT adapter = D3DADAPTER_DEFAULT;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    const UINT adapters = d3d->GetAdapterCount();
    for (UINT i = 0; i < adapters; ++i) {
        if (d3d->GetAdapterMonitor(i) == monitor) {
            adapter = i;
            break;
        }
    }
    IDirect3DDevice9* created = nullptr;
    if (d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, window, kBehaviour, &parameters, &created) != D3D_OK) {
        created = nullptr;
        // A refused device is tried once more as a plain windowed one. The fresh parameters name
        // no device window, for which Direct3D uses the focus window passed to CreateDevice.
        parameters = windowedParameters();
        if (d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, window, kBehaviour, &parameters, &created) != D3D_OK)
            created = nullptr;
    }
    if (!created)
        return;
    device_.reset(created, false);
    setUpDevice(false);
}

// Creates the vertex buffer and sets the fixed render states. After createDevice there is no
// buffer yet and no reset happens; from beginFrame the device is reset first, and Reset fails
// while a buffer in the default pool is still held.
void WindowWinD3D::setUpDevice(bool reset)
{
    if (vertexBuffer_ || reset) {
        // The old buffer and whatever was written to it go with the reset.
        vertexBuffer_.reset();
        lockedVertices_ = nullptr;
        vertexCount_ = 0;
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        parameters.BackBufferFormat = D3DFMT_UNKNOWN;
        // After a failed reset there is no buffer, so bindBitmap finds nothing to lock and quads
        // are dropped until a later frame succeeds.
        if (device_->Reset(&parameters) != D3D_OK)
            return;
    }
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Dynamic usage is what permits the discarding lock in bindBitmap.
    if (device_->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, vertexFormat,
                                    D3DPOOL_DEFAULT, &buffer, nullptr) == D3D_OK && buffer)
        vertexBuffer_.reset(buffer, false);
    device_->SetFVF(vertexFormat);
    device_->SetStreamSource(0, vertexBuffer_.get(), 0, sizeof(Vertex));
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Blending for premultiplied colours: source plus destination times one minus source alpha.
    // Half white, 0x7F7F7F7F, over white gives 127 + 128 = 255. setAlpha and setColor therefore
    // weight the colour channels by alpha.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // By default this stage takes alpha from the texture alone; modulating lets the vertex alpha
    // count too.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    if (reset) {
        // A reset device starts from default states: no texture, identity
        // transforms.
        boundBitmap_ = nullptr;
        // applyViewport sets the view to identity, so the current matrix must follow it.
        applyViewport();
        device_->SetTransform(D3DTS_VIEW, asD3DMatrix(topMatrix()));
    }
}

void WindowWinD3D::applyViewport()
{
    if (!device_)
        return;
    // Half a pixel to the upper left, so texels meet pixel centres.
    const float shift = -0.5f / pixelsPerUnit();
    // At 2 pixels per unit the shift is -0.25 units, half a pixel. It is applied to a copy, so
    // projection() itself stays unshifted.
    Matrix4 shifted = projection();
    shifted.translate(shift, shift, 0.0f);
    device_->SetTransform(D3DTS_PROJECTION, asD3DMatrix(shifted));
    device_->SetTransform(D3DTS_VIEW, asD3DMatrix(Matrix4::identity));
}

// Draws the gathered vertices and ends the batch. With nothing gathered it returns early and
// leaves the buffer locked, ready for the next quad.
void WindowWinD3D::flush()
{
    if (vertexCount_ == 0 || !device_)
        return;
    // The buffer must be unlocked before it is drawn from.
    vertexBuffer_->Unlock();
    device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount_ / 3);
    lockedVertices_ = nullptr;
    vertexCount_ = 0;
}

// Makes the texture on first use and stores it in the bitmap, where later calls find it. Null
// means the bitmap has no loaded pixels, and the caller then skips the drawing.
BitmapTextureWinD3D* WindowWinD3D::ensureTexture(Bitmap* bitmap)
{
    if (bitmap->texture())
        return static_cast<BitmapTextureWinD3D*>(bitmap->texture());
    if (!bitmap->pixels() || bitmap->state() != Bitmap::Loaded)
        return nullptr;
    BitmapTextureWinD3D* texture = new BitmapTextureWinD3D(this, bitmap);
    bitmap->setTexture(texture);
    return texture;
}

// Readies the batch for one more quad with this bitmap. True means a bitmap is bound; null unbinds
// the texture and always returns false, so callers drawing plain quads ignore the result and rely
// on addQuad checking the lock.
bool WindowWinD3D::bindBitmap(Bitmap* bitmap)
{
    flushMatrix();
    // A quad takes six vertices, so leaving here with less room would let addQuad write past the
    // buffer.
    if (bitmap != boundBitmap_ || vertexCount_ + 6 > maxBatchVertices)
        flush();
    if (!lockedVertices_ && vertexBuffer_) {
        void* data = nullptr;
        // Discarding hands out fresh memory, so the previous batch can still be read by the device
        // while this one is written.
        if (vertexBuffer_->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK)
            lockedVertices_ = static_cast<Vertex*>(data);
    }
    // Without a buffer to write to, nothing can be added.
    if (!lockedVertices_)
        return false;
    if (bitmap == boundBitmap_)
        return bitmap != nullptr;
    IDirect3DTexture9* texture = nullptr;
    if (bitmap) {
        BitmapTextureWinD3D* made = ensureTexture(bitmap);
        if (!made)
            return false;
        texture = made->texture();
    }
    // Quads gathered with the old texture were flushed above, before this replaces it.
    device_->SetTexture(0, texture);
    boundBitmap_ = bitmap;
    return bitmap != nullptr;
}

void WindowWinD3D::addQuad(const Quad& quad, const TexQuad& uv, const uint32_t colors[4])
{
    if (!lockedVertices_)
        return;
    // Two triangles, 0-3-2 and 1-0-2, sharing the diagonal between corners 0 and 2.
    static const int order[6] = {0, 3, 2, 1, 0, 2};
    for (int corner : order) {
        Vertex& v = lockedVertices_[vertexCount_++];
        v.x = quad.corners[corner].x;
        v.y = quad.corners[corner].y;
        v.z = quad.corners[corner].z;
        v.color = colors[corner];
        v.u = uv.corners[corner].x;
        v.v = uv.corners[corner].y;
    }
}

void WindowWinD3D::setBlendMode(int mode)
{
    if (!device_)
        return;
    // Quads already gathered must be drawn with the old mode.
    flush();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, mode != blendReplace);
}

void WindowWinD3D::setScissor(float sx, float sy, float sw, float sh)
{
    if (!device_)
        return;
    flush();
    // Each edge is truncated after adding, not the width: from 10.5 with width 20.2 the edges are
    // 10 and 30.
    RECT rect = {static_cast<LONG>(sx), static_cast<LONG>(sy), static_cast<LONG>(sx + sw),
                 static_cast<LONG>(sy + sh)};
    device_->SetScissorRect(&rect);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
}

void WindowWinD3D::clearScissor()
{
    if (!device_)
        return;
    flush();
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

// Sets a white weighted by alpha: with alpha() at 1 and a at 0.5, each of the four channels
// becomes 127. The value is stored even without a device.
void WindowWinD3D::setAlpha(float a)
{
    flush();
    uint32_t v = truncatedByte(alpha() * a);
    currentColor_ = argb(v, v, v, v);
}

void WindowWinD3D::setColor(float r, float g, float b, float a)
{
    flush();
    float weight = alpha() * a;
    // With alpha() at 1, red at half alpha becomes 0x7F7F0000.
    currentColor_ = argb(truncatedByte(weight), truncatedByte(weight * r), truncatedByte(weight * g),
                         truncatedByte(weight * b));
}

void WindowWinD3D::clear(float r, float g, float b, float a)
{
    clearColor_ = argb(truncatedByte(a), truncatedByte(r), truncatedByte(g), truncatedByte(b));
    if (!device_)
        return;
    // Quads gathered earlier belong under the clear; flushed later they would appear on top of it.
    flush();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor_, 1.0f, 0);
}

void WindowWinD3D::drawBitmapColored(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad,
                                     const float colors[16])
{
    if (!device_ || !bindBitmap(bitmap.get()))
        return;
    // Ordered red, green, blue, alpha to match colors, which holds four floats per corner: the
    // green of corner 2 is colors[9].
    const uint32_t channels[4] = {(currentColor_ >> 16) & 0xFF, (currentColor_ >> 8) & 0xFF, currentColor_ & 0xFF,
                                  currentColor_ >> 24};
    uint32_t corners[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t packed[4];
        for (int k = 0; k < 4; ++k)
            packed[k] = roundedByte(static_cast<float>(channels[k]) / 255.0f * colors[4 * i + k] * alpha());
        corners[i] = argb(packed[3], packed[0], packed[1], packed[2]);
    }
    addQuad(quad, normalizeTexQuad(*bitmap, texQuad), corners);
}

void WindowWinD3D::drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad)
{
    if (!device_ || !bindBitmap(bitmap.get()))
        return;
    const uint32_t corners[4] = {currentColor_, currentColor_, currentColor_, currentColor_};
    // The bitmap can be dereferenced here because bindBitmap returns true only for a non-null one.
    addQuad(quad, normalizeTexQuad(*bitmap, texQuad), corners);
}

void WindowWinD3D::drawBitmap(const Quad& quad, const BitmapRef& bitmap)
{
    if (!bitmap)
        return;
    TexQuad area;
    // The area is in bitmap pixels; the overload called below normalizes it.
    area.set(0.0f, 0.0f, bitmap->width(), bitmap->height());
    drawBitmap(quad, bitmap, area);
}

void WindowWinD3D::drawQuad(const Quad& quad)
{
    if (!device_)
        return;
    bindBitmap(nullptr);
    const uint32_t corners[4] = {currentColor_, currentColor_, currentColor_, currentColor_};
    addQuad(quad, TexQuad(), corners);
}

void WindowWinD3D::drawRect2D(float x0, float y0, float x1, float y1)
{
    if (!device_)
        return;
    bindBitmap(nullptr);
    Quad quad;
    quad.setCorners(x0, y0, x1, y1, 0.0f);
    TexQuad uv;
    uv.set(0.0f, 0.0f, 1.0f, 1.0f);
    // Opaque white is used whatever the current colour is.
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    addQuad(quad, uv, white);
}

void WindowWinD3D::beginFrame()
{
    if (!device_)
        return;
    HRESULT level = device_->TestCooperativeLevel();
    // A lost device cannot be reset yet; a later frame sees it report that it is ready for the
    // reset.
    if (level == D3DERR_DEVICELOST) {
        std::fputs("[error] Direct3D device lost\n", stdout);
        std::fflush(stdout);
        return;
    }
    if (level == D3DERR_DEVICENOTRESET)
        setUpDevice(true);
    device_->BeginScene();
}

void WindowWinD3D::endFrame()
{
    if (!device_)
        return;
    // The last batch has to be drawn inside the scene, and the scene ended before presenting.
    flush();
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
}

void WindowWinD3D::loadMatrix()
{
    if (!device_)
        return;
    // Vertices are transformed when drawn, not when added, so those gathered under the old matrix
    // must go first.
    flush();
    device_->SetTransform(D3DTS_VIEW, asD3DMatrix(topMatrix()));
}

} // namespace tesvara
