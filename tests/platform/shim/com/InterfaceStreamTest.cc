// test-labels: platform-browser threads
#include "platform/shim/com/InterfaceStream.h"
#include "platform/shim/html/LiveDocument.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tesvara::shim;

// The object implements several interfaces, so the casts pick the exact base pointer. The receiver
// asks for a different interface than the one put in, and the stream looks it up on the same
// object.
TEST(InterfaceStream, CarriesTheInterfaceToAnotherThreadOnce)
{
    auto document = LiveDocument::fromHtml("<p id=x>x</p>");
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IHTMLDocument2,
                                                          static_cast<IHTMLDocument2*>(document.get()), &stream));
    void* received = nullptr;
    HRESULT result = E_FAIL;
    // Getting the interface also releases the stream, so the test must not release it again.
    // Joining the thread first makes result and received readable here.
    std::thread receiver([&] { result = CoGetInterfaceAndReleaseStream(stream, IID_IHTMLDocument3, &received); });
    receiver.join();
    ASSERT_EQ(S_OK, result);
    EXPECT_EQ(static_cast<IHTMLDocument3*>(document.get()), received);
    // The receiver got a reference of its own, separate from the one document holds.
    static_cast<IHTMLDocument3*>(received)->Release();
}

TEST(InterfaceStream, RefusesWhatTheObjectDoesNotOffer)
{
    auto document = LiveDocument::fromHtml("<p>x</p>");
    // A junk pointer shows that the failing call sets the output to null; the same is done for
    // received below.
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(E_NOINTERFACE, CoMarshalInterThreadInterfaceInStream(
                                 IID_IHTMLElement, static_cast<IHTMLDocument2*>(document.get()), &stream));
    EXPECT_EQ(nullptr, stream);

    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IHTMLDocument2,
                                                          static_cast<IHTMLDocument2*>(document.get()), &stream));
    void* received = reinterpret_cast<void*>(1);
    // The stream is consumed even when the interface asked for is missing.
    EXPECT_EQ(E_NOINTERFACE, CoGetInterfaceAndReleaseStream(stream, IID_IHTMLElement, &received));
    EXPECT_EQ(nullptr, received);
    EXPECT_EQ(E_INVALIDARG, CoGetInterfaceAndReleaseStream(nullptr, IID_IUnknown, &received));
}
