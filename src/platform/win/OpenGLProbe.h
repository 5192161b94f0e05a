#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/shim/gl/Wgl.h"

namespace tesvara {

// The pixel format of the viewer's and the probe's windows: RGBA with 24
// colour bits, double-buffered, no depth or stencil buffer.
shim::PIXELFORMATDESCRIPTOR openGLPixelFormat();
// glGetString of the current context as text; empty for none.
std::string glStringOf(unsigned name);

// Program profiles the OpenGL probe found usable ("arbvp1", "vp40";
// "arbfp1", "fp40"). Filled by every probe, never cleared. Program's thread.
std::set<std::string>& vertexProgramProfiles();
std::set<std::string>& fragmentProgramProfiles();

// Makes a hidden OpenGL window and context (on the probes' X connection,
// see ProbeGLConnection), fills the profile sets and
// answers the extension list (the window-system list when there is one,
// else the GL list); empty when no window or context could be made, the
// answer then untouched. With an answer: whether the card runs every
// effect (see openGLProbeAnswer). `contextMade` tells whether a context
// could be made and made current at all.
std::string probeOpenGL(bool* answer = nullptr, bool* contextMade = nullptr);
// The probe's answer for a driver: an effects level above 1, version 2.0 at
// least and the "vp40" vertex profile.
bool openGLProbeAnswer(const std::string& vendor, const std::string& renderer, const char* version);

// Whether the current context's GL_VERSION reads as "major.minor" no lower.
bool glVersionAtLeast(int major, int minor);
// The same for a version text; false unless it starts with two numbers.
bool glVersionTextAtLeast(const char* version, int major, int minor);

// Adds the profiles an extension list offers to the sets.
void addProgramProfiles(const std::string& extensions);
// Whether the space-separated list names the extension (a whole word).
bool extensionListHas(const char* list, const char* name);
// The same for the current context's GL_EXTENSIONS.
bool glHasExtension(const char* name);
// Loads the entry points beyond OpenGL 1.1, once per process; a context
// must be current.
bool loadGLEntryPoints();

} // namespace tesvara
