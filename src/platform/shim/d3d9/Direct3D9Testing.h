#pragma once

// The switch that gives tests a Direct3D 9: while installed, Direct3DCreate9
// answers a stand-in whose adapters are the display's monitors and whose
// devices draw with the software rasteriser (pixel centres on whole numbers,
// as Direct3D 9 has them) into a back buffer that Present copies out. Every
// call is written to a log. Program's thread only.
//
// What the stand-in checks as a driver's debug layer would: drawing only
// inside a scene and from an unlocked buffer of the vertex format set, and
// Reset only when no default-pool resource of the device is left.

#include "platform/shim/d3d9/Direct3D9.h"
#include "platform/shim/raster/FrameBuffer.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara::shim {

struct Direct3D9TestSettings {
    // What GetDeviceCaps reports.
    DWORD devCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION;
    DWORD maxStreams = 16;
    // Every CreateDevice fails.
    bool failAllCreation = false;
    // CreateDevice in exclusive full-screen mode (Windowed FALSE) fails.
    bool failExclusiveCreation = false;
    // CreateTexture fails.
    bool failTextureCreation = false;
};

class Direct3D9Testing {
public:
    // Installs the stand-in with these settings and an empty log; the
    // cooperative level becomes D3D_OK.
    static void install(const Direct3D9TestSettings& settings = Direct3D9TestSettings());
    // Direct3DCreate9 answers null again. Objects made meanwhile keep working.
    static void remove();
    static bool installed();

    static Direct3D9TestSettings& settings();
    // Every call in order, as "Name arguments" lines (see Direct3D9.cc).
    static std::vector<std::string>& log();
    // The log lines that begin with the prefix.
    static std::vector<std::string> calls(const std::string& prefix);

    // What TestCooperativeLevel answers. Reset fails while it is
    // D3DERR_DEVICELOST and turns D3DERR_DEVICENOTRESET into D3D_OK.
    static void setCooperativeLevel(HRESULT answer);
    static HRESULT cooperativeLevel();

    // The back buffer as the last Present of any device left it; null before.
    static boost::shared_ptr<FrameBuffer> presentedFrame();
    static void setPresentedFrame(const boost::shared_ptr<FrameBuffer>& frame);

    // Stand-in objects alive now.
    static int liveDevices();
    static int liveTextures();
    static int liveVertexBuffers();
    // Kept by the stand-in objects.
    static void countDevice(int delta);
    static void countTexture(int delta);
    static void countVertexBuffer(int delta);
};

} // namespace tesvara::shim
