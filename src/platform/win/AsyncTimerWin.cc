/*
 * Turns the expiry of a multimedia timer into a job on the program's thread. start sets the event;
 * onTimer then runs on the timer thread and posts runExpiry with a weak token, and runExpiry calls
 * the callback if the holder still exists. stop has to run before the object goes, since the event
 * carries a raw pointer to it.
 */
#include "platform/win/AsyncTimerWin.h"

#include "platform/shim/time/MultimediaTimer.h"

#include <boost/bind/bind.hpp>

#include <cmath>

namespace tesvara {

AsyncTimer* AsyncTimer::create(const Job& callback, double intervalSeconds, bool repeating)
{
    return new AsyncTimerWin(callback, intervalSeconds, repeating);
}

AsyncTimerWin::AsyncTimerWin(const Job& callback, double intervalSeconds, bool repeating)
    : repeat_(repeating),
      interval_(intervalSeconds),
      holder_(new CallbackHolder{callback}),
      token_(holder_)
{
}

AsyncTimerWin::~AsyncTimerWin()
{
    stop();
}

double AsyncTimerWin::getInterval()
{
    return interval_;
}

void AsyncTimerWin::setInterval(double seconds)
{
    // start turns this into the delay, so a running timer keeps its old pace until it is started
    // again.
    interval_ = seconds;
}

void AsyncTimerWin::setCallback(const Job& callback)
{
    // The holder itself stays, so an expiry already posted will run the new callback.
    holder_->callback = callback;
}

bool AsyncTimerWin::isRunning()
{
    return running_;
}

void AsyncTimerWin::start()
{
    if (running_)
        stop();
    shim::TIMECAPS caps;
    shim::timeGetDevCaps(&caps, sizeof caps);
    period_ = caps.wPeriodMax < caps.wPeriodMin ? caps.wPeriodMax : caps.wPeriodMin;
    shim::timeBeginPeriod(period_);
    // The timer takes whole milliseconds and at least one.
    double milliseconds = std::floor(interval_ * 1000);
    // The negated test also sends NaN to 1. An interval of 0.25 gives 250, 0.0004 floors to 0 and
    // becomes 1, and a value above the 32-bit range is capped, as casting it would be undefined.
    shim::UINT delay = !(milliseconds >= 1) ? 1
        : milliseconds > 4294967295.0 ? 0xFFFFFFFFu : static_cast<shim::UINT>(milliseconds);
    shim::UINT kind = (repeat_ ? shim::TIME_PERIODIC : shim::TIME_ONESHOT) | shim::TIME_KILL_SYNCHRONOUS;
    timerId_ = shim::timeSetEvent(delay, period_, &AsyncTimerWin::onTimer,
                                  reinterpret_cast<shim::DWORD_PTR>(this), kind);
    running_ = true;
}

void AsyncTimerWin::stop()
{
    if (!running_)
        return;
    // Synchronous: a callback in progress on the timer thread ends first.
    shim::timeKillEvent(timerId_);
    running_ = false;
    shim::timeEndPeriod(period_);
}

void AsyncTimerWin::onTimer(shim::UINT, shim::UINT, shim::DWORD_PTR user, shim::DWORD_PTR, shim::DWORD_PTR)
{
    // The timer is alive here: stop waits for this call before it returns.
    const AsyncTimerWin* timer = reinterpret_cast<const AsyncTimerWin*>(user);
    // token_ is const, so this thread can copy it while setCallback changes the holder's content.
    ThreadQueue::getInstance()->post(boost::bind(&AsyncTimerWin::runExpiry, timer->token_));
}

void AsyncTimerWin::runExpiry(const boost::weak_ptr<CallbackHolder>& token)
{
    boost::shared_ptr<CallbackHolder> holder = token.lock();
    if (!holder)
        return;
    // A copy: the callback may replace itself or delete the timer.
    Job callback = holder->callback;
    if (callback)
        callback();
}

} // namespace tesvara
