#include "stats/ConfigUpdater.h"

namespace tesvara {

ConfigUpdater* ConfigUpdater::instance()
{
    static ConfigUpdater* updater = new ConfigUpdater;
    return updater;
}

} // namespace tesvara
