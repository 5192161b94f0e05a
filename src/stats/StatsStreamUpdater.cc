#include "stats/StatsStreamUpdater.h"

namespace tesvara {

StatsStreamUpdater* StatsStreamUpdater::instance()
{
    static StatsStreamUpdater* updater = new StatsStreamUpdater;
    return updater;
}

} // namespace tesvara
