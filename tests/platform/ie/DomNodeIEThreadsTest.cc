// test-labels: platform-browser threads
#include "platform/ie/DomDocumentIE.h"
#include "platform/ie/DomNodeIE.h"
#include "platform/shim/com/InterfaceStream.h"
#include "platform/shim/html/LiveDocument.h"
#include "render/Geometry.h"

#include "support/LiveTab.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

boost::intrusive_ptr<IHTMLElement> elementById(LiveDocument& document, const wchar_t* id)
{
    BSTR text = SysAllocString(id);
    IHTMLElement* found = nullptr;
    document.getElementById(text, &found);
    SysFreeString(text);
    return boost::intrusive_ptr<IHTMLElement>(found, false);
}

// What a tab thread hands to the program's thread: the frame's document in a
// stream, its worker window and the thread's id.
struct Handed {
    IStream* frameDocument = nullptr;
    HWND worker = nullptr;
    DWORD thread = 0;
};

// A tab on its own thread, serving its worker window until told to close.
class TabThread {
public:
    TabThread()
    {
        std::future<Handed> answer = handedPromise_.get_future();
        thread_ = std::thread([this] { run(); });
        handed_ = answer.get();
    }
    ~TabThread() { close(); }

    const Handed& handed() const { return handed_; }
    // The frame's document on the calling thread; once.
    boost::intrusive_ptr<IHTMLDocument2> takeFrameDocument()
    {
        void* document = nullptr;
        IStream* stream = handed_.frameDocument;
        handed_.frameDocument = nullptr;
        if (FAILED(CoGetInterfaceAndReleaseStream(stream, IID_IHTMLDocument2, &document)))
            return nullptr;
        return boost::intrusive_ptr<IHTMLDocument2>(static_cast<IHTMLDocument2*>(document), false);
    }
    DWORD lastServingThread() const { return servingThread_; }

    void close()
    {
        if (!thread_.joinable())
            return;
        PostThreadMessageW(handed_.thread, WM_QUIT, 0, 0);
        thread_.join();
    }

private:
    void run()
    {
        test::LiveTab tab(RECT{100, 50, 900, 650});
        auto top = test::livePage("top.html");
        auto frame = test::livePage("frame.html");
        frame->showInFrame(elementById(*top, L"comments").get());

        Handed out;
        out.worker = tab.worker();
        out.thread = GetCurrentThreadId();
        CoMarshalInterThreadInterfaceInStream(IID_IHTMLDocument2, static_cast<IHTMLDocument2*>(frame.get()),
                                              &out.frameDocument);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the queue exists before anyone posts
        handedPromise_.set_value(out);
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        servingThread_ = tab.lastServingThread();
    }

    std::promise<Handed> handedPromise_;
    std::thread thread_;
    Handed handed_;
    std::atomic<DWORD> servingThread_{0};
};

} // namespace

// The frame's document of a tab on its own thread, read from this thread as
// the program's thread reads it, with the cursor over the tab's page.
class DomNodeIEThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCursorPos(400, 300);
        frameDocument_ = tab_.takeFrameDocument();
        ASSERT_TRUE(frameDocument_);
    }

    TabThread tab_;
    boost::intrusive_ptr<IHTMLDocument2> frameDocument_;
};

TEST_F(DomNodeIEThreads, FrameElementRectIsPlacedByTheTabThread)
{
    DomDocumentIE document(frameDocument_.get(), tab_.handed().worker);
    auto avatar = document.getElementById(L"avatar");
    ASSERT_TRUE(avatar);
    const Rect rect = avatar->screenRect();
    EXPECT_EQ(100 + 100 + 12, rect.x);
    EXPECT_EQ(50 + 400 + 22, rect.y);
    EXPECT_EQ(32, rect.width);
    EXPECT_EQ(32, rect.height);
    // The reply holds the avatar: its own box wins over what it holds.
    EXPECT_EQ(100 + 100 + 10, document.getElementById(L"reply")->screenRect().x);

    tab_.close();
    EXPECT_EQ(tab_.handed().thread, tab_.lastServingThread());
    EXPECT_NE(GetCurrentThreadId(), tab_.lastServingThread());
}

TEST_F(DomNodeIEThreads, ClosedTabLeavesTheRectInFrameCoordinates)
{
    DomDocumentIE document(frameDocument_.get(), tab_.handed().worker);
    auto avatar = document.getElementById(L"avatar");
    tab_.close();

    // No worker window to place it and no window under the cursor.
    const Rect rect = avatar->screenRect();
    EXPECT_EQ(12, rect.x);
    EXPECT_EQ(22, rect.y);
    EXPECT_EQ(32, rect.width);
}
