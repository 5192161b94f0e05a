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

void Stats::countWallAction(int method)
{
    ++wallActions_[method];
}

void Stats::countWallView(int, int, int)
{
    ++wallViewCount_;
}

void Stats::countSelectedWallView(int, int, int)
{
    ++selectedWallViewCount_;
}

int Stats::wallActionCount(int method) const
{
    auto found = wallActions_.find(method);
    return found == wallActions_.end() ? 0 : found->second;
}

void Stats::clearWallCounts()
{
    wallActions_.clear();
    wallViewCount_ = 0;
    selectedWallViewCount_ = 0;
}

} // namespace tesvara
