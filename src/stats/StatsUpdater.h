#pragma once

#include "stats/LeastUpdater.h"

namespace tesvara {

// The usage statistics' upload, in its least form.
class StatsUpdater : public LeastUpdater {
public:
    static StatsUpdater* instance();

private:
    StatsUpdater() {}
};

} // namespace tesvara
