#include "platform/win/RenderMode.h"

#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/WinServices.h"
#include "platform/win/WindowPixo.h"
#include "render/SoftwareRendering.h"

namespace tesvara {

namespace {

int currentRenderMode = renderModeUnprobed;
// Starts empty, and the start-up probe leaves it so: the first launch of a
// process probes again.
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
    return false;
}

bool probeDirect3D()
{
    return false;
}

bool probeOpenGLMode()
{
    // The capability probe of the OpenGL back end is not built yet, so only
    // the preference can qualify OpenGL, unless the run asks for software.
    return shim::openGLAllowed() && equalsIgnoreCase(getEffectsMode(), L"all");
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
    }
    return currentRenderMode;
}

Window* Window::create(const boost::shared_ptr<Screen>& screen)
{
    // Direct3D and DirectDraw never qualify here, and the OpenGL back end is
    // not built yet: every mode draws with the software back end.
    renderModeForLaunch();
    return new WindowPixo(screen);
}

} // namespace tesvara
