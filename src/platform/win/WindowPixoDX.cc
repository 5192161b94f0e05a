/*
 * Puts a frame drawn in software on screen through a DirectDraw flip chain. The DirectDraw object
 * is made in the constructor and kept until destruction, while the primary surface and its
 * attached back buffer are made by show and dropped by hide. For each frame the pending drawing is
 * flushed, the rasterizer finishes it, and the pixels are copied into the locked back buffer,
 * which the flip then shows. The presence of the back buffer decides whether a frame takes this
 * path or the base window's blit.
 */
#include "platform/win/WindowPixoDX.h"

#include "platform/shim/com/SystemClasses.h"
#include "platform/shim/raster/FormatBlit.h"

#include <algorithm>

namespace tesvara {

using namespace shim;

boost::intrusive_ptr<IDirectDraw7> WindowPixoDX::createDirectDraw()
{
    IDirectDraw7* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                                reinterpret_cast<void**>(&created)))
        || !created)
        return nullptr;
    // The false argument adopts the reference CoCreateInstance already counted, so a failed
    // Initialize below still releases the object exactly once.
    boost::intrusive_ptr<IDirectDraw7> directDraw(created, false);
    if (FAILED(directDraw->Initialize(nullptr)))
        return nullptr;
    return directDraw;
}

WindowPixoDX::WindowPixoDX(const boost::shared_ptr<Screen>& screen_) : WindowPixo(screen_)
{
    directDraw_ = createDirectDraw();
}

WindowPixoDX::~WindowPixoDX()
{
    // Surfaces go before the DirectDraw object that made them.
    backBuffer_.reset();
    primary_.reset();
    directDraw_.reset();
}

void WindowPixoDX::show()
{
    WindowWin::show();
    if (!directDraw_ || primary_)
        return;
    // A flipping primary surface needs exclusive mode, and that needs a window, so the base show
    // and this call both come before CreateSurface.
    directDraw_->SetCooperativeLevel(hwnd, exclusiveLevel);
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    description.dwBackBufferCount = 1;
    IDirectDrawSurface7* primary = nullptr;
    if (FAILED(directDraw_->CreateSurface(&description, &primary, nullptr)) || !primary)
        return;
    primary_.reset(primary, false);
    DDSCAPS2 caps = {};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* back = nullptr;
    // If this fails, primary_ stays set without a back buffer: endFrame then blits as the base
    // does, and show makes no new attempt until hide has dropped primary_.
    if (SUCCEEDED(primary_->GetAttachedSurface(&caps, &back)) && back)
        backBuffer_.reset(back, false);
}

void WindowPixoDX::hide()
{
    // The surfaces are dropped first, back buffer before primary, and WindowWin::hide comes last
    // because it destroys the window.
    backBuffer_.reset();
    primary_.reset();
    // Back to the normal level while the window still exists.
    if (directDraw_)
        directDraw_->SetCooperativeLevel(hwnd, DDSCL_NORMAL);
    WindowWin::hide();
}

void WindowPixoDX::endFrame()
{
    // Without a chain (no DirectDraw, or a server that refused its
    // surfaces) the frame is blitted as the plain window blits it, so the
    // viewer never stays blank.
    if (!backBuffer_)
        return WindowPixo::endFrame();
    flush();
    rasterizer().endFrame();
    present();
}

void WindowPixoDX::present()
{
    if (!primary_)
        return;
    if (backBuffer_) {
        DDSURFACEDESC2 surface = {};
        surface.dwSize = sizeof(surface);
        HRESULT hr = backBuffer_->Lock(nullptr, &surface, 0, nullptr);
        // The primary is restored before the back buffer attached to it, then the lock is tried
        // once more with a fresh description. If that fails too, this frame is not copied.
        if (hr == DDERR_SURFACELOST) {
            if (primary_->IsLost() == DDERR_SURFACELOST)
                primary_->Restore();
            if (backBuffer_->IsLost() == DDERR_SURFACELOST)
                backBuffer_->Restore();
            surface = {};
            surface.dwSize = sizeof(surface);
            hr = backBuffer_->Lock(nullptr, &surface, 0, nullptr);
        }
        if (SUCCEEDED(hr)) {
            if (frameBuffer) {
                // The frame and the surface may differ in size: only what
                // both hold is copied.
                const int copyWidth = std::min(frameBuffer->width(), static_cast<int>(surface.dwWidth));
                // A 1024 by 768 frame on an 800 by 600 surface copies its upper left 800 by 600
                // pixels. The two pitches are passed separately because rows may be padded
                // differently.
                const int copyHeight = std::min(frameBuffer->height(), static_cast<int>(surface.dwHeight));
                const DWORD bits = surface.ddpfPixelFormat.dwRGBBitCount;
                if (bits == 24)
                    blitArgb8888ToRgb888(surface.lpSurface, 0, 0, surface.lPitch, frameBuffer->pixels(), 0, 0,
                                         copyWidth, copyHeight, frameBuffer->pitch());
                else if (bits == 32)
                    blitArgb8888ToArgb8888(surface.lpSurface, 0, 0, surface.lPitch, frameBuffer->pixels(), 0, 0,
                                           copyWidth, copyHeight, frameBuffer->pitch());
            }
            backBuffer_->Unlock(nullptr);
        }
    }
    primary_->Flip(nullptr, 0);
}

} // namespace tesvara
