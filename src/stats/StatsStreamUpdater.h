#pragma once

#include "stats/LeastUpdater.h"

namespace tesvara {

// The activity stream's upload, in its least form.
class StatsStreamUpdater : public LeastUpdater {
public:
    static StatsStreamUpdater* instance();

private:
    StatsStreamUpdater() {}
};

} // namespace tesvara
