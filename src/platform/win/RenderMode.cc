#include "platform/win/RenderMode.h"

#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/shim/ddraw/DirectDraw.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/OpenGLProbe.h"
#include "platform/win/WinServices.h"
#include "platform/win/WindowWinGL.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/WindowPixoDX.h"
#include "platform/win/WindowWinD3D.h"
#include "render/SoftwareRendering.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

namespace {

int currentRenderMode = renderModeUnprobed;
// Starts empty, and the start-up probe leaves it so: the first launch of a
// process probes again, on the probes' connection the start-up probe left
// open, and closes it.
std::wstring lastProbedEffectsMode;
int probeCount = 0;

bool isSoftwareMode(const std::wstring& mode)
{
    return equalsIgnoreCase(mode, L"software");
}

int softwareMode()
{
    return probeDirectDraw() ? renderModeSoftwareDirectDraw : renderModeSoftware;
}

// The exclusive full-screen chain is for the primary monitor, the one that
// holds the point (1, 1).
bool onPrimaryMonitor(const boost::shared_ptr<Screen>& screen)
{
    const auto* monitor = dynamic_cast<const ScreenWin*>(screen.get());
    return monitor && monitor->monitor() == shim::MonitorFromPoint(shim::POINT{1, 1}, shim::MONITOR_DEFAULTTOPRIMARY);
}

} // namespace

int renderMode()
{
    return currentRenderMode;
}

int renderModeProbeCount()
{
    return probeCount;
}

std::wstring getEffectsMode()
{
    std::wstring mode;
    if (!Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode))
        mode = L"auto";
    return mode;
}

bool probeDirectDraw()
{
    using namespace shim;
    // Released on every way out.
    boost::intrusive_ptr<IDirectDraw7> directDraw = WindowPixoDX::createDirectDraw();
    if (!directDraw)
        return false;
    DDCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (FAILED(directDraw->GetCaps(&caps, nullptr)) || !(caps.dwCaps & DDCAPS_BLT))
        return false;
    DDSURFACEDESC2 mode = {};
    mode.dwSize = sizeof(mode);
    if (FAILED(directDraw->GetDisplayMode(&mode)) || !(mode.dwFlags & DDSD_PIXELFORMAT))
        return false;
    const DDPIXELFORMAT& format = mode.ddpfPixelFormat;
    return (format.dwFlags & DDPF_RGB) && (format.dwRGBBitCount == 24 || format.dwRGBBitCount == 32);
}

bool probeOpenGLMode()
{
    // Headless runs keep to the software back end.
    if (!shim::openGLAllowed())
        return false;
    bool answer = false;
    bool contextMade = false;
    probeOpenGL(&answer, &contextMade);
    // "all" overrides the card check, never the absence of OpenGL: without a
    // context the window would stay black.
    return answer || (contextMade && equalsIgnoreCase(getEffectsMode(), L"all"));
}

void chooseRenderMode(bool effectsAllowed)
{
    ++probeCount;
    // The probes hold the primary monitor while they run.
    boost::shared_ptr<Screen> screen = ScreenWin::forPrimaryMonitor();
    (void)screen;
    if (effectsAllowed) {
        if (probeOpenGLMode()) {
            currentRenderMode = renderModeOpenGL;
            return;
        }
        if (isXpSp2OrLater() && probeDirect3D()) {
            currentRenderMode = renderModeDirect3D;
            return;
        }
    }
    currentRenderMode = softwareMode();
    setSoftwareRendering(1);
}

void probeRenderModeAtStartup()
{
    chooseRenderMode(!isSoftwareMode(getEffectsMode()));
}

int renderModeForLaunch()
{
    std::wstring mode = getEffectsMode();
    if (mode != lastProbedEffectsMode) {
        chooseRenderMode(!isSoftwareMode(mode));
        lastProbedEffectsMode = mode;
        // The start-up probe's driver served this one too; the window draws
        // on a context of its own.
        shim::closeProbeGLConnection();
    }
    return currentRenderMode;
}

Window* Window::create(const boost::shared_ptr<Screen>& screen)
{
    // Direct3D qualifies only with the test form's stand-in device.
    switch (renderModeForLaunch()) {
    case renderModeOpenGL:
        return new WindowWinGL(screen);
    case renderModeDirect3D:
        return new WindowWinD3D(screen);
    case renderModeSoftwareDirectDraw:
        if (onPrimaryMonitor(screen))
            return new WindowPixoDX(screen);
        return new WindowPixo(screen);
    default:
        return new WindowPixo(screen);
    }
}

} // namespace tesvara
