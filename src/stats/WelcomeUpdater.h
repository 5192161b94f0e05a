#pragma once

#include "stats/LeastUpdater.h"

#include <string>

namespace tesvara {

// The one-shot welcome report, in its least form.
class WelcomeUpdater : public LeastUpdater {
public:
    static WelcomeUpdater* instance();
    // "i" after an install, "u" after an update, otherwise empty.
    static std::wstring installType();

private:
    WelcomeUpdater() {}
};

} // namespace tesvara
