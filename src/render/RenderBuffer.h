#pragma once

namespace tesvara {

// An off-screen colour target of a window (Window::createRenderBuffer) that
// is drawn afterwards as an image (Window::drawRenderBuffer).
class RenderBuffer {
public:
    virtual ~RenderBuffer() {}
    // Drawing goes into the buffer.
    virtual void bind() = 0;
    // Makes what was drawn available as the buffer's image.
    virtual void finish() = 0;
    // Drawing goes to the window again.
    virtual void unbind() = 0;
};

} // namespace tesvara
