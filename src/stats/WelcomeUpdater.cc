#include "stats/WelcomeUpdater.h"

namespace tesvara {

WelcomeUpdater* WelcomeUpdater::instance()
{
    static WelcomeUpdater* updater = new WelcomeUpdater;
    return updater;
}

std::wstring WelcomeUpdater::installType()
{
    return std::wstring();
}

} // namespace tesvara
