#pragma once

// What tests see of the DirectDraw stand-in: a log of the calls it received
// while recording, the objects alive, a way to make the X side let go of
// every surface's picture (the surfaces are then lost) and a switch that
// makes restoring fail. Program's thread only.

#include <string>
#include <vector>

namespace tesvara::shim {

class DirectDrawTesting {
public:
    // Clears the log and records every call from now on, as "Name arguments
    // answer" lines (see DirectDraw.cc).
    static void startRecording();
    // Records nothing more, clears the log and the restore switch.
    static void stopRecording();
    static bool recording();
    static std::vector<std::string>& log();

    // DirectDraw objects and surfaces alive now.
    static int liveObjects();
    static int liveSurfaces();
    static void countObject(int delta);
    static void countSurface(int delta);

    // The server lets go of the picture of every surface alive.
    static void loseSurfaces();
    // While set, no new shared picture can be made: Restore fails.
    static void setRefuseRestore(bool refuse);
    static bool refuseRestore();
};

} // namespace tesvara::shim
