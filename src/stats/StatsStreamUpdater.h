#pragma once

#include "stats/BaseUpdater.h"

namespace tesvara {

// The activity stream's upload, in its least form.
class StatsStreamUpdater : public BaseUpdater {
public:
    static StatsStreamUpdater* instance();

private:
    StatsStreamUpdater() {}
};

} // namespace tesvara
