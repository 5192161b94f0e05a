#pragma once

// What a window manager sends a window its user asks to close: the
// WM_DELETE_WINDOW protocol message, made with the sender's connection.
// Include after gtest: Xlib's macros would replace some of its names.

#include <X11/Xlib.h>

namespace tesvara::test {

inline XEvent closeRequest(Display* sender, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(sender, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(sender, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return event;
}

} // namespace tesvara::test
