#pragma once

#include "stats/BaseUpdater.h"

namespace tesvara {

// The stream configuration's download, in its least form.
class ConfigUpdater : public BaseUpdater {
public:
    static ConfigUpdater* instance();

private:
    ConfigUpdater() {}
};

} // namespace tesvara
