/*
 * Carries out WGL-style calls through GLX on an X11 display. A pixel format is a one-based
 * position in the screen's list of GLX configurations: ChoosePixelFormat scores that list,
 * SetPixelFormat gives the window a matching visual and records the number, and wglCreateContext
 * reads the record, so a window's format must be set before its context is made. Calls use the
 * program's X connection unless a ProbeGLConnection is alive on the thread; that puts a second
 * connection, shared by all probes under a lock, in its place. The current device context and
 * context handle are kept per thread, beside GLX's own current state.
 */
#include "platform/shim/gl/Wgl.h"

#include "platform/shim/x11/X11Display.h"

#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace tesvara::shim {

// What an HGLRC points to. wglCreateContext allocates it and wglDeleteContext frees it together
// with the GLX context inside.
struct OpenGLRenderingContext {
    GLXContext context;
};

namespace {

// Guards windowFormats alone, and is held just for one lookup or store, not across GLX or X calls.
std::mutex formatsMutex;
// The configuration each window's pixel format names.
std::map<HWND, int> windowFormats;
// Per thread because GLX's current context is too. GLX knows neither the HDC nor the HGLRC, so
// both are remembered here for the wglGetCurrent calls.
thread_local HDC currentDC = nullptr;
thread_local HGLRC currentContext = nullptr;
// The probes' connection while a ProbeGLConnection lives on this thread.
thread_local Display* privateConnection = nullptr;
// The probes' connection, open from the first probe to closeProbeGLConnection.
std::recursive_mutex probeMutex;
// A ProbeGLConnection holds probeMutex for its whole life, so this pointer stays put while a probe
// on another thread wants to open or close it. The mutex is recursive so that probes can nest on
// one thread.
Display* probeConnection = nullptr;

// The pixel formats chosen on the probes' connection while it stays open: its
// configurations cannot change, and the library answers each attribute of a
// configuration by walking the list of them all, so a choice among hundreds
// costs milliseconds. Under probeMutex.
struct FormatChoice {
    DWORD flags;
    BYTE pixelType, colorBits, alphaBits, depthBits, stencilBits;
    // May be 0: a request that no configuration met is remembered as well, and is not searched for
    // again.
    int format;
};
std::vector<FormatChoice> probeChoices;

// The flags that take part in choosing. The rest are masked off, so descriptors that differ only
// in other flags share one remembered choice.
const DWORD choiceFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

Display* connection()
{
    return privateConnection ? privateConnection : x11Connection();
}

int screenOf(Display* display)
{
    return DefaultScreen(display);
}

// Every configuration of the screen, in the server's order; pixel format n
// is entry n - 1.
std::vector<GLXFBConfig> allConfigs(Display* display)
{
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screenOf(display), &count);
    std::vector<GLXFBConfig> result;
    if (configs) {
        // XFree releases just the array; the configuration handles copied out of it stay usable.
        // If the query fails the result is empty, and every format number then fails the callers'
        // range checks.
        result.assign(configs, configs + count);
        XFree(configs);
    }
    return result;
}

int attribute(Display* display, GLXFBConfig config, int name)
{
    // Stays 0 if the query fails, so an attribute that cannot be read counts as absent.
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

int visualDepth(Display* display, GLXFBConfig config)
{
    // A configuration need not have an X visual. The 0 returned for one never equals the screen's
    // depth, so it earns no bonus in choosePixelFormat.
    XVisualInfo* info = glXGetVisualFromFBConfig(display, config);
    if (!info)
        return 0;
    int depth = info->depth;
    XFree(info);
    return depth;
}

Window drawableOf(HDC dc)
{
    HWND window = WindowFromDC(dc);
    return window ? static_cast<Window>(x11WindowOf(window)) : 0;
}

int formatOf(HWND window)
{
    std::lock_guard<std::mutex> lock(formatsMutex);
    auto it = windowFormats.find(window);
    // Formats count from 1, so 0 marks a window whose format was never set, and wglCreateContext
    // refuses it.
    return it == windowFormats.end() ? 0 : it->second;
}

BOOL swapIntervalExt(int interval)
{
    Display* display = connection();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return FALSE;
    if (auto ext = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
        // This entry point returns nothing, so success is reported once it has been called. The
        // MESA one below takes no drawable and returns 0 for success.
        ext(display, drawable, interval);
        return TRUE;
    }
    if (auto mesa = reinterpret_cast<int (*)(unsigned)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
        return mesa(static_cast<unsigned>(interval)) == 0;
    return FALSE;
}

const char* extensionsStringArb(HDC)
{
    Display* display = connection();
    return display ? glXQueryExtensionsString(display, screenOf(display)) : nullptr;
}

bool hasGlxExtension(Display* display, const char* name)
{
    const char* list = glXQueryExtensionsString(display, screenOf(display));
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // Only a whole word counts, since one extension's name can begin another's. Looking for
    // GLX_EXT_swap_control in a list that has just GLX_EXT_swap_control_tear finds the text, but
    // the next character is an underscore, so the search moves on and ends in false.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        bool startsWord = p == list || p[-1] == ' ';
        bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

int choosePixelFormat(Display* display, const PIXELFORMATDESCRIPTOR* descriptor)
{
    const bool doubleBuffer = (descriptor->dwFlags & PFD_DOUBLEBUFFER) != 0;
    // The colour bits are split evenly over red, green and blue: 24 asks for at least 8 each, 16
    // for at least 5. A descriptor that gives 0 still needs 1 bit in each channel.
    const int channelBits = std::max(1, descriptor->cColorBits / 3);
    const int screenDepth = DefaultDepth(display, screenOf(display));
    std::vector<GLXFBConfig> configs = allConfigs(display);
    int best = 0;
    int bestScore = 0;
    for (size_t i = 0; i < configs.size(); ++i) {
        GLXFBConfig config = configs[i];
        // The tests that turn most configurations away come first.
        if (!(attribute(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)
            || attribute(display, config, GLX_X_VISUAL_TYPE) != GLX_TRUE_COLOR
            || (attribute(display, config, GLX_DOUBLEBUFFER) != 0) != doubleBuffer
            || !attribute(display, config, GLX_X_RENDERABLE)
            || !(attribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT))
            continue;
        if (attribute(display, config, GLX_RED_SIZE) < channelBits
            || attribute(display, config, GLX_GREEN_SIZE) < channelBits
            || attribute(display, config, GLX_BLUE_SIZE) < channelBits)
            continue;
        const int depthBits = attribute(display, config, GLX_DEPTH_SIZE);
        const int stencilBits = attribute(display, config, GLX_STENCIL_SIZE);
        if (depthBits < descriptor->cDepthBits || stencilBits < descriptor->cStencilBits)
            continue;
        // Fewer unasked buffers first, then the screen's own depth (no
        // colour map conversion), then fewer samples.
        int score = 1000;
        // Both differences are zero or more, as smaller buffers were turned away above. For a
        // request of 24 depth and 8 stencil bits, an exact match with the wanted alpha, no samples
        // and the screen's depth scores 1100; the same with 32 depth bits scores 1092, and with 4
        // samples 900.
        score -= (depthBits - descriptor->cDepthBits) + (stencilBits - descriptor->cStencilBits);
        score -= 50 * attribute(display, config, GLX_SAMPLES);
        if (attribute(display, config, GLX_ALPHA_SIZE) != descriptor->cAlphaBits)
            score -= 5;
        if (visualDepth(display, config) == screenDepth)
            score += 100;
        // The strict comparison keeps the earliest of equal scores, and a score of 0 or less is
        // never taken.
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

} // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    Display* display = connection();
    if (!display || !descriptor || !WindowFromDC(dc))
        return 0;
    if (!(descriptor->dwFlags & PFD_SUPPORT_OPENGL) || descriptor->iPixelType != PFD_TYPE_RGBA)
        return 0;
    // Only this thread uses the probes' connection while it is the current one.
    const bool onProbeConnection = display == privateConnection && display == probeConnection;
    FormatChoice choice{descriptor->dwFlags & choiceFlags, descriptor->iPixelType, descriptor->cColorBits,
                        descriptor->cAlphaBits, descriptor->cDepthBits, descriptor->cStencilBits, 0};
    if (onProbeConnection) {
        for (const FormatChoice& made : probeChoices) {
            if (made.flags == choice.flags && made.pixelType == choice.pixelType
                && made.colorBits == choice.colorBits && made.alphaBits == choice.alphaBits
                && made.depthBits == choice.depthBits && made.stencilBits == choice.stencilBits)
                return made.format;
        }
    }
    choice.format = choosePixelFormat(display, descriptor);
    if (onProbeConnection)
        probeChoices.push_back(choice);
    return choice.format;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    Display* display = connection();
    HWND window = WindowFromDC(dc);
    if (!display || !window)
        return FALSE;
    // The number carries no connection with it: it is looked up in the list of whichever
    // connection is current now, so it relies on the list having the same order as when it was
    // chosen.
    std::vector<GLXFBConfig> configs = allConfigs(display);
    if (format < 1 || format > static_cast<int>(configs.size()))
        return FALSE;
    XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[static_cast<size_t>(format - 1)]);
    if (!info)
        return FALSE;
    Display* windows = x11Connection();
    if (display != windows && windows) {
        // The window is made on the program's connection: its own Visual of that ID.
        XVisualInfo wanted = {};
        // Visual pointers belong to the connection that returned them, while visual IDs are the
        // server's and mean the same on both. Only the ID is carried across.
        wanted.visualid = info->visualid;
        int count = 0;
        XVisualInfo* same = XGetVisualInfo(windows, VisualIDMask, &wanted, &count);
        XFree(info);
        info = same;
        if (!info)
            return FALSE;
    }
    unsigned long id = x11WindowWithVisual(window, info->visual, info->depth);
    XFree(info);
    if (!id)
        return FALSE;
    // Requests on two connections reach the server in no set order: the
    // window must exist before the other connection draws into it.
    if (display != windows && windows)
        XSync(windows, False);
    std::lock_guard<std::mutex> lock(formatsMutex);
    // Recorded only after the window has its visual, so a failure above leaves any earlier format
    // in place.
    windowFormats[window] = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    Display* display = connection();
    HWND window = WindowFromDC(dc);
    if (!display || !window)
        return nullptr;
    const int format = formatOf(window);
    std::vector<GLXFBConfig> configs = allConfigs(display);
    if (format < 1 || format > static_cast<int>(configs.size()))
        return nullptr;
    // The null argument means the new context shares no objects with another; True asks for direct
    // rendering.
    GLXContext context =
        glXCreateNewContext(display, configs[static_cast<size_t>(format - 1)], GLX_RGBA_TYPE, nullptr, True);
    if (!context)
        return nullptr;
    return new OpenGLRenderingContext{context};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    Display* display = connection();
    if (!display)
        return FALSE;
    // A null context releases the thread's current one, whatever the dc. The two records are
    // cleared first, so they are empty even if GLX reports failure.
    if (!context) {
        currentDC = nullptr;
        currentContext = nullptr;
        return glXMakeContextCurrent(display, None, None, nullptr) ? TRUE : FALSE;
    }
    Window drawable = drawableOf(dc);
    if (!drawable)
        return FALSE;
    if (!glXMakeContextCurrent(display, drawable, drawable, context->context))
        return FALSE;
    // Updated only once GLX has accepted the switch, so after a failure the records still name the
    // earlier pair.
    currentDC = dc;
    currentContext = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    Display* display = connection();
    if (!display || !context)
        return FALSE;
    // GLX puts off destroying a context that is still current. Releasing it first lets it go at
    // once, and keeps currentContext from pointing at the object deleted below.
    if (glXGetCurrentContext() == context->context) {
        glXMakeContextCurrent(display, None, None, nullptr);
        currentDC = nullptr;
        currentContext = nullptr;
    }
    glXDestroyContext(display, context->context);
    delete context;
    return TRUE;
}

HGLRC wglGetCurrentContext()
{
    // GLX is asked first, so a handle recorded earlier is not returned when the thread has no
    // current context.
    return glXGetCurrentContext() ? currentContext : nullptr;
}

HDC wglGetCurrentDC()
{
    return glXGetCurrentContext() ? currentDC : nullptr;
}

PROC wglGetProcAddress(const char* name)
{
    Display* display = connection();
    if (!display || !name)
        return nullptr;
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
        if (hasGlxExtension(display, "GLX_EXT_swap_control") || hasGlxExtension(display, "GLX_MESA_swap_control"))
            return reinterpret_cast<PROC>(&swapIntervalExt);
        return nullptr;
    }
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0)
        return reinterpret_cast<PROC>(&extensionsStringArb);
    // Other wgl names are refused here because glXGetProcAddressARB may return a non-null pointer
    // even for a function that does not exist, which would look like support.
    if (std::strncmp(name, "wgl", 3) == 0)
        return nullptr;
    return reinterpret_cast<PROC>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

ProbeGLConnection::ProbeGLConnection()
{
    Display* windows = x11Connection();
    if (!windows)
        return;
    // Locked by hand because the lock must last until the destructor. Probes on other threads wait
    // here meanwhile.
    probeMutex.lock();
    if (!probeConnection)
        probeConnection = XOpenDisplay(DisplayString(windows));
    if (!probeConnection) {
        probeMutex.unlock();
        return;
    }
    // Set only when both the lock and the connection are in hand; it tells the destructor that
    // there is something to undo. The earlier connection is saved so that a nested probe gives
    // back the outer one's.
    held_ = true;
    previous_ = privateConnection;
    privateConnection = probeConnection;
}

ProbeGLConnection::~ProbeGLConnection()
{
    if (!held_)
        return;
    // Restored before unlocking, so this thread stops using the probes' connection before another
    // can take it. The object must die on the thread that made it, as both the pointer and the
    // lock belong to that thread.
    privateConnection = static_cast<Display*>(previous_);
    probeMutex.unlock();
}

void closeProbeGLConnection()
{
    std::lock_guard<std::recursive_mutex> lock(probeMutex);
    if (probeConnection) {
        XCloseDisplay(probeConnection);
        probeConnection = nullptr;
        // The remembered choices hold only for the connection just closed. A later probe opens a
        // new one and starts afresh.
        probeChoices.clear();
    }
}

BOOL SwapBuffers(HDC dc)
{
    Display* display = connection();
    // Taken from the dc passed in and not from currentDC, so the window swapped need not be the
    // one current on this thread.
    Window drawable = display ? drawableOf(dc) : 0;
    if (!drawable)
        return FALSE;
    glXSwapBuffers(display, drawable);
    return TRUE;
}

} // namespace tesvara::shim
