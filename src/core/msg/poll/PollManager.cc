#include "core/msg/poll/PollManager.h"

namespace tesvara {

PollManager* PollManager::getInstance()
{
    static PollManager* manager = new PollManager;
    return manager;
}

void PollManager::handlePoll(const std::vector<RevisionStore>& revisions, double interval)
{
    pollCalls_.push_back(PollCall{revisions, interval});
}

void PollManager::handleRevision(const RevisionStore& revision)
{
    revisionCalls_.push_back(revision);
    revisions_.erase(revision.dsObjectType());
    revisions_.emplace(revision.dsObjectType(), revision);
}

void PollManager::onTick()
{
    ++ticks_;
}

void PollManager::resetForTesting()
{
    revisions_.clear();
    pollCalls_.clear();
    revisionCalls_.clear();
    ticks_ = 0;
}

} // namespace tesvara
