/*
 * Finds out what OpenGL offers by making a throwaway window and context and reading the driver's
 * strings. probeOpenGL first records program profiles in two process-wide sets and then asks
 * openGLProbeAnswer, which reads one of them, so that order matters. The functions that take text
 * work without a context, while glHasExtension, glVersionAtLeast and loadGLEntryPoints need a
 * current one.
 */
#include "platform/win/OpenGLProbe.h"

#include "core/utils/PlatformServices.h"

#include "platform/shim/gl/Wgl.h"
#include "platform/win/WinServices.h"
#include "render/Window.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace tesvara {

using namespace shim;

namespace {

const wchar_t probeClassName[] = L"TesvaraOpenGLTest";

} // namespace

PIXELFORMATDESCRIPTOR openGLPixelFormat()
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = 40;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

std::string glStringOf(unsigned name)
{
    // glGetString gives null on an error, and building a std::string from null is undefined, so
    // null becomes an empty string.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

namespace {

HWND createProbeWindow()
{
    // The flag stays false when registration fails, so the next probe tries again.
    static bool registered = false;
    HINSTANCE instance = static_cast<HINSTANCE>(getModuleInstance());
    if (!registered) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszMenuName = L"";
        windowClass.lpszClassName = probeClassName;
        registered = RegisterClassExW(&windowClass) != 0;
    }
    // Without WS_VISIBLE the window never appears on screen; it exists only to supply a device
    // context.
    return CreateWindowExW(0, probeClassName, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
}

} // namespace

std::set<std::string>& vertexProgramProfiles()
{
    static std::set<std::string> profiles;
    return profiles;
}

std::set<std::string>& fragmentProgramProfiles()
{
    static std::set<std::string> profiles;
    return profiles;
}

bool extensionListHas(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // Only whole words count. Searching for GL_NV_vertex_program in a list that holds
    // GL_NV_vertex_program3 finds a match followed by 3, rejects it and goes on one character
    // later.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool glHasExtension(const char* name)
{
    return extensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

void addProgramProfiles(const std::string& extensions)
{
    const char* list = extensions.c_str();
    if (extensionListHas(list, "GL_ARB_vertex_program"))
        vertexProgramProfiles().insert("arbvp1");
    if (extensionListHas(list, "GL_ARB_fragment_program"))
        fragmentProgramProfiles().insert("arbfp1");
    if (extensionListHas(list, "GL_NV_vertex_program3"))
        vertexProgramProfiles().insert("vp40");
    if (extensionListHas(list, "GL_NV_fragment_program2"))
        fragmentProgramProfiles().insert("fp40");
}

bool loadGLEntryPoints()
{
    static bool loaded = false;
    // glewInit needs a current context. Only success is remembered, so a call that came too early
    // can be followed by one that works.
    if (!loaded)
        loaded = glewInit() == GLEW_OK;
    return loaded;
}

bool glVersionTextAtLeast(const char* version, int major, int minor)
{
    int haveMajor = 0;
    int haveMinor = 0;
    // Text after the second number is ignored, so "4.6.0 Compatibility" reads as 4 and 6. Text
    // that does not begin with two numbers, such as "OpenGL ES 3.2", counts as too old.
    if (!version || std::sscanf(version, "%d.%d", &haveMajor, &haveMinor) != 2)
        return false;
    // The minor number matters only when the majors are equal: 3.0 satisfies 2.1, but 2.0 does
    // not.
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

bool glVersionAtLeast(int major, int minor)
{
    return glVersionTextAtLeast(reinterpret_cast<const char*>(glGetString(GL_VERSION)), major, minor);
}

bool openGLProbeAnswer(const std::string& vendor, const std::string& renderer, const char* version)
{
    if (Window::gpuEffectsLevel(vendor, renderer) == Window::effectsNone)
        return false;
    // The vp40 entry exists only after addProgramProfiles has seen GL_NV_vertex_program3, so
    // calling this before a probe gives false.
    return glVersionTextAtLeast(version, 2, 0) && vertexProgramProfiles().count("vp40") > 0;
}

std::string openGLExtensionList()
{
    const std::string extensions = probeOpenGL();
    // By now probeOpenGL has returned and its connection object is gone; the result is a string of
    // its own and outlives the closing.
    closeProbeGLConnection();
    return extensions;
}

std::string probeOpenGL(bool* answer, bool* contextMade)
{
    // Both pointers may be null. On the early returns below *answer is left unwritten, so the
    // caller must set it beforehand or check contextMade.
    if (contextMade)
        *contextMade = false;
    // On the probes' own connection, so that closing it frees what the
    // probe loaded: the back end that draws in OpenGL makes its own context.
    ProbeGLConnection connection;
    HWND window = createProbeWindow();
    if (!window)
        return std::string();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = openGLPixelFormat();
    HGLRC context = nullptr;
    // A window needs its pixel format set before a context can be created on it; an index of 0
    // means that no format was found.
    const int formatIndex = ChoosePixelFormat(dc, &format);
    if (formatIndex && SetPixelFormat(dc, formatIndex, &format))
        context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) {
        // No OpenGL here (no X server, or no GLX on it).
        if (context)
            wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return std::string();
    }
    if (contextMade)
        *contextMade = true;
    // This needs the context made current above, and must come before the answer is worked out.
    addProgramProfiles(glStringOf(GL_EXTENSIONS));

    std::string extensions;
    // The ARB form takes a device context and the EXT form takes none; with neither available, the
    // plain GL extension list is returned instead.
    const char* text = nullptr;
    if (auto arb = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(wglGetProcAddress("wglGetExtensionsStringARB")))
        text = arb(wglGetCurrentDC());
    else if (auto ext = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGEXTPROC>(
                 wglGetProcAddress("wglGetExtensionsStringEXT")))
        text = ext();
    else
        text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The text belongs to the driver, so it is copied before the context is deleted.
    if (text)
        extensions = text;

    if (answer) {
        // A missing version becomes an empty string, which fails to parse and makes the answer
        // false.
        const std::string version = glStringOf(GL_VERSION);
        *answer = openGLProbeAnswer(glStringOf(GL_VENDOR), glStringOf(GL_RENDERER), version.c_str());
    }

    // The teardown goes in reverse: the context stops being current before it is deleted, and the
    // device context is released while its window still exists.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return extensions;
}

} // namespace tesvara
