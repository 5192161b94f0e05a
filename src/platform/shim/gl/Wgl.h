#pragma once

// OpenGL contexts of windows, in the shape the back end calls them, over GLX
// on the X display. A pixel format is a GLX frame-buffer configuration; the
// first SetPixelFormat of a window makes its X window with that
// configuration's visual. On the null display nothing can be chosen or made:
// ChoosePixelFormat answers 0 and wglCreateContext null.
//
// Device contexts are those of Messages.h (a window's own, from GetDC or
// BeginPaint). Contexts are current per thread, as GLX makes them.

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/msg/Messages.h"

namespace tesvara::shim {

struct OpenGLRenderingContext;
typedef OpenGLRenderingContext* HGLRC;
typedef void (*PROC)();

constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;

// The fields of the descriptor that choosing reads; the rest are 0 here.
struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cAlphaBits;
    BYTE cAccumBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
};

// 1-based index of the best configuration for the descriptor, 0 when none:
// true colour with at least 8 bits a colour channel for 24 colour bits,
// double-buffered when asked, depth and stencil no smaller than asked, those
// without depth or stencil and with the screen's depth first.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Once per window: makes its X window with the configuration's visual.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);

HGLRC wglCreateContext(HDC dc);
// A null context releases the thread's current one.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// "wglSwapIntervalEXT" (the GLX swap control of the current drawable) and
// "wglGetExtensionsStringARB" (the GLX extension list), else the GL entry
// point of that name; null when there is none.
PROC wglGetProcAddress(const char* name);
BOOL SwapBuffers(HDC dc);

// While it lives, the wgl calls of the thread that made it use the X
// connection kept for OpenGL probes (windows stay on the program's), which
// the first such object opens; probes on other threads wait for it to go.
// Without a display it does nothing.
class ProbeGLConnection {
public:
    ProbeGLConnection();
    ~ProbeGLConnection();
    ProbeGLConnection(const ProbeGLConnection&) = delete;
    ProbeGLConnection& operator=(const ProbeGLConnection&) = delete;

private:
    bool held_ = false;
    void* previous_ = nullptr;
};
// Closes the probes' connection, if open, and with it what GLX loaded for
// it: the driver and its threads. Not while a ProbeGLConnection lives on
// the calling thread.
void closeProbeGLConnection();

typedef BOOL (*PFNWGLSWAPINTERVALEXTPROC)(int interval);
typedef const char* (*PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC dc);
typedef const char* (*PFNWGLGETEXTENSIONSSTRINGEXTPROC)();

} // namespace tesvara::shim
