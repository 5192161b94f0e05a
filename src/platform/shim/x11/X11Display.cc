#include "platform/shim/x11/X11Display.h"

#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/msg/WindowTable.h"
#include "platform/shim/x11/KeysymTable.h"
#include "platform/shim/x11/X11Clipboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

namespace tesvara::shim {

namespace {

// Xlib's default handler ends the process on any protocol error. Errors here
// are expected ones (a window the server destroyed first, focus given to a
// window not yet viewable) and leave nothing to undo.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

unsigned inputState(unsigned xState)
{
    unsigned state = 0;
    if (xState & ShiftMask)
        state |= inputShift;
    if (xState & ControlMask)
        state |= inputControl;
    if (xState & Mod1Mask)
        state |= inputAlt;
    if (xState & Button1Mask)
        state |= inputLeftButton;
    if (xState & Button2Mask)
        state |= inputMiddleButton;
    if (xState & Button3Mask)
        state |= inputRightButton;
    return state;
}

// The motif hints that ask a window manager for no frame.
struct MotifHints {
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};

// Pieces of each colour by its mask: shift and width.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long mask)
    {
        if (!mask)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    unsigned long encode(uint32_t value8) const
    {
        return bits >= 8 ? static_cast<unsigned long>(value8) << (shift + bits - 8)
                         : static_cast<unsigned long>(value8 >> (8 - bits)) << shift;
    }
    uint32_t decode(unsigned long pixel) const
    {
        if (!bits)
            return 0;
        uint32_t value = static_cast<uint32_t>((pixel >> shift) & ((1ul << bits) - 1));
        return bits >= 8 ? value >> (bits - 8) : (value * 255) / ((1u << bits) - 1);
    }
};

// One row of the image, `count` pixels from column `x`, as opaque 0xRRGGBB
// words. A 32-bit image in this machine's byte order (what a TrueColor
// screen gives) is read straight from its rows; XGetPixel, a call per pixel,
// only reads the other layouts.
void readImageRow(XImage* image, int x, int y, int count, uint32_t* out)
{
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    const uint16_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    if (image->bits_per_pixel == 32 && image->byte_order == (littleEndian ? LSBFirst : MSBFirst)) {
        const char* row = image->data + static_cast<size_t>(y) * image->bytes_per_line + static_cast<size_t>(x) * 4;
        for (int i = 0; i < count; ++i) {
            uint32_t pixel;
            std::memcpy(&pixel, row + static_cast<size_t>(i) * 4, 4);
            out[i] = 0xFF000000u | (red.decode(pixel) << 16) | (green.decode(pixel) << 8) | blue.decode(pixel);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned long pixel = XGetPixel(image, x + i, y);
        out[i] = 0xFF000000u | (red.decode(pixel) << 16) | (green.decode(pixel) << 8) | blue.decode(pixel);
    }
}

} // namespace

struct X11Display::State {
    struct Native {
        Window id = 0;
        GC gc = nullptr;
        XIC ic = nullptr;
        // Made for a window with a visual of its own; None otherwise.
        Colormap colormap = None;
        // Whether the server has mapped it, and whether the program has
        // asked for it to be shown.
        bool mapped = false;
        bool shown = false;
        bool focusWanted = false;
        // An invisible window that takes the window's input while the window
        // is off the screen for a look beneath it (captureScreen), and the
        // serials of the requests of that look: the pointer's leave for the
        // stand-in is no leave of the window.
        Window standIn = None;
        unsigned long lookFirst = 0;
        unsigned long lookEnd = 0;
    };

    // What the events of one pump tell the windows; handed over after the lock.
    struct Action {
        enum Kind { input, exposed, moved, closeRequested, activated };
        Kind kind;
        HWND window;
        InputEvent event;
        RECT rect;
    };

    std::recursive_mutex mutex;
    Display* display;
    int screen;
    Window root;
    Visual* visual;
    int depth;
    XIM im = nullptr;
    unsigned numLockMask = 0;
    bool monitorsFromRandr = false;
    Time lastTime = CurrentTime;
    std::bitset<256> keysDown;
    std::map<HWND, Native> natives;
    std::map<Window, HWND> byId;
    std::unique_ptr<X11Clipboard> clipboard;

    Atom wmProtocols, wmDeleteWindow, netWmPing, netWmName, utf8String, netWmState, netWmStateFullscreen,
        motifWmHints, netWmPid, netWorkarea;
    // The leader of the window group every window of the program belongs
    // to: never shown, it names the group to a window manager.
    Window groupLeader = None;

    explicit State(Display* d) : display(d)
    {
        screen = DefaultScreen(d);
        root = RootWindow(d, screen);
        visual = DefaultVisual(d, screen);
        depth = DefaultDepth(d, screen);
        wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
        wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
        netWmPing = XInternAtom(d, "_NET_WM_PING", False);
        netWmName = XInternAtom(d, "_NET_WM_NAME", False);
        utf8String = XInternAtom(d, "UTF8_STRING", False);
        netWmState = XInternAtom(d, "_NET_WM_STATE", False);
        netWmStateFullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
        motifWmHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        netWmPid = XInternAtom(d, "_NET_WM_PID", False);
        netWorkarea = XInternAtom(d, "_NET_WORKAREA", False);
        int eventBase, errorBase, major = 0, minor = 0;
        if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor))
            monitorsFromRandr = major > 1 || (major == 1 && minor >= 5);
        // Held keys repeat as presses alone, so a repeat is told from a new press.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(d, True, &detectable);
        im = XOpenIM(d, nullptr, nullptr, nullptr);
        updateNumLockMask();
        XSetWindowAttributes leaderAttributes{};
        leaderAttributes.override_redirect = True;
        groupLeader = XCreateWindow(d, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                    CWOverrideRedirect, &leaderAttributes);
    }

    void updateNumLockMask()
    {
        numLockMask = 0;
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map)
            return;
        KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (numLock && map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                    numLockMask = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
    }

    HWND windowOf(Window id)
    {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }

    Native* find(HWND window)
    {
        auto it = natives.find(window);
        return it == natives.end() ? nullptr : &it->second;
    }

    // One use of the connection by one thread. Any Xlib call may read what
    // the server sent meanwhile into Xlib's queue (a flush reads what has
    // come, a round trip what came before its reply), off the socket that the
    // display's threads wait on: at the end of every use they are woken to
    // look at the queue.
    class Use {
    public:
        explicit Use(State& state) : state_(state), lock_(state.mutex) {}
        ~Use()
        {
            if (XQLength(state_.display) > 0)
                ThreadMessageQueue::wakeDisplayUsers();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        State& state_;
        std::lock_guard<std::recursive_mutex> lock_;
    };

    // A window drawn by GLX is made with its configuration's visual (null:
    // the screen's default).
    Native& realize(HWND window, const NativeWindowDesc& desc, Visual* ownVisual = nullptr, int ownDepth = 0)
    {
        if (Native* existing = find(window))
            return *existing;
        XSetWindowAttributes attributes{};
        unsigned long valueMask = CWBackPixmap | CWBitGravity | CWEventMask;
        Colormap colormap = None;
        if (ownVisual && ownVisual != visual) {
            colormap = XCreateColormap(display, root, ownVisual, AllocNone);
            attributes.colormap = colormap;
            attributes.border_pixel = 0;
            valueMask |= CWColormap | CWBorderPixel;
        } else {
            ownVisual = visual;
            ownDepth = depth;
        }
        attributes.background_pixmap = None; // the window's own paint covers it
        attributes.bit_gravity = NorthWestGravity;
        // What a window shows under another is kept by the server where it
        // can, as a composing desktop keeps it: the program draws when its
        // picture changes, not when a window over it goes away.
        attributes.backing_store = WhenMapped;
        valueMask |= CWBackingStore;
        attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
            | PointerMotionMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
        // Small popups that never take the focus (notifications, buttons
        // over pages) are placed and stacked by the program alone.
        attributes.override_redirect =
            (desc.style & (WS_POPUP | WS_CHILD)) && (desc.exStyle & (WS_EX_LAYERED | WS_EX_NOACTIVATE)) ? True
                                                                                                        : False;
        int width = std::max<int>(1, desc.rect.right - desc.rect.left);
        int height = std::max<int>(1, desc.rect.bottom - desc.rect.top);
        Window id = XCreateWindow(display, root, desc.rect.left, desc.rect.top, width, height, 0, ownDepth,
                                  InputOutput, ownVisual, valueMask | CWOverrideRedirect, &attributes);
        Atom protocols[] = {wmDeleteWindow, netWmPing};
        XSetWMProtocols(display, id, protocols, 2);

        std::string title = utf8FromWide(desc.title);
        XChangeProperty(display, id, netWmName, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XChangeProperty(display, id, XA_WM_NAME, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        std::string className = utf8FromWide(desc.className);
        XClassHint classHint;
        char instanceName[] = "tesvara";
        classHint.res_name = instanceName;
        classHint.res_class = &className[0];
        XSetClassHint(display, id, &classHint);
        long pid = static_cast<long>(::getpid());
        XChangeProperty(display, id, netWmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);

        // The program places its windows itself.
        XSizeHints sizeHints{};
        sizeHints.flags = USPosition | USSize | PPosition | PSize;
        sizeHints.x = desc.rect.left;
        sizeHints.y = desc.rect.top;
        sizeHints.width = width;
        sizeHints.height = height;
        XSetWMNormalHints(display, id, &sizeHints);
        XWMHints wmHints{};
        wmHints.flags = InputHint | StateHint | WindowGroupHint;
        wmHints.input = True;
        wmHints.initial_state = NormalState;
        wmHints.window_group = groupLeader;
        XSetWMHints(display, id, &wmHints);
        if (desc.style & WS_POPUP) {
            MotifHints hints{2, 0, 0, 0, 0}; // decorations given, none
            XChangeProperty(display, id, motifWmHints, motifWmHints, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&hints), 5);
        }
        if (desc.style & WS_MAXIMIZE) {
            XChangeProperty(display, id, netWmState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&netWmStateFullscreen), 1);
        }
        // An owned popup (the viewer) stays over the browser that owns it,
        // and the browser's tabs are windows of their own here: it is made
        // transient for the whole group (for the root window, by the window
        // managers' convention), which a window manager keeps over every
        // window of the group, a tab opened after it included.
        if (desc.owner && (desc.style & WS_POPUP))
            XSetTransientForHint(display, id, root);
        else if (Native* owner = find(desc.owner))
            XSetTransientForHint(display, id, owner->id);

        Native native;
        native.id = id;
        native.gc = XCreateGC(display, id, 0, nullptr);
        native.colormap = colormap;
        if (im) {
            native.ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, id,
                                  XNFocusWindow, id, nullptr);
            long filterMask = 0;
            if (native.ic && !XGetICValues(native.ic, XNFilterEvents, &filterMask, nullptr) && filterMask)
                XSelectInput(display, id, attributes.event_mask | filterMask);
        }
        byId[id] = window;
        return natives[window] = native;
    }

    // The native's stand-in, made on first use, over the native's place now.
    Window standInOver(Native& native, HWND window)
    {
        int x = 0, y = 0;
        Window child = None, ignoredRoot = None;
        XTranslateCoordinates(display, native.id, root, 0, 0, &x, &y, &child);
        int ignoredX = 0, ignoredY = 0;
        unsigned width = 1, height = 1, border = 0, ignoredDepth = 0;
        XGetGeometry(display, native.id, &ignoredRoot, &ignoredX, &ignoredY, &width, &height, &border,
                     &ignoredDepth);
        if (native.standIn == None) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
            native.standIn = XCreateWindow(display, root, x, y, std::max(1u, width), std::max(1u, height), 0, 0,
                                           InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
            byId[native.standIn] = window;
        } else {
            XMoveResizeWindow(display, native.standIn, x, y, std::max(1u, width), std::max(1u, height));
        }
        return native.standIn;
    }

    void convertKey(XKeyEvent& key, HWND window, InputEvent& event)
    {
        event.type = key.type == KeyPress ? InputEvent::keyPress : InputEvent::keyRelease;
        event.window = window;
        event.state = inputState(key.state);
        event.time = static_cast<DWORD>(key.time);
        event.scanCode = key.keycode;
        // The key's meaning without Shift, except that Num Lock turns the
        // keypad into digits.
        KeySym keysym = XLookupKeysym(&key, 0);
        if (isKeypadKeysym(keysym) && (key.state & numLockMask)) {
            KeySym shifted = XLookupKeysym(&key, 1);
            if (isKeypadKeysym(shifted))
                keysym = shifted;
        }
        event.virtualKey = keysymToVirtualKey(keysym);
        // Keys of a layout without Latin letters take their code from another
        // layout the keyboard has.
        for (int group = 1; !event.virtualKey && group < 4; ++group) {
            KeySym other = XkbKeycodeToKeysym(display, static_cast<KeyCode>(key.keycode), group, 0);
            if (other != NoSymbol)
                event.virtualKey = keysymToVirtualKey(other);
        }
        event.extendedKey = isExtendedKeysym(keysym);
        unsigned code = key.keycode & 0xFF;
        if (key.type == KeyRelease) {
            keysDown.reset(code);
            return;
        }
        event.autoRepeat = keysDown.test(code);
        keysDown.set(code);

        Native* native = find(window);
        char buffer[64];
        KeySym typed;
        if (native && native->ic) {
            Status status = 0;
            int length = Xutf8LookupString(native->ic, &key, buffer, sizeof buffer, &typed, &status);
            if (status == XBufferOverflow) {
                std::string larger(static_cast<size_t>(length), '\0');
                length = Xutf8LookupString(native->ic, &key, &larger[0], length, &typed, &status);
                if (status == XLookupChars || status == XLookupBoth)
                    event.text = wideFromUtf8(larger.data(), static_cast<size_t>(length));
            } else if (status == XLookupChars || status == XLookupBoth) {
                event.text = wideFromUtf8(buffer, static_cast<size_t>(length));
            }
        } else {
            // Without an input method Xlib gives Latin-1.
            int length = XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
            for (int i = 0; i < length; ++i)
                event.text += static_cast<wchar_t>(static_cast<unsigned char>(buffer[i]));
        }
    }

    // Turns one event into actions; the clipboard's are answered here.
    void handle(XEvent& event, std::vector<Action>& actions)
    {
        if (XFilterEvent(&event, None))
            return;
        if (clipboard && clipboard->handle(event)) {
            if (event.type == PropertyNotify)
                lastTime = event.xproperty.time;
            return;
        }
        switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            lastTime = event.xkey.time;
            HWND window = windowOf(event.xkey.window);
            if (!window)
                return;
            Action action{Action::input, window, InputEvent(), RECT()};
            convertKey(event.xkey, window, action.event);
            actions.push_back(std::move(action));
            return;
        }
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& button = event.xbutton;
            lastTime = button.time;
            HWND window = windowOf(button.window);
            if (!window)
                return;
            Action action{Action::input, window, InputEvent(), RECT()};
            InputEvent& e = action.event;
            e.type = event.type == ButtonPress ? InputEvent::buttonPress : InputEvent::buttonRelease;
            e.window = window;
            e.x = button.x;
            e.y = button.y;
            e.screenX = button.x_root;
            e.screenY = button.y_root;
            e.button = static_cast<int>(button.button);
            e.state = inputState(button.state);
            e.time = static_cast<DWORD>(button.time);
            actions.push_back(std::move(action));
            return;
        }
        case MotionNotify: {
            const XMotionEvent& motion = event.xmotion;
            lastTime = motion.time;
            HWND window = windowOf(motion.window);
            if (!window)
                return;
            Action action{Action::input, window, InputEvent(), RECT()};
            InputEvent& e = action.event;
            e.type = InputEvent::motion;
            e.window = window;
            e.x = motion.x;
            e.y = motion.y;
            e.screenX = motion.x_root;
            e.screenY = motion.y_root;
            e.state = inputState(motion.state);
            e.time = static_cast<DWORD>(motion.time);
            actions.push_back(std::move(action));
            return;
        }
        case LeaveNotify: {
            // The pointer left for no window of ours: whoever tracks it
            // hears so (a grab's own crossings are not leaves).
            const XCrossingEvent& crossing = event.xcrossing;
            if (crossing.mode != NotifyNormal || !windowOf(crossing.window))
                return;
            if (const Native* native = find(windowOf(crossing.window))) {
                if (crossing.window == native->id && crossing.serial >= native->lookFirst
                    && crossing.serial < native->lookEnd)
                    return;
            }
            Action action{Action::input, windowOf(crossing.window), InputEvent(), RECT()};
            InputEvent& e = action.event;
            e.type = InputEvent::motion;
            e.window = nullptr;
            e.screenX = crossing.x_root;
            e.screenY = crossing.y_root;
            e.state = inputState(crossing.state);
            e.time = static_cast<DWORD>(crossing.time);
            actions.push_back(std::move(action));
            return;
        }
        case Expose:
            if (event.xexpose.count == 0) {
                if (HWND window = windowOf(event.xexpose.window))
                    actions.push_back(Action{Action::exposed, window, InputEvent(), RECT()});
            }
            return;
        case ConfigureNotify: {
            const XConfigureEvent& configure = event.xconfigure;
            HWND window = windowOf(configure.window);
            if (!window)
                return;
            int x = configure.x, y = configure.y;
            // Real events are relative to the parent, which a window manager
            // may have put around the window; its own notices are on the root.
            if (!configure.send_event) {
                Window child;
                XTranslateCoordinates(display, configure.window, root, 0, 0, &x, &y, &child);
            }
            actions.push_back(Action{Action::moved, window, InputEvent(),
                                     RECT{x, y, x + configure.width, y + configure.height}});
            return;
        }
        case MapNotify: {
            HWND window = windowOf(event.xmap.window);
            Native* native = find(window);
            if (!native)
                return;
            native->mapped = true;
            if (native->focusWanted) {
                native->focusWanted = false;
                XSetInputFocus(display, native->id, RevertToParent, CurrentTime);
            }
            return;
        }
        case UnmapNotify:
            if (Native* native = find(windowOf(event.xunmap.window)))
                native->mapped = false;
            return;
        case FocusIn:
            // Keys released while another program had the focus were never seen.
            keysDown.reset();
            if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) {
                if (HWND window = windowOf(event.xfocus.window))
                    actions.push_back(Action{Action::activated, window, InputEvent(), RECT()});
            }
            return;
        case ClientMessage: {
            XClientMessageEvent& message = event.xclient;
            if (message.message_type != wmProtocols || message.format != 32)
                return;
            Atom protocol = static_cast<Atom>(message.data.l[0]);
            if (protocol == wmDeleteWindow) {
                if (HWND window = windowOf(message.window))
                    actions.push_back(Action{Action::closeRequested, window, InputEvent(), RECT()});
            } else if (protocol == netWmPing) {
                // Answering tells the window manager the program is alive.
                message.window = root;
                XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
            }
            return;
        }
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            updateNumLockMask();
            return;
        default:
            return;
        }
    }
};

X11Display::X11Display(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Display::~X11Display()
{
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    state_->clipboard.reset();
    XCloseDisplay(state_->display);
}

X11Display* X11Display::open()
{
    // Windows, the clipboard and the decoder's monitor queries use the
    // connection from several threads.
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XSetErrorHandler(ignoreXErrors);
    return new X11Display(std::unique_ptr<State>(new State(display)));
}

_XDisplay* X11Display::connection() const
{
    return state_->display;
}

unsigned long X11Display::nativeWindow(HWND window, void* visual, int depth)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    const State::Use use(*state_);
    if (State::Native* native = state_->find(window))
        return native->id;
    record->onDisplay = true;
    record->queue->useDisplay();
    Window id = state_->realize(window, NativeWindowDesc{record->rect(), record->title, record->className,
                                                         record->style, record->parent, record->exStyle},
                                 static_cast<Visual*>(visual), depth)
                   .id;
    XFlush(state_->display);
    return id;
}

int X11Display::eventFd() const
{
    return ConnectionNumber(state_->display);
}

namespace {

std::function<void()>& afterReadForTesting()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& whileLookingBeneathForTesting()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void X11Display::setAfterReadForTesting(std::function<void()> hook)
{
    afterReadForTesting() = std::move(hook);
}

void X11Display::setWhileLookingBeneathForTesting(std::function<void()> hook)
{
    whileLookingBeneathForTesting() = std::move(hook);
}

void X11Display::pump()
{
    std::vector<State::Action> actions;
    {
        const State::Use use(*state_);
        Display* display = state_->display;
        XFlush(display);
        // A bounded turn, so that a flood of events cannot hold the thread.
        for (int handled = 0; handled < 1000 && XEventsQueued(display, QueuedAfterReading) > 0; ++handled) {
            XEvent event;
            XNextEvent(display, &event);
            state_->handle(event, actions);
        }
        XFlush(display);
        // Several threads pump; input is routed before the next one can read
        // on, so that a press never reaches its window after its release.
        // Routing only posts.
        for (const State::Action& action : actions) {
            if (action.kind == State::Action::input)
                routeInput(action.event);
        }
    }
    if (!actions.empty() && afterReadForTesting())
        afterReadForTesting()();
    for (State::Action& action : actions) {
        switch (action.kind) {
        case State::Action::input:
            break;
        case State::Action::exposed:
            displayExposed(action.window);
            break;
        case State::Action::moved:
            displayMoved(action.window, action.rect);
            break;
        case State::Action::closeRequested:
            displayCloseRequested(action.window);
            break;
        case State::Action::activated:
            displayActivated(action.window);
            break;
        }
    }
}

void X11Display::showWindow(HWND window, const NativeWindowDesc& desc)
{
    const State::Use use(*state_);
    State::Native& native = state_->realize(window, desc);
    native.shown = true;
    XMapRaised(state_->display, native.id);
    XFlush(state_->display);
}

void X11Display::hideWindow(HWND window)
{
    const State::Use use(*state_);
    if (State::Native* native = state_->find(window)) {
        // Withdrawing also tells a window manager, which may have reparented it.
        XWithdrawWindow(state_->display, native->id, state_->screen);
        native->mapped = false;
        native->shown = false;
        native->focusWanted = false;
        XFlush(state_->display);
    }
}

void X11Display::moveWindow(HWND window, const RECT& rect)
{
    const State::Use use(*state_);
    if (State::Native* native = state_->find(window)) {
        XMoveResizeWindow(state_->display, native->id, rect.left, rect.top,
                          static_cast<unsigned>(std::max<int>(1, rect.right - rect.left)),
                          static_cast<unsigned>(std::max<int>(1, rect.bottom - rect.top)));
        XFlush(state_->display);
    }
}

void X11Display::destroyWindow(HWND window)
{
    const State::Use use(*state_);
    State::Native* native = state_->find(window);
    if (!native)
        return;
    if (native->ic)
        XDestroyIC(native->ic);
    XFreeGC(state_->display, native->gc);
    XDestroyWindow(state_->display, native->id);
    if (native->colormap != None)
        XFreeColormap(state_->display, native->colormap);
    if (native->standIn != None) {
        XDestroyWindow(state_->display, native->standIn);
        state_->byId.erase(native->standIn);
    }
    state_->byId.erase(native->id);
    state_->natives.erase(window);
    XFlush(state_->display);
}

void X11Display::raiseWindow(HWND window)
{
    const State::Use use(*state_);
    if (State::Native* native = state_->find(window)) {
        XRaiseWindow(state_->display, native->id);
        XFlush(state_->display);
    }
}

void X11Display::focusWindow(HWND window)
{
    const State::Use use(*state_);
    State::Native* native = state_->find(window);
    if (!native)
        return;
    // The server refuses the focus to a window that is not viewable yet: it
    // is given again once the window is mapped.
    native->focusWanted = !native->mapped;
    if (native->mapped)
        XSetInputFocus(state_->display, native->id, RevertToParent, CurrentTime);
    if (native->ic)
        XSetICFocus(native->ic);
    XFlush(state_->display);
}

std::vector<DisplayMonitor> X11Display::monitors()
{
    const State::Use use(*state_);
    Display* display = state_->display;
    std::vector<DisplayMonitor> monitors;
    if (state_->monitorsFromRandr) {
        int count = 0;
        XRRMonitorInfo* infos = XRRGetMonitors(display, state_->root, True, &count);
        for (int i = 0; infos && i < count; ++i) {
            const XRRMonitorInfo& info = infos[i];
            std::wstring name;
            if (char* atomName = info.name != None ? XGetAtomName(display, info.name) : nullptr) {
                name = wideFromUtf8(atomName, std::strlen(atomName));
                XFree(atomName);
            }
            const RECT rect{info.x, info.y, info.x + info.width, info.y + info.height};
            monitors.push_back(DisplayMonitor{rect, info.primary != 0, name, rect});
        }
        if (infos)
            XRRFreeMonitors(infos);
    }
    if (monitors.empty()) {
        const RECT rect{0, 0, DisplayWidth(display, state_->screen), DisplayHeight(display, state_->screen)};
        monitors.push_back(DisplayMonitor{rect, true, L"SCREEN", rect});
    }
    // Panels leave the desktop's work area (one for the whole screen); each
    // monitor's is its share of it.
    RECT workArea{0, 0, DisplayWidth(display, state_->screen), DisplayHeight(display, state_->screen)};
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, state_->root, state_->netWorkarea, 0, 4, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success && data && format == 32 && items >= 4) {
            const long* values = reinterpret_cast<const long*>(data);
            workArea = RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                            static_cast<LONG>(values[0] + values[2]), static_cast<LONG>(values[1] + values[3])};
        }
        if (data)
            XFree(data);
    }
    for (DisplayMonitor& monitor : monitors) {
        RECT work{std::max(monitor.rect.left, workArea.left), std::max(monitor.rect.top, workArea.top),
                  std::min(monitor.rect.right, workArea.right), std::min(monitor.rect.bottom, workArea.bottom)};
        monitor.work = work.left < work.right && work.top < work.bottom ? work : monitor.rect;
    }
    // Exactly one primary: the one the server names, else the one at the
    // origin, else the first.
    auto named = std::count_if(monitors.begin(), monitors.end(), [](const DisplayMonitor& m) { return m.primary; });
    if (named != 1) {
        size_t chosen = 0;
        for (size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].rect.left <= 0 && monitors[i].rect.top <= 0 && monitors[i].rect.right > 0
                && monitors[i].rect.bottom > 0) {
                chosen = i;
                break;
            }
        }
        for (size_t i = 0; i < monitors.size(); ++i)
            monitors[i].primary = i == chosen;
    }
    return monitors;
}

bool X11Display::blit(HWND window, int x, int y, int width, int height, const void* pixels, int pitchBytes)
{
    const State::Use use(*state_);
    State::Native* native = state_->find(window);
    if (!native)
        return false;
    Display* display = state_->display;
    Visual* visual = state_->visual;
    bool direct = visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF
        && (state_->depth == 24 || state_->depth == 32);
    XImage* image = nullptr;
    std::vector<char> converted;
    if (direct) {
        // The caller's rows go out as they are: blue, green, red, pad.
        image = XCreateImage(display, visual, static_cast<unsigned>(state_->depth), ZPixmap, 0,
                             const_cast<char*>(static_cast<const char*>(pixels)), static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, pitchBytes);
        if (image) {
            image->byte_order = LSBFirst;
            image->bitmap_bit_order = LSBFirst;
            XInitImage(image);
        }
    } else {
        image = XCreateImage(display, visual, static_cast<unsigned>(state_->depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image) {
            converted.resize(static_cast<size_t>(image->bytes_per_line) * height);
            image->data = converted.data();
            Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
            for (int row = 0; row < height; ++row) {
                const auto* source = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * pitchBytes;
                for (int col = 0; col < width; ++col) {
                    const uint8_t* p = source + col * 4;
                    XPutPixel(image, col, row, red.encode(p[2]) | green.encode(p[1]) | blue.encode(p[0]));
                }
            }
        }
    }
    if (!image)
        return false;
    XPutImage(display, native->id, native->gc, image, 0, 0, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr; // not Xlib's to free
    XDestroyImage(image);
    XFlush(display);
    return true;
}

void X11Display::grabPointer(HWND window)
{
    const State::Use use(*state_);
    State::Native* native = window ? state_->find(window) : nullptr;
    if (native) {
        XGrabPointer(state_->display, native->id, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    } else {
        XUngrabPointer(state_->display, CurrentTime);
    }
    XFlush(state_->display);
}

bool X11Display::captureScreen(const RECT& rect, std::vector<uint32_t>& pixels, HWND beneath)
{
    const State::Use use(*state_);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    // Only the part on the screen is read; the rest stays black.
    const int screenWidth = DisplayWidth(state_->display, state_->screen);
    const int screenHeight = DisplayHeight(state_->display, state_->screen);
    const int x0 = std::max<int>(0, rect.left), y0 = std::max<int>(0, rect.top);
    const int x1 = std::min<int>(screenWidth, rect.right), y1 = std::min<int>(screenHeight, rect.bottom);
    if (x1 <= x0 || y1 <= y0)
        return true;
    // The window goes for the look and comes back where it stood. The
    // windows it uncovers keep what they show (backing store), and the
    // server paints the desktop itself, so the look sees them at once.
    // Meanwhile its stand-in, over the same place, takes its input: a click
    // in that moment is the window's, not that of the window beneath.
    Display* display = state_->display;
    State::Native* lifted = beneath ? state_->find(beneath) : nullptr;
    if (lifted && !lifted->shown)
        lifted = nullptr;
    Window standIn = None;
    if (lifted) {
        standIn = state_->standInOver(*lifted, beneath);
        lifted->lookFirst = NextRequest(display);
        lifted->lookEnd = ~0ul;
        XMapRaised(display, standIn);
        XUnmapWindow(display, lifted->id);
        XSync(display, False);
        if (whileLookingBeneathForTesting())
            whileLookingBeneathForTesting()();
    }
    XImage* image = XGetImage(display, state_->root, x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (lifted) {
        XMapWindow(display, lifted->id);
        XUnmapWindow(display, standIn);
        lifted->lookEnd = NextRequest(display);
        XFlush(display);
    }
    if (!image)
        return false;
    for (int row = y0; row < y1; ++row)
        readImageRow(image, 0, row - y0, x1 - x0, &pixels[static_cast<size_t>(row - rect.top) * width + (x0 - rect.left)]);
    XDestroyImage(image);
    return true;
}

bool X11Display::capture(HWND window, int width, int height, std::vector<uint32_t>& pixels)
{
    const State::Use use(*state_);
    State::Native* native = state_->find(window);
    if (!native || width <= 0 || height <= 0)
        return false;
    XImage* image = XGetImage(state_->display, native->id, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        readImageRow(image, 0, row, width, &pixels[static_cast<size_t>(row) * width]);
    XDestroyImage(image);
    return true;
}

bool X11Display::clipboardTake(const std::wstring* text)
{
    const State::Use use(*state_);
    if (!state_->clipboard)
        state_->clipboard.reset(new X11Clipboard(state_->display, state_->root));
    std::string utf8 = text ? utf8FromWide(*text) : std::string();
    bool owned = state_->clipboard->take(text ? &utf8 : nullptr, state_->lastTime);
    XFlush(state_->display);
    // This thread's loop answers the other programs from now on.
    ThreadMessageQueue::current()->useDisplay();
    return owned;
}

bool X11Display::clipboardHasText()
{
    const State::Use use(*state_);
    if (!state_->clipboard)
        state_->clipboard.reset(new X11Clipboard(state_->display, state_->root));
    bool has = state_->clipboard->owned() ? state_->clipboard->hasOwnText() : state_->clipboard->otherOwnerExists();
    return has;
}

bool X11Display::clipboardOwnedHere()
{
    const State::Use use(*state_);
    return state_->clipboard && state_->clipboard->owned();
}

bool X11Display::clipboardGetText(std::wstring& text)
{
    {
        const State::Use use(*state_);
        if (!state_->clipboard)
            state_->clipboard.reset(new X11Clipboard(state_->display, state_->root));
        X11Clipboard& clipboard = *state_->clipboard;
        if (clipboard.owned()) {
            if (!clipboard.hasOwnText())
                return false;
            text = wideFromUtf8(clipboard.ownText().data(), clipboard.ownText().size());
            return true;
        }
        bool other = clipboard.otherOwnerExists();
        if (!other)
            return false;
    }
    // UTF-8 first; Latin-1 from owners that refuse it.
    for (bool utf8 : {true, false}) {
        {
            const State::Use use(*state_);
            state_->clipboard->request(utf8, state_->lastTime);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClipboardTimeoutMilliseconds);
        for (;;) {
            // Serves every event meanwhile: other windows keep their input,
            // and a transfer in increments moves on.
            pump();
            {
                const State::Use use(*state_);
                X11Clipboard& clipboard = *state_->clipboard;
                if (clipboard.reply() == X11Clipboard::Reply::received) {
                    const std::string& bytes = clipboard.replyBytes();
                    if (utf8) {
                        text = wideFromUtf8(bytes.data(), bytes.size());
                    } else {
                        text.clear();
                        for (char c : bytes)
                            text += static_cast<wchar_t>(static_cast<unsigned char>(c));
                    }
                    return true;
                }
                if (clipboard.reply() == X11Clipboard::Reply::refused)
                    break;
                if (std::chrono::steady_clock::now() >= deadline) {
                    clipboard.abandonRequest();
                    return false;
                }
            }
            // Short slices: another thread may read the answer off the socket.
            int fd = eventFd();
            pollReadable(&fd, 1, 20);
        }
    }
    return false;
}

_XDisplay* x11Connection()
{
    auto* display = dynamic_cast<X11Display*>(&DisplayLayer::instance());
    return display ? display->connection() : nullptr;
}

unsigned long x11WindowOf(HWND window)
{
    auto* display = dynamic_cast<X11Display*>(&DisplayLayer::instance());
    return display ? display->nativeWindow(window) : 0;
}

unsigned long x11WindowWithVisual(HWND window, void* visual, int depth)
{
    auto* display = dynamic_cast<X11Display*>(&DisplayLayer::instance());
    return display ? display->nativeWindow(window, visual, depth) : 0;
}

} // namespace tesvara::shim
