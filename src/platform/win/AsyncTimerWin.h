#pragma once

#include "core/utils/AsyncTimer.h"
#include "platform/shim/base/WinTypes.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace tesvara {

// An AsyncTimer over a multimedia timer. The timer thread only posts; the
// callback runs as a job on the program's thread. A posted expiry reaches the
// callback only while the timer object still exists.
class AsyncTimerWin : public AsyncTimer {
public:
    AsyncTimerWin(const Job& callback, double intervalSeconds, bool repeating);
    ~AsyncTimerWin() override;

    double getInterval() override;
    void setInterval(double seconds) override;
    void setCallback(const Job& callback) override;
    bool isRunning() override;
    void start() override;
    void stop() override;

private:
    // Owned by the timer; posted expiries hold it weakly, so they find it gone
    // once the timer is deleted. Touched on the program's thread only.
    struct CallbackHolder {
        Job callback;
    };

    static void onTimer(shim::UINT timerId, shim::UINT message, shim::DWORD_PTR user,
                        shim::DWORD_PTR, shim::DWORD_PTR);
    static void runExpiry(const boost::weak_ptr<CallbackHolder>& holder);

    bool repeat_;
    shim::UINT timerId_ = 0;
    double interval_;
    bool running_ = false;
    shim::UINT period_ = 0;
    boost::shared_ptr<CallbackHolder> holder_;
    const boost::weak_ptr<CallbackHolder> token_;
};

} // namespace tesvara
