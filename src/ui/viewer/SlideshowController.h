#pragma once

#include "core/utils/sigslot.h"

#include <memory>

namespace tesvara {

class AsyncTimer;

// Plays the current feed as a slideshow: while it plays, the selection moves
// to the next loaded item (wrapping) one interval after each slide is ready.
// The timer is one-shot: the detail view starts it again once the next slide
// has loaded, so a slow slide still stays a whole interval. Program's thread
// only.
class SlideshowController {
public:
    // Seconds a ready slide stays.
    static const double interval;

    // Emitted when playing changes.
    sigslot::signal1<SlideshowController*> changed;

    SlideshowController();
    virtual ~SlideshowController();
    SlideshowController(const SlideshowController&) = delete;
    SlideshowController& operator=(const SlideshowController&) = delete;

    // The same state again changes nothing.
    void setPlaying(bool on);
    void togglePlaying();
    bool isPlaying() const { return playing_; }
    // Only while playing: true restarts the countdown from now, false stops
    // it (a slide is loading or a video plays).
    void holdTimer(bool run);
    // The timer's job: the next loaded item, wrapping, counted as a
    // slideshow change. It does not restart the timer.
    void onTick();

    bool isTimerRunningForTesting() const;

private:
    std::unique_ptr<AsyncTimer> timer_;
    bool playing_ = false;
};

} // namespace tesvara
