#pragma once

#include "platform/win/OpenGLContext.h"
#include "render/RenderBuffer.h"

#include <string>
#include <utility>
#include <vector>

namespace tesvara {

// How a render buffer samples: no multisampling when colourSamples is 0; a
// coverage mode of the NV extension when coverageSamples is above 0.
struct MultisampleChoice {
    int coverageSamples = 0;
    int colourSamples = 0;
};

// The choice for a buffer asked to multisample on a driver with these
// extensions, maximum sample count and (coverage, colour) modes: the
// coverage mode with most coverage samples among those with fewer colour
// than coverage samples; without one, 2 colour samples when the maximum
// allows that, else none.
MultisampleChoice chooseMultisample(const std::string& extensions, int maxSamples,
                                    const std::vector<std::pair<int, int>>& coverageModes);

// An off-screen colour target: a framebuffer object with a texture, or a
// multisampled renderbuffer resolved into the texture's framebuffer at
// finish. No depth or stencil. Made and used with its window's context
// current; bound, finished and unbound within one frame. Deleted in that
// context, or emptied when the context goes first.
class RenderBufferGL : public RenderBuffer, public OpenGLResource {
public:
    RenderBufferGL(OpenGLContext* owner, int width, int height, bool multisample);
    ~RenderBufferGL() override;

    void bind() override;
    void finish() override;
    void unbind() override;

    int width() const { return width_; }
    int height() const { return height_; }
    unsigned framebuffer() const { return framebuffer_; }
    unsigned resolveFramebuffer() const { return resolveFramebuffer_; }
    unsigned multisampleRenderbuffer() const { return multisampleRenderbuffer_; }
    unsigned texture() const { return texture_; }
    const MultisampleChoice& sampling() const { return sampling_; }

protected:
    void releaseGL() override;

private:
    int width_;
    int height_;
    unsigned framebuffer_ = 0;
    unsigned resolveFramebuffer_ = 0;
    unsigned multisampleRenderbuffer_ = 0;
    unsigned texture_ = 0;
    MultisampleChoice sampling_;
};

// Prints the status of the bound framebuffer on standard output when it is
// not complete.
void reportFramebufferStatus(unsigned status);

} // namespace tesvara
