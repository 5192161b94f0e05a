#pragma once

namespace tesvara {

// The common base of the background reporting clients, in its least form: it
// counts the runs it is asked for and whether its timer is stopped; nothing
// is sent. Program's thread only.
class BaseUpdater {
public:
    virtual ~BaseUpdater() {}

    // Runs (or triggers) the update now.
    virtual void start() { ++startCount_; }
    // Stops the repeating timer.
    virtual void stop() { stopped_ = true; }

    int startCount() const { return startCount_; }
    bool isStopped() const { return stopped_; }

private:
    int startCount_ = 0;
    bool stopped_ = false;
};

} // namespace tesvara
