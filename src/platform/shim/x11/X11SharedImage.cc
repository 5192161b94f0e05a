#include "platform/shim/x11/X11SharedImage.h"

#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>

namespace tesvara::shim {

namespace {

// The attach being checked, and the handler that takes every other error.
std::atomic<unsigned long> attachSerial{0};
std::atomic<bool> attachFailed{false};
XErrorHandler otherErrors = nullptr;

int noteAttachError(Display* display, XErrorEvent* error)
{
    if (error->serial == attachSerial) {
        attachFailed = true;
        return 0;
    }
    return otherErrors ? otherErrors(display, error) : 0;
}

// Holds Xlib's own lock: the connection is shared with the display's threads.
struct DisplayLock {
    explicit DisplayLock(Display* display) : display_(display) { XLockDisplay(display_); }
    ~DisplayLock() { XUnlockDisplay(display_); }
    Display* display_;
};

// A round trip may have read events; the display's threads look at them.
void syncAndWake(Display* display)
{
    XSync(display, False);
    if (XQLength(display) > 0)
        ThreadMessageQueue::wakeDisplayUsers();
}

// Attaches the segment on the server's side. A server that cannot reach it
// (another machine, another IPC namespace) answers with an error, which is
// taken here instead of ending the program.
bool attachOnServer(Display* display, XShmSegmentInfo* segment)
{
    attachFailed = false;
    attachSerial = NextRequest(display);
    otherErrors = XSetErrorHandler(noteAttachError);
    XShmAttach(display, segment);
    syncAndWake(display);
    XSetErrorHandler(otherErrors);
    return !attachFailed;
}

// Whether the server reaches this process's shared segments: one that lists
// the extension may still refuse every attach. A page is attached and let go
// at once; the segment is removed whatever happens.
bool serverTakesSegments(Display* display)
{
    XShmSegmentInfo segment{};
    segment.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    if (segment.shmid < 0)
        return false;
    bool attached = false;
    void* memory = shmat(segment.shmid, nullptr, 0);
    if (memory != reinterpret_cast<void*>(-1)) {
        segment.shmaddr = static_cast<char*>(memory);
        segment.readOnly = False;
        attached = attachOnServer(display, &segment);
        if (attached) {
            XShmDetach(display, &segment);
            syncAndWake(display);
        }
        shmdt(memory);
    }
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return attached;
}

} // namespace

struct X11SharedImage::State {
    Display* display = nullptr;
    HWND window = nullptr;
    ::Window xWindow = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
};

bool X11SharedImage::displayFormat(Format* format)
{
    Display* display = x11Connection();
    if (!display || !format)
        return false;
    DisplayLock lock(display);
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    *format = Format();
    format->shared = XShmQueryExtension(display) == True && serverTakesSegments(display);
    format->depth = DefaultDepth(display, screen);
    format->trueColor = visual->c_class == TrueColor;
    format->redMask = visual->red_mask;
    format->greenMask = visual->green_mask;
    format->blueMask = visual->blue_mask;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == format->depth)
            format->bitsPerPixel = formats[i].bits_per_pixel;
    if (formats)
        XFree(formats);
    return true;
}

std::unique_ptr<X11SharedImage> X11SharedImage::create(HWND window, int width, int height)
{
    Display* display = x11Connection();
    if (!display || !IsWindow(window) || width <= 0 || height <= 0)
        return nullptr;
    const ::Window xWindow = x11WindowOf(window);
    if (!xWindow)
        return nullptr;
    DisplayLock lock(display);
    if (!XShmQueryExtension(display))
        return nullptr;
    std::unique_ptr<State> state(new State);
    state->display = display;
    state->window = window;
    state->xWindow = xWindow;
    const int screen = DefaultScreen(display);
    state->image = XShmCreateImage(display, DefaultVisual(display, screen),
                                   static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                   &state->segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!state->image)
        return nullptr;
    const size_t bytes = static_cast<size_t>(state->image->bytes_per_line) * static_cast<size_t>(height);
    state->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (state->segment.shmid < 0) {
        XDestroyImage(state->image);
        return nullptr;
    }
    void* memory = shmat(state->segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(state->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(state->image);
        return nullptr;
    }
    state->segment.shmaddr = state->image->data = static_cast<char*>(memory);
    state->segment.readOnly = False;
    state->attached = attachOnServer(display, &state->segment);
    // Both sides hold it now: it goes when the last of them lets go.
    shmctl(state->segment.shmid, IPC_RMID, nullptr);
    if (!state->attached) {
        shmdt(state->segment.shmaddr);
        state->image->data = nullptr;
        XDestroyImage(state->image);
        return nullptr;
    }
    state->gc = XCreateGC(display, xWindow, 0, nullptr);
    return std::unique_ptr<X11SharedImage>(new X11SharedImage(std::move(state)));
}

X11SharedImage::X11SharedImage(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11SharedImage::~X11SharedImage()
{
    Display* display = state_->display;
    DisplayLock lock(display);
    if (state_->attached)
        XShmDetach(display, &state_->segment);
    if (state_->gc)
        XFreeGC(display, state_->gc);
    // The server must let go before the memory goes.
    syncAndWake(display);
    shmdt(state_->segment.shmaddr);
    state_->image->data = nullptr;
    XDestroyImage(state_->image);
}

void* X11SharedImage::pixels() const
{
    return state_->image->data;
}

int X11SharedImage::pitch() const
{
    return state_->image->bytes_per_line;
}

int X11SharedImage::width() const
{
    return state_->image->width;
}

int X11SharedImage::height() const
{
    return state_->image->height;
}

int X11SharedImage::bitsPerPixel() const
{
    return state_->image->bits_per_pixel;
}

bool X11SharedImage::usable() const
{
    // A window destroyed and made again has another X window.
    return state_->attached && IsWindow(state_->window) && x11WindowOf(state_->window) == state_->xWindow;
}

bool X11SharedImage::put()
{
    if (!usable())
        return false;
    Display* display = state_->display;
    DisplayLock lock(display);
    XShmPutImage(display, state_->xWindow, state_->gc, state_->image, 0, 0, 0, 0,
                 static_cast<unsigned>(state_->image->width), static_cast<unsigned>(state_->image->height), False);
    syncAndWake(display);
    return true;
}

void X11SharedImage::detach()
{
    if (!state_->attached)
        return;
    DisplayLock lock(state_->display);
    XShmDetach(state_->display, &state_->segment);
    syncAndWake(state_->display);
    state_->attached = false;
}

} // namespace tesvara::shim
