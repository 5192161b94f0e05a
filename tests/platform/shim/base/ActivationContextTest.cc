// test-labels: platform-module
// Activation contexts succeed for a well-formed request and refuse the rest.
#include "platform/shim/base/ActivationContext.h"
#include "platform/shim/base/LastError.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;

// Takes one request through create, activate, deactivate and release, then spoils one input at a
// time to see each call refuse it.
TEST(ActivationContext, AWellFormedRequestActivatesAndBadOnesAreRefused)
{
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpResourceName = MAKEINTRESOURCEW(2);
    HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, invalidHandleValue());
    ULONG_PTR cookie = 0;
    EXPECT_TRUE(ActivateActCtx(context, &cookie));
    EXPECT_NE(cookie, 0u);
    EXPECT_TRUE(DeactivateActCtx(0, cookie));
    ReleaseActCtx(context);

    // Only the size differs from the request that worked, so the refusal can have no other cause.
    ACTCTXW wrongSize = request;
    wrongSize.cbSize = 4;
    // Cleared first, so that an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(CreateActCtxW(&wrongSize), invalidHandleValue());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateActCtxW(nullptr), invalidHandleValue());
    EXPECT_FALSE(ActivateActCtx(invalidHandleValue(), &cookie));
    EXPECT_FALSE(ActivateActCtx(nullptr, &cookie));
}
