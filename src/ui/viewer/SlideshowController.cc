/*
 * Keeps the playing flag apart from the timer's state: toggling changes both, holdTimer() only the
 * timer and onTick() itself neither, so a show can be playing while no countdown runs.
 */
#include "ui/viewer/SlideshowController.h"

#include "core/utils/AsyncTimer.h"
#include "stats/Stats.h"
#include "ui/viewer/UIController.h"

namespace tesvara {

const double SlideshowController::interval = 2.618;

SlideshowController::SlideshowController()
    : timer_(AsyncTimer::create([this] { onTick(); }, interval, false))
{
}

SlideshowController::~SlideshowController()
{
    // The timer's job captures this object, so it must not run after the object is gone.
    if (timer_)
        timer_->stop();
}

void SlideshowController::setPlaying(bool on)
{
    if (on == playing_)
        return;
    togglePlaying();
}

void SlideshowController::togglePlaying()
{
    playing_ = !playing_;
    if (timer_) {
        if (playing_)
            timer_->start();
        else
            timer_->stop();
    }
    // Emitted after the timer is switched, so listeners find both already changed.
    changed.emit(this);
}

void SlideshowController::holdTimer(bool run)
{
    if (!playing_ || !timer_)
        return;
    if (run)
        timer_->start();
    else
        timer_->stop();
}

void SlideshowController::onTick()
{
    Stats::instance()->setContentChangeMethod(5);
    UIController::instance()->selectNext(true);
}

bool SlideshowController::isTimerRunningForTesting() const
{
    return timer_ && timer_->isRunning();
}

} // namespace tesvara
