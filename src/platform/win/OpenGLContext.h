#pragma once

#include "platform/shim/gl/Wgl.h"

#include <set>

namespace tesvara {

class OpenGLResource;

// An OpenGL rendering context owned by a window; null while none exists.
// It keeps the GL objects made in it (programs, render buffers) so that
// they are deleted in it before it goes, whoever still holds them.
class OpenGLContext {
public:
    OpenGLContext() {}
    OpenGLContext(const OpenGLContext&) = delete;
    OpenGLContext& operator=(const OpenGLContext&) = delete;
    virtual ~OpenGLContext() {}

    // Makes the context current on the owner's device context.
    virtual void makeCurrent() = 0;

    shim::HGLRC renderingContext() const { return context_; }
    // Whether this context is current on the calling thread.
    bool isCurrent() const { return context_ && shim::wglGetCurrentContext() == context_; }

protected:
    // Deletes the GL objects of every resource still made in this context,
    // which must be current; the resources stay, empty.
    void releaseResources();

    shim::HGLRC context_ = nullptr;

private:
    friend class OpenGLResource;
    std::set<OpenGLResource*> resources_;
};

// Makes a context current for a scope when it is not, and restores what was
// current before at its end. Nothing for a null context or one without a
// rendering context.
class OpenGLContextScope {
public:
    explicit OpenGLContextScope(OpenGLContext* context);
    ~OpenGLContextScope();
    OpenGLContextScope(const OpenGLContextScope&) = delete;
    OpenGLContextScope& operator=(const OpenGLContextScope&) = delete;
    // Whether the context is current within the scope.
    bool active() const { return active_; }

private:
    bool switched_ = false;
    bool active_ = false;
    shim::HDC previousDC_ = nullptr;
    shim::HGLRC previousContext_ = nullptr;
};

// A GL object made in a window's context.
class OpenGLResource {
public:
    explicit OpenGLResource(OpenGLContext* owner);
    virtual ~OpenGLResource();
    OpenGLResource(const OpenGLResource&) = delete;
    OpenGLResource& operator=(const OpenGLResource&) = delete;

    // The context it was made in; null once that has released it.
    OpenGLContext* owner() const { return owner_; }

protected:
    // Deletes the GL objects; the owner's context is current.
    virtual void releaseGL() = 0;
    // For the derived destructor: deletes the GL objects in the owner's
    // context when that still exists.
    void release();

private:
    friend class OpenGLContext;
    OpenGLContext* owner_;
};

} // namespace tesvara
