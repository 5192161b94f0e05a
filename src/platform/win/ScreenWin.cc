#include "platform/win/ScreenWin.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

namespace tesvara {

namespace {

// The bitmap decoder reads the frame on its own thread.
boost::mutex& primaryFrameMutex()
{
    static boost::mutex mutex;
    return mutex;
}

Rect& primaryFrame()
{
    static Rect frame(0.0f, 0.0f, 1280.0f, 1024.0f);
    return frame;
}

} // namespace

Rect ScreenWin::frame()
{
    boost::lock_guard<boost::mutex> lock(primaryFrameMutex());
    return primaryFrame();
}

boost::shared_ptr<Screen> ScreenWin::primary()
{
    return boost::shared_ptr<Screen>(new ScreenWin());
}

void ScreenWin::setPrimaryFrame(const Rect& frame)
{
    boost::lock_guard<boost::mutex> lock(primaryFrameMutex());
    primaryFrame() = frame;
}

} // namespace tesvara
