/*
 * Ties GL objects to the context they were made in, so that either may go first. A resource enters
 * its context's set on construction and leaves it through release() or its destructor; a context
 * that goes first empties its resources and clears their owner.
 */
#include "platform/win/OpenGLContext.h"

namespace tesvara {

using namespace shim;

void OpenGLContext::releaseResources()
{
    // The loop runs over a copy, so changes to resources_ during releaseGL cannot upset it.
    const std::set<OpenGLResource*> resources = resources_;
    resources_.clear();
    for (OpenGLResource* resource : resources) {
        resource->releaseGL();
        resource->owner_ = nullptr;
    }
}

OpenGLContextScope::OpenGLContextScope(OpenGLContext* context)
{
    if (!context || !context->renderingContext())
        return;
    if (context->isCurrent()) {
        active_ = true;
        return;
    }
    previousDC_ = wglGetCurrentDC();
    previousContext_ = wglGetCurrentContext();
    context->makeCurrent();
    switched_ = true;
    active_ = context->isCurrent();
}

OpenGLContextScope::~OpenGLContextScope()
{
    if (switched_)
        wglMakeCurrent(previousDC_, previousContext_);
}

OpenGLResource::OpenGLResource(OpenGLContext* owner) : owner_(owner)
{
    if (owner_)
        owner_->resources_.insert(this);
}

OpenGLResource::~OpenGLResource()
{
    if (owner_)
        owner_->resources_.erase(this);
}

void OpenGLResource::release()
{
    if (!owner_)
        return;
    OpenGLContextScope scope(owner_);
    if (scope.active())
        releaseGL();
    // The link is cut even if the context could not be made current.
    owner_->resources_.erase(this);
    owner_ = nullptr;
}

} // namespace tesvara
