#include "stats/Stats.h"

namespace tesvara {

Stats* Stats::instance()
{
    static Stats* stats = new Stats;
    return stats;
}

void Stats::recordLaunch(int method)
{
    ++launchCount_;
    lastLaunchMethod_ = method;
}

void Stats::recordExit(int method)
{
    ++exitCount_;
    lastExitMethod_ = method;
}

void Stats::setSoftwareRendererStatus(int status)
{
    softwareRendererStatus_ = status;
}

} // namespace tesvara
