#pragma once

#include "core/utils/ThreadQueue.h"

namespace tesvara {

// A one-shot or repeating timer whose callback is posted to the task queue,
// so it always runs on the program's thread.
class AsyncTimer {
public:
    // Stops the timer and drops the callback.
    virtual ~AsyncTimer() {}
    virtual double getInterval() = 0;
    // Takes effect at the next start.
    virtual void setInterval(double seconds) = 0;
    virtual void setCallback(const Job& callback) = 0;
    // True from start until stop; a fired one-shot timer stays running.
    virtual bool isRunning() = 0;
    // Restarts a running timer with the current interval.
    virtual void start() = 0;
    virtual void stop() = 0;

    // A new platform timer, not started; the caller owns it.
    static AsyncTimer* create(const Job& callback, double intervalSeconds, bool repeating);
};

} // namespace tesvara
