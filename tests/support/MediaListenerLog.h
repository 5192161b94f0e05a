#pragma once

// A media cell listener that records its calls as "state N" (the cell's load
// state when told) and "finished 0|1".

#include "ui/viewer/MediaCell.h"

#include <string>
#include <vector>

namespace tesvara::test {

struct MediaListenerLog : MediaCell::Listener {
    std::vector<std::string> calls;

    void mediaCellStateChanged(MediaCell* cell) override
    {
        calls.push_back("state " + std::to_string(cell->loadState()));
    }
    void mediaCellFinished(MediaCell*, bool advanceNow) override
    {
        calls.push_back(advanceNow ? "finished 1" : "finished 0");
    }
};

} // namespace tesvara::test
