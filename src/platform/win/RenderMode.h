#pragma once

#include <string>

namespace tesvara {

// Back ends of the viewer window, as chosen at start-up and at each launch.
enum RenderModeValue : int {
    renderModeUnprobed = 0,
    renderModeDirect3D = 1,
    renderModeOpenGL = 2,
    renderModeSoftwareDirectDraw = 3,
    renderModeSoftware = 4,
};

// The chosen back end; 0 before the first probe. Program's thread.
int renderMode();
// The stored preference "EffectsMode", "auto" when none is stored.
std::wstring getEffectsMode();
// Picks the back end: software when effects are not allowed, else the first
// of OpenGL, Direct3D, DirectDraw that qualifies, the plain software back end
// last. A software choice switches the software flag on for good.
void chooseRenderMode(bool effectsAllowed);
// The probe of the one-time service start (the preference decides whether
// effects are allowed).
void probeRenderModeAtStartup();
// The probe of a viewer launch: probes again only when the preference
// changed since the last launch. Answers the mode to build.
int renderModeForLaunch();

// Capability probes. This platform has no Direct3D (a test can install a
// stand-in Direct3D; its probe runs once per process). DirectDraw qualifies
// on an X display that takes shared pictures at 24 or 32 bits per pixel.
// OpenGL qualifies on a card that runs every effect, or whenever the
// preference asks for every effect; never when the run asks for software.
bool probeDirectDraw();
bool probeDirect3D();
bool probeOpenGLMode();

// How many times chooseRenderMode has run in this process.
int renderModeProbeCount();

} // namespace tesvara
