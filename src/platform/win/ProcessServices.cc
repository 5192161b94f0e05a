/*
 * Runs the start-up render-mode probe once, guarded by a function-local flag.
 */
#include "core/utils/PlatformServices.h"

#include "platform/win/RenderMode.h"

namespace tesvara {

void initProcessServices()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    probeRenderModeAtStartup();
}

} // namespace tesvara
