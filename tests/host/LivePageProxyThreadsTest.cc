// test-labels: platform-browser threads
#include "host/TabThread.h"
#include "platform/shim/com/EnumVariant.h"
#include "platform/shim/com/InterfaceStream.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/msg/Messages.h"

#include "support/LiveTab.h"
#include "support/PageQueries.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace tesvara;
using namespace tesvara::shim;
using namespace tesvara::test;

namespace {

// A tab's thread that notes the thread of every job it serves.
class RecordingApartment final : public Apartment {
public:
    // The constructor body goes to thread_ directly instead of through call(), so the job that
    // reads the id is neither counted in calls_ nor noted in served_.
    RecordingApartment() : thread_(host::TabThread::start())
    {
        thread_->call([this] { id_ = GetCurrentThreadId(); });
    }
    bool isCurrentThread() const override { return thread_->isCurrentThread(); }
    bool call(const boost::function<void()>& job) override
    {
        // The job is wrapped so that the noting happens on whichever thread really serves it;
        // noting it before the hand-over would record the caller's thread instead.
        return thread_->call([this, job] {
            {
                // The lock ends before job() runs. The mutex is not recursive, so a job that came
                // back into call(), served() or calls() would otherwise block on itself.
                std::lock_guard<std::mutex> lock(mutex_);
                served_.insert(GetCurrentThreadId());
                ++calls_;
            }
            job();
        });
    }
    void stop() { thread_->stop(); }

    DWORD id() const { return id_; }
    std::set<DWORD> served()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return served_;
    }
    int calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    const boost::shared_ptr<host::TabThread> thread_;
    // Initialised before the constructor's body runs, so the id stored there is not overwritten by
    // this 0.
    DWORD id_ = 0;
    std::mutex mutex_;
    // A set, so however many jobs were served, one element equal to id() proves that no other
    // thread served any of them.
    std::set<DWORD> served_;
    int calls_ = 0;
};

// The document as another thread receives it through a stream.
boost::intrusive_ptr<IHTMLDocument2> handedOver(LiveDocument& document)
{
    // Both halves of the hand-over run on the calling thread, so the caller decides the result: a
    // proxy on the test's thread, the document itself inside apartment_->call().
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IHTMLDocument2,
                                                          static_cast<IHTMLDocument2*>(&document), &stream));
    void* taken = nullptr;
    EXPECT_EQ(S_OK, CoGetInterfaceAndReleaseStream(stream, IID_IHTMLDocument2, &taken));
    // The stream call already gave a reference, so false takes it over without adding another; the
    // same call released the stream.
    return boost::intrusive_ptr<IHTMLDocument2>(static_cast<IHTMLDocument2*>(taken), false);
}

// Two pages, one shown in the other's "comments" element, share one apartment. The test's own
// thread is not that apartment's, so it plays the foreign caller in each test.
class LivePageProxyTest : public ::testing::Test {
protected:
    LivePageProxyTest() : apartment_(new RecordingApartment)
    {
        top_ = test::livePage("top.html");
        frame_ = test::livePage("frame.html");
        top_->setApartment(apartment_);
        frame_->setApartment(apartment_);
        const auto frameElement = elementById(top_.get(), L"comments");
        EXPECT_EQ(S_OK, frame_->showInFrame(frameElement.get()));
    }

    // Declared before the pages, so it is destroyed after them and the fixture still holds the
    // apartment while they are released.
    boost::shared_ptr<RecordingApartment> apartment_;
    boost::intrusive_ptr<LiveDocument> top_;
    boost::intrusive_ptr<LiveDocument> frame_;
};

TEST_F(LivePageProxyTest, CallsFromAnotherThreadAreServedOnThePageThread)
{
    const auto document = handedOver(*top_);
    ASSERT_TRUE(document);
    EXPECT_NE(identity(static_cast<IHTMLDocument2*>(top_.get())), identity(document.get()));
    // One proxy per object while held: identities compare across hand-overs.
    EXPECT_EQ(identity(document.get()), identity(handedOver(*top_).get()));

    // Counted after the hand-overs, so the growth checked below comes from the element calls
    // alone. The check asks for at least one more job, not an exact number.
    const int before = apartment_->calls();
    const auto cover = elementById(document.get(), L"cover");
    EXPECT_EQ(L"IMG", tagOf(cover.get()));
    IDispatch* owner = nullptr;
    ASSERT_EQ(S_OK, cover->get_document(&owner));
    const boost::intrusive_ptr<IDispatch> heldOwner(owner, false);
    EXPECT_EQ(identity(document.get()), identity(owner));
    EXPECT_LT(before, apartment_->calls());
    EXPECT_EQ(std::set<DWORD>{apartment_->id()}, apartment_->served());
    EXPECT_NE(GetCurrentThreadId(), apartment_->id());
}

TEST_F(LivePageProxyTest, ProxiedElementsComeBackAsProxiesAndWorkAsArguments)
{
    const auto document = handedOver(*frame_);
    const auto reply = elementById(document.get(), L"reply");
    ASSERT_TRUE(reply);

    // Children enumerate as proxies of the same elements.
    IDispatch* children = nullptr;
    ASSERT_EQ(S_OK, reply->get_children(&children));
    const boost::intrusive_ptr<IDispatch> heldChildren(children, false);
    const auto list = query<IHTMLElementCollection>(children, IID_IHTMLElementCollection);
    IUnknown* all = nullptr;
    ASSERT_EQ(S_OK, list->get__newEnum(&all));
    const auto items = query<IEnumVARIANT>(all, IID_IEnumVARIANT);
    all->Release();
    VARIANT item;
    ASSERT_EQ(S_OK, items->Next(1, &item, nullptr));
    const auto avatar = elementById(document.get(), L"avatar");
    // Compared before VariantClear, which releases the reference that item holds on the child.
    EXPECT_EQ(identity(avatar.get()), identity(item.pdispVal));
    VariantClear(&item);

    // The frame page's point in the top page, relative to a proxied element.
    const auto services = query<IDisplayServices>(document.get(), IID_IDisplayServices);
    POINT point{10, 20};
    // The frame's content starts 100 to the right and 400 down in the top page, so (10, 20)
    // becomes (110, 420). The element goes in as a proxy, although the page's own thread does the
    // work.
    ASSERT_EQ(S_OK, services->TransformPoint(&point, COORD_SYSTEM_FRAME, COORD_SYSTEM_GLOBAL, avatar.get()));
    EXPECT_EQ(110, point.x);
    EXPECT_EQ(420, point.y);

    // A rectangle serves any thread: it comes back as it is.
    const auto second = query<IHTMLElement2>(avatar.get(), IID_IHTMLElement2);
    IHTMLRect* rect = nullptr;
    ASSERT_EQ(S_OK, second->getBoundingClientRect(&rect));
    LONG left = 0;
    rect->get_left(&left);
    rect->Release();
    EXPECT_EQ(12, left);
}

TEST_F(LivePageProxyTest, OnThePageThreadTheObjectsThemselvesComeOut)
{
    boost::intrusive_ptr<IHTMLDocument2> document;
    apartment_->call([&] { document = handedOver(*top_); });
    EXPECT_EQ(identity(static_cast<IHTMLDocument2*>(top_.get())), identity(document.get()));

    // A proxy handed back to the page's thread gives the object itself.
    const auto proxy = elementById(handedOver(*top_).get(), L"cover");
    IStream* stream = nullptr;
    // Marshalled here on the test's thread but unmarshalled in the job below on the page's thread;
    // that crossing is what turns the proxy back into the object.
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IHTMLElement, proxy.get(), &stream));
    boost::intrusive_ptr<IUnknown> back;
    apartment_->call([&] {
        void* taken = nullptr;
        // On failure back stays null, and the comparison with the real element at the end reports
        // it.
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, IID_IHTMLElement, &taken)))
            back.reset(static_cast<IHTMLElement*>(taken), false);
    });
    const auto cover = elementById(top_.get(), L"cover");
    EXPECT_NE(identity(proxy.get()), identity(cover.get()));
    EXPECT_EQ(identity(cover.get()), identity(back.get()));
}

TEST_F(LivePageProxyTest, AfterThePageThreadEndsProxiesAnswerEmpty)
{
    // Both proxies must be taken while the thread still runs, since the calls after stop() need
    // something to be made on.
    const auto document = handedOver(*top_);
    const auto cover = elementById(document.get(), L"cover");
    ASSERT_TRUE(cover);
    apartment_->stop();

    // Starts as a non-null marker, so finding null afterwards proves that the failing call cleared
    // its out parameter rather than leaving it alone.
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(RPC_E_DISCONNECTED, cover->get_tagName(&text));
    EXPECT_EQ(nullptr, text);
    VARIANT value;
    BSTR name = SysAllocString(L"id");
    EXPECT_EQ(RPC_E_DISCONNECTED, cover->getAttribute(name, 0, &value));
    // Nothing here initialises value, so VT_EMPTY has to come from the failed call itself.
    EXPECT_EQ(VT_EMPTY, value.vt);
    SysFreeString(name);
    EXPECT_EQ(nullptr, elementById(document.get(), L"cover"));
    IHTMLWindow2* window = reinterpret_cast<IHTMLWindow2*>(1);
    EXPECT_EQ(RPC_E_DISCONNECTED, document->get_parentWindow(&window));
    EXPECT_EQ(nullptr, window);
}

} // namespace
