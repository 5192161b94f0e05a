/*
 * Builds an off-screen colour target from framebuffer objects and frees it again. The constructor
 * asks the driver what it offers, lets chooseMultisample pick the sample counts and takes one of
 * two layouts: the texture attached straight to framebuffer_, or a multisampled renderbuffer there
 * and the texture on resolveFramebuffer_. A frame calls bind, draws, then calls finish, which in
 * the second layout resolves the samples into the texture, so the picture ends up in texture_
 * either way. The GL names belong to the owner's context, which must be current.
 */
#include "platform/win/RenderBufferGL.h"

#include "platform/win/OpenGLProbe.h"

#include <GL/glew.h>

#include <cstdio>

namespace tesvara {

MultisampleChoice chooseMultisample(const std::string& extensions, int maxSamples,
                                    const std::vector<std::pair<int, int>>& coverageModes)
{
    MultisampleChoice choice;
    const char* list = extensions.c_str();
    // Storing samples needs the multisample extension and resolving them the blit one; without
    // both the choice stays 0 and 0, a plain texture target.
    if (!extensionListHas(list, "GL_EXT_framebuffer_blit") || !extensionListHas(list, "GL_EXT_framebuffer_multisample"))
        return choice;
    if (extensionListHas(list, "GL_NV_framebuffer_multisample_coverage")) {
        for (const auto& mode : coverageModes) {
            // The strict comparison keeps the first of equal modes: (8, 4), (16, 4), (16, 8) ends
            // with (16, 4), while (8, 8) does not qualify because its counts are equal.
            if (mode.second < mode.first && mode.first > choice.coverageSamples) {
                choice.coverageSamples = mode.first;
                choice.colourSamples = mode.second;
            }
        }
        if (choice.coverageSamples > 0)
            return choice;
    }
    // Plain multisampling stores 2 samples, which the driver must allow.
    choice.colourSamples = maxSamples >= 2 ? 2 : 0;
    return choice;
}

void reportFramebufferStatus(unsigned status)
{
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
        return;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        std::printf("Framebuffer incomplete attachment\n");
        return;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        std::printf("Framebuffer incomplete, missing attachment\n");
        return;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        std::printf("Framebuffer incomplete, attached images must have same dimensions\n");
        return;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        std::printf("Framebuffer incomplete, attached images must have same format\n");
        return;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        std::printf("Framebuffer incomplete, missing draw buffer\n");
        return;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        std::printf("Framebuffer incomplete, missing read buffer\n");
        return;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        std::printf("Unsupported framebuffer format\n");
        return;
    // A status of 0, which glCheckFramebufferStatusEXT returns when the check itself fails, ends
    // here too.
    default:
        std::printf("Unknown error %d\n", static_cast<int>(status));
        return;
    }
}

RenderBufferGL::RenderBufferGL(OpenGLContext* owner, int width, int height, bool multisample)
    : OpenGLResource(owner), width_(width), height_(height)
{
    // The EXT functions used below are pointers filled at run time, so this must come before the
    // first of them.
    loadGLEntryPoints();
    if (multisample) {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const std::string list = extensions ? extensions : "";
        // Stays 0 without the multisample extension, whose query a driver lacking it would reject;
        // chooseMultisample then turns multisampling down.
        GLint maxSamples = 0;
        std::vector<std::pair<int, int>> modes;
        if (extensionListHas(list.c_str(), "GL_EXT_framebuffer_multisample"))
            glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
        if (extensionListHas(list.c_str(), "GL_NV_framebuffer_multisample_coverage")) {
            GLint count = 0;
            glGetIntegerv(GL_MAX_MULTISAMPLE_COVERAGE_MODES_NV, &count);
            if (count > 0) {
                // Each mode takes two integers, coverage then colour: 3 modes fill 6 integers, and
                // mode 1 is pairs[2] and pairs[3].
                std::vector<GLint> pairs(static_cast<size_t>(count) * 2);
                glGetIntegerv(GL_MULTISAMPLE_COVERAGE_MODES_NV, pairs.data());
                for (GLint i = 0; i < count; ++i)
                    modes.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
            }
        }
        sampling_ = chooseMultisample(list, maxSamples, modes);
    }
    glGenFramebuffersEXT(1, &framebuffer_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data only reserves the storage; the contents are undefined until something is drawn or
    // resolved into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (sampling_.colourSamples > 0) {
        glGenFramebuffersEXT(1, &resolveFramebuffer_);
        // An attachment goes to whichever framebuffer is bound, so the bind has to come first.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, resolveFramebuffer_);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_, 0);
        glGenRenderbuffersEXT(1, &multisampleRenderbuffer_);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, multisampleRenderbuffer_);
        if (sampling_.coverageSamples > 0)
            glRenderbufferStorageMultisampleCoverageNV(GL_RENDERBUFFER_EXT, sampling_.coverageSamples,
                                                       sampling_.colourSamples, GL_RGBA8, width, height);
        else
            glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, sampling_.colourSamples, GL_RGBA8, width,
                                                height);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        // Without this switch the renderbuffer would replace the texture just attached to
        // resolveFramebuffer_.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     multisampleRenderbuffer_);
    } else {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_, 0);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

RenderBufferGL::~RenderBufferGL()
{
    // Called here, while the object is still a RenderBufferGL, so that a virtual call to releaseGL
    // reaches this class.
    release();
}

void RenderBufferGL::releaseGL()
{
    if (framebuffer_)
        glDeleteFramebuffersEXT(1, &framebuffer_);
    if (resolveFramebuffer_)
        glDeleteFramebuffersEXT(1, &resolveFramebuffer_);
    if (multisampleRenderbuffer_)
        glDeleteRenderbuffersEXT(1, &multisampleRenderbuffer_);
    if (texture_)
        glDeleteTextures(1, &texture_);
    // With the names back at 0, a second call deletes nothing.
    framebuffer_ = resolveFramebuffer_ = multisampleRenderbuffer_ = texture_ = 0;
}

void RenderBufferGL::bind()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
}

void RenderBufferGL::unbind()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void RenderBufferGL::finish()
{
    // Nonzero only in the multisampled layout; otherwise the drawing already went into the
    // texture.
    if (resolveFramebuffer_) {
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer_);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, resolveFramebuffer_);
        reportFramebufferStatus(glCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT));
        reportFramebufferStatus(glCheckFramebufferStatusEXT(GL_DRAW_FRAMEBUFFER_EXT));
        glDisable(GL_BLEND);
        // Both rectangles are the same size because a multisampled blit cannot scale.
        glBlitFramebufferEXT(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Blending is on from here whatever it was before, so a caller that wants it off must
        // disable it again.
        glEnable(GL_BLEND);
    }
    // GL_FRAMEBUFFER_EXT sets the read and draw bindings together, undoing the split made for the
    // blit.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

} // namespace tesvara
