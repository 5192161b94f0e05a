#pragma once

// The window a program names as its main one, as a desktop's task list knows
// an application's window. The viewer names its window when it shows it, so
// that the stand-in browser finds it whatever back end draws it: each back
// end has a window class of its own.

#include "platform/shim/msg/Messages.h"

namespace tesvara::shim {

// Names the window; a later call names another. The program names its
// window each time it shows it.
void setMainWindow(HWND window);
// The named window while it exists; null before one is named and once it is
// destroyed.
HWND mainWindow();
// How many times a window has been named so far: a watcher that counted
// before knows that a window was shown since, even one gone already.
unsigned mainWindowShowings();

} // namespace tesvara::shim
