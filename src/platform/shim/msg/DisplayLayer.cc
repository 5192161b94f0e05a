/*
 * Chooses the process's display at first use and hands out that same object afterwards. call_once
 * makes concurrent first callers wait for a single choice, and the atomic pointer lets existing()
 * look at the result without causing one.
 */
#include "platform/shim/msg/DisplayLayer.h"

#include "platform/shim/msg/NullDisplay.h"
#include "platform/shim/x11/X11Display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tesvara::shim {

namespace {

std::atomic<DisplayLayer*> chosen{nullptr};

bool switchedOn(const char* name)
{
    // Unset, empty and "0" all count as off; other text, even "false", counts as on.
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

bool nullDisplayAsked()
{
    return switchedOn("TESVARA_NULL_DISPLAY");
}

DisplayLayer* choose()
{
    if (nullDisplayAsked())
        return new NullDisplay;
    if (DisplayLayer* x11 = X11Display::open())
        return x11;
    std::fprintf(stderr, "tesvara: no X display could be opened; windows are not shown\n");
    return new NullDisplay;
}

} // namespace

DisplayLayer& DisplayLayer::instance()
{
    // Lives as long as the process: windows and the clipboard use it until the end.
    static std::once_flag once;
    std::call_once(once, [] { chosen = choose(); });
    return *chosen.load();
}

DisplayLayer* DisplayLayer::existing()
{
    return chosen.load();
}

bool openGLAllowed()
{
    return !switchedOn("TESVARA_SOFTWARE_RENDERING");
}

void setNullDisplayMonitors(const std::vector<RECT>& monitors)
{
    setNullDisplayMonitors(monitors, std::vector<RECT>());
}

void setNullDisplayMonitors(const std::vector<RECT>& monitors, const std::vector<RECT>& workAreas)
{
    // Asking for the instance makes the choice if none was made yet. If the display is not a null
    // display, the cast gives null and the lists are ignored.
    if (auto* display = dynamic_cast<NullDisplay*>(&DisplayLayer::instance()))
        display->setMonitors(monitors, workAreas);
}

} // namespace tesvara::shim
