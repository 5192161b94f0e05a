#include "stats/StatsUpdater.h"

namespace tesvara {

StatsUpdater* StatsUpdater::instance()
{
    static StatsUpdater* updater = new StatsUpdater;
    return updater;
}

} // namespace tesvara
