#include "platform/shim/msg/MainWindow.h"

#include <atomic>

namespace tesvara::shim {

namespace {

// Window handles are never reused, so a destroyed one is simply gone.
std::atomic<HWND> named{nullptr};

} // namespace

void setMainWindow(HWND window)
{
    named.store(window);
}

HWND mainWindow()
{
    HWND window = named.load();
    return window && IsWindow(window) ? window : nullptr;
}

} // namespace tesvara::shim
