/*
 * Presents shared pictures in a window through DirectDraw 7 calls. A caller gets the object from
 * createDirectDraw7, then needs Initialize and an exclusive SetCooperativeLevel to succeed before
 * CreateSurface will work. That hands out a primary surface which owns its back buffer. Pixels are
 * written between Lock and Unlock of the back buffer and reach the window on Flip of the primary.
 * While recording is on, calls are logged with their answer whether they succeed or fail.
 */
#include "platform/shim/ddraw/DirectDraw.h"

#include "platform/shim/com/SingleInterfaceObject.h"
#include "platform/shim/ddraw/DirectDrawTesting.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/x11/X11SharedImage.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

namespace tesvara::shim {

namespace {

// The attribute has the compiler check the values, from the second parameter on, against the
// format string.
void logCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

void logCall(const char* format, ...)
{
    // Leaving first means nothing is formatted or stored unless a test is recording.
    if (!DirectDrawTesting::recording())
        return;
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    // A longer line is cut to 255 characters and still ends with a null, so push_back gets a valid
    // string.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    DirectDrawTesting::log().push_back(line);
}

// These words end the log lines, so changing one changes what a reader of the log has to match.
const char* answerText(HRESULT hr)
{
    switch (hr) {
    case DD_OK: return "ok";
    case DDERR_SURFACELOST: return "lost";
    case DDERR_SURFACEBUSY: return "busy";
    case DDERR_NOTLOCKED: return "not locked";
    case DDERR_INVALIDPARAMS: return "invalid";
    case DDERR_OUTOFMEMORY: return "out of memory";
    case DDERR_WRONGMODE: return "wrong mode";
    case DDERR_NOEXCLUSIVEMODE: return "not exclusive";
    case DDERR_NOTFOUND: return "not found";
    case DDERR_NODIRECTDRAWHW: return "no display";
    case DDERR_ALREADYINITIALIZED: return "already initialized";
    case DDERR_NOTINITIALIZED: return "not initialized";
    default: return "failed";
    }
}

const char* windowText(HWND window)
{
    return IsWindow(window) ? "window" : "no window";
}

// Starts from an all-zero record, so a display without true colour gets only the size: no
// DDPF_RGB, bit count or masks.
void describePixels(const X11SharedImage::Format& format, int bitsPerPixel, DDPIXELFORMAT& pixels)
{
    pixels = DDPIXELFORMAT();
    pixels.dwSize = sizeof(DDPIXELFORMAT);
    if (!format.trueColor)
        return;
    pixels.dwFlags = DDPF_RGB;
    pixels.dwRGBBitCount = static_cast<DWORD>(bitsPerPixel);
    pixels.dwRBitMask = static_cast<DWORD>(format.redMask);
    pixels.dwGBitMask = static_cast<DWORD>(format.greenMask);
    pixels.dwBBitMask = static_cast<DWORD>(format.blueMask);
}

class Surface;

// Holds plain pointers that keep no surface alive; a surface enters in its constructor and leaves
// in its destructor. The set is never deleted, so a surface released while the program exits can
// still erase itself.
std::set<Surface*>& surfacesAlive()
{
    static std::set<Surface*>* surfaces = new std::set<Surface*>;
    return *surfaces;
}

// One surface of the flip chain: a shared picture as large as the window.
class Surface final : public SingleInterfaceObject<IDirectDrawSurface7> {
public:
    // The image must not be null, since its size is read here. A surface made without a back
    // buffer answers GetAttachedSurface with "not found" and refuses Flip.
    Surface(const char* name, HWND window, const X11SharedImage::Format& format,
            std::unique_ptr<X11SharedImage> image, Surface* backBuffer)
        : SingleInterfaceObject(IID_IDirectDrawSurface7), name_(name), window_(window), format_(format),
          width_(image->width()), height_(image->height()), image_(std::move(image)), backBuffer_(backBuffer)
    {
        DirectDrawTesting::countSurface(1);
        surfacesAlive().insert(this);
    }

    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override
    {
        HRESULT hr = DD_OK;
        if (!caps || !surface)
            hr = DDERR_INVALIDPARAMS;
        else if (!(caps->dwCaps & DDSCAPS_BACKBUFFER) || !backBuffer_)
            hr = DDERR_NOTFOUND;
        logCall("GetAttachedSurface %s 0x%x %s", name_, caps ? caps->dwCaps : 0u, answerText(hr));
        // Cleared on failure too, so the caller is not left with an old pointer.
        if (surface)
            *surface = nullptr;
        if (hr != DD_OK)
            return hr;
        // This reference belongs to the caller, who must release it.
        backBuffer_->AddRef();
        *surface = backBuffer_.get();
        return DD_OK;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, void*) override
    {
        HRESULT hr = DD_OK;
        // The size must match because the whole record is overwritten below; a smaller one would
        // be overrun.
        if (rect || !description || description->dwSize != sizeof(DDSURFACEDESC2))
            hr = DDERR_INVALIDPARAMS;
        else if (locked_)
            hr = DDERR_SURFACEBUSY;
        else if (lost())
            hr = DDERR_SURFACELOST;
        logCall("Lock %s 0x%x %s", name_, flags, answerText(hr));
        if (hr != DD_OK)
            return hr;
        const DWORD size = description->dwSize;
        *description = DDSURFACEDESC2();
        description->dwSize = size;
        description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
        description->dwWidth = static_cast<DWORD>(width_);
        description->dwHeight = static_cast<DWORD>(height_);
        description->lPitch = image_->pitch();
        // Points straight into the picture held now. Flip swaps the pictures and Restore replaces
        // a lost one, so a caller must lock again after either instead of keeping the pointer.
        description->lpSurface = image_->pixels();
        describePixels(format_, image_->bitsPerPixel(), description->ddpfPixelFormat);
        locked_ = true;
        return DD_OK;
    }

    HRESULT Unlock(RECT*) override
    {
        const HRESULT hr = locked_ ? DD_OK : DDERR_NOTLOCKED;
        logCall("Unlock %s %s", name_, answerText(hr));
        locked_ = false;
        return hr;
    }

    HRESULT IsLost() override
    {
        const HRESULT hr = lost() ? DDERR_SURFACELOST : DD_OK;
        logCall("IsLost %s %s", name_, answerText(hr));
        return hr;
    }

    HRESULT Restore() override
    {
        // A surface that is not lost keeps its picture and answers DD_OK. A new picture gets the
        // size of the first one, whatever size the window has now. If none can be made, image_
        // stays null, so the surface stays lost and Restore can be tried again. Primary and back
        // buffer are restored by separate calls.
        HRESULT hr = DD_OK;
        if (lost()) {
            // The old picture goes first: its segment counts against the limit.
            image_.reset();
            if (!DirectDrawTesting::refuseRestore())
                image_ = X11SharedImage::create(window_, width_, height_);
            if (!image_)
                hr = IsWindow(window_) ? DDERR_OUTOFMEMORY : DDERR_WRONGMODE;
        }
        logCall("Restore %s %s", name_, answerText(hr));
        return hr;
    }

    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override
    {
        // The order of the checks matters: put() runs only when neither surface is locked and both
        // pictures are usable. A put() that fails is answered as a lost surface.
        HRESULT hr = DD_OK;
        if (target || !backBuffer_)
            hr = DDERR_INVALIDPARAMS;
        else if (locked_ || backBuffer_->locked_)
            hr = DDERR_SURFACEBUSY;
        else if (lost() || backBuffer_->lost() || !backBuffer_->image_->put())
            hr = DDERR_SURFACELOST;
        logCall("Flip 0x%x %s", flags, answerText(hr));
        // Only the pictures change places, the surface objects stay. The primary then holds the
        // picture just shown, and the back buffer holds the previous one to be drawn over.
        if (hr == DD_OK)
            std::swap(image_, backBuffer_->image_);
        return hr;
    }

    // The server lets go of the picture.
    void loseImage()
    {
        if (image_)
            image_->detach();
    }

private:
    // Private, so outside code cannot delete a surface directly and has to go through its
    // reference count.
    ~Surface() override
    {
        logCall("Release %s", name_);
        surfacesAlive().erase(this);
        DirectDrawTesting::countSurface(-1);
    }

    // Covers both a picture missing after a failed Restore and one that is present but no longer
    // usable.
    bool lost() const { return !image_ || !image_->usable(); }

    const char* name_;
    HWND window_;
    X11SharedImage::Format format_;
    // Size members must stay declared before image_: members are initialised in declaration order,
    // and the constructor reads the size before moving the image away.
    int width_;
    int height_;
    std::unique_ptr<X11SharedImage> image_;
    // A counted reference, so the back buffer lives at least as long as its primary.
    boost::intrusive_ptr<Surface> backBuffer_;
    bool locked_ = false;
};

// Keeps the display format and the cooperative window that new surfaces copy. Surfaces hold no
// reference back, so they can outlive this object.
class DirectDrawObject final : public SingleInterfaceObject<IDirectDraw7> {
public:
    DirectDrawObject() : SingleInterfaceObject(IID_IDirectDraw7) { DirectDrawTesting::countObject(1); }

    HRESULT Initialize(GUID* driver) override
    {
        // Only a successful call counts as initialisation; after a failure the caller may try
        // again.
        HRESULT hr = DD_OK;
        if (initialized_)
            hr = DDERR_ALREADYINITIALIZED;
        else if (driver)
            hr = DDERR_INVALIDPARAMS;
        else if (!X11SharedImage::displayFormat(&format_))
            hr = DDERR_NODIRECTDRAWHW;
        logCall("Initialize %s", answerText(hr));
        if (hr == DD_OK)
            initialized_ = true;
        return hr;
    }

    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override
    {
        HRESULT hr = DD_OK;
        if (!initialized_)
            hr = DDERR_NOTINITIALIZED;
        else if ((!driverCaps && !emulationCaps) || (driverCaps && driverCaps->dwSize != sizeof(DDCAPS))
                 || (emulationCaps && emulationCaps->dwSize != sizeof(DDCAPS)))
            hr = DDERR_INVALIDPARAMS;
        // Blitting is the server taking shared pictures; nothing is emulated.
        const DWORD caps = format_.shared ? DDCAPS_BLT : 0;
        logCall("GetCaps 0x%x %s", hr == DD_OK ? caps : 0u, answerText(hr));
        if (hr != DD_OK)
            return hr;
        // Either record may be null, but not both. The emulation record comes back with its size
        // and no capabilities.
        if (driverCaps) {
            *driverCaps = DDCAPS();
            driverCaps->dwSize = sizeof(DDCAPS);
            driverCaps->dwCaps = caps;
        }
        if (emulationCaps) {
            *emulationCaps = DDCAPS();
            emulationCaps->dwSize = sizeof(DDCAPS);
        }
        return DD_OK;
    }

    HRESULT GetDisplayMode(DDSURFACEDESC2* description) override
    {
        HRESULT hr = DD_OK;
        if (!initialized_)
            hr = DDERR_NOTINITIALIZED;
        else if (!description || description->dwSize != sizeof(DDSURFACEDESC2))
            hr = DDERR_INVALIDPARAMS;
        logCall("GetDisplayMode %d %s %s", format_.bitsPerPixel, format_.trueColor ? "rgb" : "indexed",
                answerText(hr));
        if (hr != DD_OK)
            return hr;
        RECT screen{};
        for (const DisplayMonitor& monitor : DisplayLayer::instance().monitors())
            if (monitor.primary)
                screen = monitor.rect;
        *description = DDSURFACEDESC2();
        description->dwSize = sizeof(DDSURFACEDESC2);
        description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        // A monitor's rectangle need not start at zero, so the size is taken as a difference.
        description->dwWidth = static_cast<DWORD>(screen.right - screen.left);
        description->dwHeight = static_cast<DWORD>(screen.bottom - screen.top);
        // Bytes in one row: a width of 1920 at 32 bits per pixel gives 1920 * 4 = 7680.
        description->lPitch = static_cast<LONG>(description->dwWidth) * (format_.bitsPerPixel / 8);
        describePixels(format_, format_.bitsPerPixel, description->ddpfPixelFormat);
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        // The FPU flag is accepted but has no effect on the mode: 0x1011 becomes 0x11, which is
        // full-screen plus exclusive. Normal mode takes any window, null included.
        const DWORD mode = flags & ~DDSCL_FPUPRESERVE;
        HRESULT hr = DD_OK;
        if (mode == (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) && IsWindow(window))
            exclusive_ = true;
        else if (mode == DDSCL_NORMAL)
            exclusive_ = false;
        else
            hr = DDERR_INVALIDPARAMS;
        logCall("SetCooperativeLevel 0x%x %s %s", flags, windowText(window), answerText(hr));
        // A refused call leaves both the earlier window and the earlier mode in force.
        if (hr == DD_OK)
            window_ = window;
        return hr;
    }

    HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) override
    {
        // Read up front so that refused calls are logged with their values too; a null description
        // logs as zeros.
        const DWORD flags = description ? description->dwFlags : 0;
        const DWORD caps = description ? description->ddsCaps.dwCaps : 0;
        const DWORD count = description ? description->dwBackBufferCount : 0;
        HRESULT hr = createChain(description, surface, outer);
        logCall("CreateSurface 0x%x 0x%x %u %s", flags, caps, count, answerText(hr));
        return hr;
    }

private:
    ~DirectDrawObject() override
    {
        logCall("Release DirectDraw");
        DirectDrawTesting::countObject(-1);
    }

    HRESULT createChain(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer)
    {
        if (surface)
            *surface = nullptr;
        if (!initialized_)
            return DDERR_NOTINITIALIZED;
        // Flags and capabilities must match exactly, not merely contain the bits: 0x21 for the
        // flags and 0x218 for the capabilities. An extra bit is refused as well.
        if (!surface || outer || !description || description->dwSize != sizeof(DDSURFACEDESC2)
            || description->dwFlags != (DDSD_CAPS | DDSD_BACKBUFFERCOUNT)
            || description->ddsCaps.dwCaps != (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX)
            || description->dwBackBufferCount != 1)
            return DDERR_INVALIDPARAMS;
        if (!exclusive_ || !IsWindow(window_))
            return DDERR_NOEXCLUSIVEMODE;
        if (!format_.shared)
            return DDERR_NODIRECTDRAWHW;
        RECT client{};
        GetClientRect(window_, &client);
        // Both pictures are made before either surface. If one fails, the unique pointers free the
        // other and no surface is ever counted or logged. The client rectangle starts at zero, so
        // right and bottom are its size.
        std::unique_ptr<X11SharedImage> front = X11SharedImage::create(window_, client.right, client.bottom);
        std::unique_ptr<X11SharedImage> back = X11SharedImage::create(window_, client.right, client.bottom);
        if (!front || !back)
            return DDERR_OUTOFMEMORY;
        // New objects start without a reference. The primary's constructor takes the one on the
        // back buffer, and the AddRef below makes the caller's one on the primary.
        Surface* backBuffer = new Surface("back", window_, format_, std::move(back), nullptr);
        Surface* primary = new Surface("primary", window_, format_, std::move(front), backBuffer);
        primary->AddRef();
        *surface = primary;
        return DD_OK;
    }

    bool initialized_ = false;
    bool exclusive_ = false;
    HWND window_ = nullptr;
    X11SharedImage::Format format_;
};

} // namespace

// The local pointer holds a reference while QueryInterface takes the caller's own. If the
// interface is refused, dropping the local one destroys the object.
HRESULT createDirectDraw7(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    boost::intrusive_ptr<DirectDrawObject> created(new DirectDrawObject);
    return created->QueryInterface(iid, object);
}

// Detaching leaves the set unchanged, so the loop can walk it directly. The surfaces stay alive
// and can be restored.
void DirectDrawTesting::loseSurfaces()
{
    for (Surface* surface : surfacesAlive())
        surface->loseImage();
}

} // namespace tesvara::shim
