#include "platform/shim/msg/MainWindow.h"

#include <atomic>

namespace tesvara::shim {

namespace {

// Window handles are never reused, so a destroyed one is simply gone.
std::atomic<HWND> named{nullptr};
std::atomic<unsigned> showings{0};

} // namespace

void setMainWindow(HWND window)
{
    named.store(window);
    ++showings;
}

HWND mainWindow()
{
    HWND window = named.load();
    return window && IsWindow(window) ? window : nullptr;
}

unsigned mainWindowShowings()
{
    return showings.load();
}

} // namespace tesvara::shim
