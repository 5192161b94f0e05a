/*
 * Hands out marker objects as activation contexts and validates the handles passed back.
 * Activation only copies the handle into the cookie, and deactivation ignores its arguments, so no
 * state is kept between calls.
 */
#include "platform/shim/base/ActivationContext.h"

#include "platform/shim/base/LastError.h"

namespace tesvara::shim {

namespace {

// Never signalled; it only marks a handle as a context.
class ActivationContext : public KernelObject {
public:
    // poll ignores negative descriptors, so a context never wakes a wait.
    int waitFd() const override { return -1; }
    bool tryAcquire() override { return false; }
};

ActivationContext* contextOf(HANDLE handle)
{
    // The invalid handle is the address -1 with no object behind it, so it must be ruled out
    // before dynamic_cast reads the object.
    return handle && handle != invalidHandleValue() ? dynamic_cast<ActivationContext*>(handle) : nullptr;
}

} // namespace

HANDLE CreateActCtxW(const ACTCTXW* context)
{
    if (!context || context->cbSize != sizeof(ACTCTXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return invalidHandleValue();
    }
    return new ActivationContext;
}

BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie)
{
    if (!cookie || !contextOf(context)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *cookie = reinterpret_cast<ULONG_PTR>(context);
    return TRUE;
}

BOOL DeactivateActCtx(DWORD, ULONG_PTR)
{
    return TRUE;
}

void ReleaseActCtx(HANDLE context)
{
    // For null, the invalid handle or another kind of object this deletes a null pointer, which
    // does nothing.
    delete contextOf(context);
}

} // namespace tesvara::shim
