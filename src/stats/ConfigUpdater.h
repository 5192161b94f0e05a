#pragma once

#include "stats/LeastUpdater.h"

namespace tesvara {

// The stream configuration's download, in its least form.
class ConfigUpdater : public LeastUpdater {
public:
    static ConfigUpdater* instance();

private:
    ConfigUpdater() {}
};

} // namespace tesvara
