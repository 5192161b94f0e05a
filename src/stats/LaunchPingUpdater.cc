#include "stats/LaunchPingUpdater.h"

namespace tesvara {

LaunchPingUpdater* LaunchPingUpdater::instance()
{
    static LaunchPingUpdater* updater = new LaunchPingUpdater;
    return updater;
}

} // namespace tesvara
