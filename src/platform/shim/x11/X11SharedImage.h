#pragma once

// A picture in a memory segment shared with the X server (MIT-SHM), put to a
// window without copying its pixels through the connection. The segment is
// removed from the system as soon as both sides hold it, so nothing is left
// behind when the process ends. Program's thread.

#include "platform/shim/msg/Messages.h"

#include <memory>

namespace tesvara::shim {

class X11SharedImage {
public:
    // The pixels of the display's default visual.
    struct Format {
        // The server takes shared images: it lists the extension and a
        // segment of this process attached there.
        bool shared = false;
        // The visual holds red, green and blue in these masks.
        bool trueColor = false;
        int depth = 0;
        // Of an image of that depth in the server's layout.
        int bitsPerPixel = 0;
        unsigned long redMask = 0, greenMask = 0, blueMask = 0;
    };

    // False without an X display.
    static bool displayFormat(Format* format);

    // An image of the size for the window, its pixels zero; null when the
    // window is not on the X display, the server takes no shared images or
    // no segment could be made.
    static std::unique_ptr<X11SharedImage> create(HWND window, int width, int height);
    ~X11SharedImage();
    X11SharedImage(const X11SharedImage&) = delete;
    X11SharedImage& operator=(const X11SharedImage&) = delete;

    void* pixels() const;
    int pitch() const;
    int width() const;
    int height() const;
    int bitsPerPixel() const;

    // False once the server let go of the segment or the window went away:
    // the picture can no longer be shown.
    bool usable() const;
    // Shows the picture at the window's origin and waits until the server has
    // read it, so the pixels may be written again. False when not usable.
    bool put();
    // The server lets go of the segment, as when it goes away on its side.
    void detach();

private:
    struct State;
    explicit X11SharedImage(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace tesvara::shim
