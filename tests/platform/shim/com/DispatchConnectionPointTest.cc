// test-labels: platform-browser
#include "platform/shim/com/DispatchConnectionPoint.h"

#include "support/RecordingSink.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;
using tesvara::test::RecordingSink;

namespace {

constexpr DISPID kDocumentComplete = 259;
constexpr DISPID kQuit = 253;

} // namespace

// A new sink starts with one reference, which belongs to the test. Advise adds the point's own, so
// the count is 2 while subscribed and falls back to 1 after Unadvise.
TEST(DispatchConnectionPoint, AdvisedSinksGetEventsInOrderUntilUnadvised)
{
    boost::intrusive_ptr<DispatchConnectionPoint> point = DispatchConnectionPoint::create();
    RecordingSink* a = new RecordingSink;
    RecordingSink* b = new RecordingSink;
    std::vector<char> order;
    a->onInvoke = [&](DISPID) { order.push_back('a'); };
    b->onInvoke = [&](DISPID) { order.push_back('b'); };

    DWORD cookieA = 0, cookieB = 0;
    ASSERT_EQ(point->Advise(a, &cookieA), S_OK);
    ASSERT_EQ(point->Advise(b, &cookieB), S_OK);
    // Zero has to stay free as the "not connected" value; further down, Unadvise(0) is refused
    // like a cookie already used up.
    EXPECT_NE(cookieA, 0u);
    EXPECT_NE(cookieB, 0u);
    EXPECT_NE(cookieA, cookieB);
    EXPECT_EQ(a->refs(), 2u);

    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(L"about:blank");
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    point->fire(kDocumentComplete, &params);
    // The argument is freed before the recorded call is examined, so the sink must have made its
    // own copy of the string.
    VariantClear(&arg);
    EXPECT_EQ(order, (std::vector<char>{'a', 'b'}));
    ASSERT_EQ(a->calls.size(), 1u);
    EXPECT_EQ(a->calls[0].id, kDocumentComplete);
    ASSERT_EQ(a->calls[0].args.size(), 1u);
    EXPECT_STREQ(a->calls[0].args[0].bstrVal, L"about:blank");

    EXPECT_EQ(point->Unadvise(cookieA), S_OK);
    EXPECT_EQ(point->Unadvise(cookieA), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(a->refs(), 1u);
    // An event without arguments may be fired with null parameters.
    point->fire(kQuit, nullptr);
    EXPECT_EQ(a->calls.size(), 1u);
    ASSERT_EQ(b->calls.size(), 2u);
    EXPECT_EQ(b->calls[1].id, kQuit);

    // This drops the last reference to the point, which has to release b although b was never
    // unadvised.
    point.reset();
    EXPECT_EQ(b->refs(), 1u) << "the point lets go of its sinks";
    a->Release();
    b->Release();
}

TEST(DispatchConnectionPoint, ASinkWithoutDispatchIsRefusedAndNotKept)
{
    boost::intrusive_ptr<DispatchConnectionPoint> point = DispatchConnectionPoint::create();
    RecordingSink* mute = new RecordingSink;
    mute->answersDispatch = false;
    // Starts nonzero to show that a refused Advise clears the cookie.
    DWORD cookie = 5;
    EXPECT_EQ(point->Advise(mute, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(mute->refs(), 1u);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(point->sinkCount(), 0u);
    mute->Release();
}

// A sink that ends its own subscription inside the event (as a tab does on
// quit) is called to the end; the others of that round are still called and
// one advised during the round waits for the next event.
TEST(DispatchConnectionPoint, SinksMayUnadviseAndAdviseWhileAnEventIsRaised)
{
    boost::intrusive_ptr<DispatchConnectionPoint> point = DispatchConnectionPoint::create();
    RecordingSink* quitting = new RecordingSink;
    RecordingSink* other = new RecordingSink;
    RecordingSink* late = new RecordingSink;
    DWORD quittingCookie = 0, otherCookie = 0, lateCookie = 0;
    ASSERT_EQ(point->Advise(quitting, &quittingCookie), S_OK);
    ASSERT_EQ(point->Advise(other, &otherCookie), S_OK);
    quitting->Release(); // the point holds the only reference now

    ULONG refsAfterUnadvise = 0;
    // Changes the sink list from inside fire, so fire must not walk the live list while it calls
    // out.
    quitting->onInvoke = [&](DISPID) {
        EXPECT_EQ(point->Unadvise(quittingCookie), S_OK);
        EXPECT_EQ(point->Advise(late, &lateCookie), S_OK);
        // Unadvise has already dropped the point's reference and the test gave up its own, so the
        // one counted here is held by fire itself. Once fire returns the sink is gone and must not
        // be touched again.
        refsAfterUnadvise = quitting->refs();
    };
    point->fire(kQuit, nullptr);
    EXPECT_EQ(refsAfterUnadvise, 1u) << "kept alive by the event until its call returned";
    EXPECT_EQ(other->calls.size(), 1u);
    EXPECT_TRUE(late->calls.empty());

    point->fire(kDocumentComplete, nullptr);
    EXPECT_EQ(late->calls.size(), 1u);
    // The two left are other and late, since the quitting sink removed itself in the first round.
    EXPECT_EQ(point->sinkCount(), 2u);
    point.reset();
    other->Release();
    late->Release();
}
