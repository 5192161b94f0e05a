#pragma once

#include "core/msg/poll/RevisionStore.h"

#include <map>
#include <string>
#include <vector>

namespace tesvara {

// Asks the messaging service for changes. Least form: it keeps the revisions
// it is given and records the calls of the server replies; it lists, polls
// and times nothing. Program's thread.
class PollManager {
public:
    typedef std::map<std::wstring, RevisionStore> Revisions;

    static PollManager* getInstance();

    // The revisions of a poll reply and the interval it asks for (0: the
    // activity state's own).
    void handlePoll(const std::vector<RevisionStore>& revisions, double interval);
    // The revision a List reply reached for its kind.
    void handleRevision(const RevisionStore& revision);
    // Asks the service for changes now.
    void onTick();

    const Revisions& revisions() const { return revisions_; }

    struct PollCall {
        std::vector<RevisionStore> revisions;
        double interval;
    };
    const std::vector<PollCall>& pollCallsForTesting() const { return pollCalls_; }
    const std::vector<RevisionStore>& revisionCallsForTesting() const { return revisionCalls_; }
    unsigned tickCountForTesting() const { return ticks_; }
    void resetForTesting();

private:
    PollManager() {}

    Revisions revisions_;
    std::vector<PollCall> pollCalls_;
    std::vector<RevisionStore> revisionCalls_;
    unsigned ticks_ = 0;
};

} // namespace tesvara
