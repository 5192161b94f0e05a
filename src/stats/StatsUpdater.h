#pragma once

#include "stats/BaseUpdater.h"

namespace tesvara {

// The usage statistics' upload, in its least form.
class StatsUpdater : public BaseUpdater {
public:
    static StatsUpdater* instance();

private:
    StatsUpdater() {}
};

} // namespace tesvara
