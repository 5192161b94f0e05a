/*
 * Declares the constants, structures and abstract interfaces through which drawing is done. A
 * caller gets an IDirect3D9 from Direct3DCreate9, lets it create a device, and lets the device
 * create vertex buffers and textures. It fills those between lock and unlock, sets states and
 * bindings, draws between BeginScene and EndScene and shows the result with Present. Objects are
 * reference counted through IUnknown, and most calls report failure by an HRESULT.
 */
#pragma once

// Direct3D 9 as the Direct3D back end calls it. This platform has no
// Direct3D: Direct3DCreate9 answers null unless a test installed the stand-in
// device (Direct3D9Testing.h), which draws with the software rasteriser and
// logs every call. Only the calls, states and values the back end uses are
// here.

#include "platform/shim/com/Unknown.h"
#include "platform/shim/msg/Monitors.h"

#include <cstdint>

namespace tesvara::shim {

// Packed as 0xAARRGGBB, so 0x80FF0000 is half-transparent red.
typedef uint32_t D3DCOLOR;
typedef int D3DFORMAT;

// Direct3DCreate9 answers null to any other number.
constexpr UINT D3D_SDK_VERSION = 32;
constexpr HRESULT D3D_OK = S_OK;
// The device is lost and cannot be reset yet. The values of these errors have the top bit set, so
// they need the cast and come out negative, which is what FAILED tests.
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
// The device can now be reset: the caller releases its D3DPOOL_DEFAULT resources and calls Reset.
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr int D3DDEVTYPE_HAL = 1;
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x02;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

constexpr int D3DSWAPEFFECT_DISCARD = 1;
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;

// Resources in this pool must be released before Reset; those in the managed pool survive it.
constexpr int D3DPOOL_DEFAULT = 0;
constexpr int D3DPOOL_MANAGED = 1;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
// Gives up the old contents of the buffer, so the caller must write again every vertex it will
// draw.
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// Combined with |, for instance 0x002 | 0x040 | 0x100 = 0x142. A vertex record holds its fields in
// a fixed order, position, colour, texture coordinates, however the flags are written.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;

// Each three vertices make a triangle of their own, so n triangles take 3 * n vertices.
constexpr int D3DPT_TRIANGLELIST = 4;
constexpr int D3DTS_VIEW = 2;
constexpr int D3DTS_PROJECTION = 3;
constexpr DWORD D3DCLEAR_TARGET = 1;

constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;

// Render states and their values.
constexpr int D3DRS_ZENABLE = 7;
constexpr int D3DRS_SRCBLEND = 19;
constexpr int D3DRS_DESTBLEND = 20;
constexpr int D3DRS_CULLMODE = 22;
constexpr int D3DRS_ALPHABLENDENABLE = 27;
constexpr int D3DRS_LIGHTING = 137;
constexpr int D3DRS_SCISSORTESTENABLE = 174;
constexpr DWORD D3DCULL_NONE = 1;
// Factors for the blend states: the result is source * source factor + target * target factor.
// With D3DBLEND_SRCALPHA and D3DBLEND_INVSRCALPHA, an alpha of 0.25 gives a quarter of the source
// and three quarters of the target.
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCCOLOR = 3;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLEND_INVDESTALPHA = 10;

// Texture-stage and sampler states.
constexpr int D3DTSS_COLOROP = 1;
constexpr int D3DTSS_ALPHAOP = 4;
// Passes the first argument on unchanged, where D3DTOP_MODULATE multiplies the two.
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr int D3DSAMP_MAGFILTER = 5;
constexpr int D3DSAMP_MINFILTER = 6;
constexpr DWORD D3DTEXF_POINT = 1;
constexpr DWORD D3DTEXF_LINEAR = 2;

struct D3DPRESENT_PARAMETERS {
    // A width or height of zero in a windowed device means that of the window's client area.
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    int MultiSampleType;
    DWORD MultiSampleQuality;
    int SwapEffect;
    // May be null; the focus window given to CreateDevice then takes its place.
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

// The capabilities the back end reads.
struct D3DCAPS9 {
    int DeviceType;
    UINT AdapterOrdinal;
    DWORD DevCaps;
    DWORD MaxStreams;
};

// Row-major, applied to row vectors: the same sixteen floats in memory as a
// column-major matrix applied to column vectors.
struct D3DMATRIX {
    // A translation lies in m[12], m[13] and m[14].
    float m[16];
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which may be more than the pixels take up: row y starts at
    // pBits + y * Pitch, counted in bytes.
    int Pitch;
    void* pBits;
};

// Interface ids of this layer.
constexpr IID IID_IDirect3D9 = {0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
constexpr IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
constexpr IID IID_IDirect3DVertexBuffer9 = {0xB64BB1B5, 0xFD70, 0x4DF6, {0xBF, 0x91, 0x19, 0xD0, 0xA1, 0x24, 0x55, 0xE3}};
constexpr IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};

class IDirect3DResource9 : public IUnknown {
protected:
    // Protected, as in the interfaces below, so that delete through an interface pointer does not
    // compile and Release remains the way to let go.
    ~IDirect3DResource9() = default;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

class IDirect3DTexture9 : public IDirect3DResource9 {
public:
    // A null rect means the whole level. The pointer in locked is good until UnlockRect.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

class IDirect3DDevice9 : public IUnknown {
public:
    // Asks whether the device can draw, is lost, or waits for a Reset.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, int pool,
                                       IDirect3DVertexBuffer9** buffer, void* sharedHandle) = 0;
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  int pool, IDirect3DTexture9** texture, void* sharedHandle) = 0;
    // This and the Set calls below stay in force from draw to draw, until changed or until a
    // Reset.
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) = 0;
    virtual HRESULT SetRenderState(int state, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, int type, DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, int type, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
    virtual HRESULT SetTransform(int state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT DrawPrimitive(int type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow,
                            const void* dirtyRegion) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

class IDirect3D9 : public IUnknown {
public:
    virtual UINT GetAdapterCount() = 0;
    // Null when the adapter number is out of range.
    virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
    virtual HRESULT CreateDevice(UINT adapter, int deviceType, HWND focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;

protected:
    ~IDirect3D9() = default;
};

// Null on this platform, unless a test installed the stand-in.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

} // namespace tesvara::shim
