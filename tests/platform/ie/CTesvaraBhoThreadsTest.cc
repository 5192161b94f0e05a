// test-labels: platform-browser threads
// Helper objects on tab threads of their own with the real program's thread:
// the first tabs start the services together, pages and elements reach the
// program's thread, the program's thread calls back into a tab through its
// worker window, and the last tab's quit stops the services. One process,
// since the start happens once per process.
#include "platform/ie/CTesvaraBho.h"

#include "core/utils/ThreadQueue.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/DomNodeIE.h"
#include "platform/ie/PluginIE.h"
#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/html/LiveDocument.h"
#include "stats/StatsUpdater.h"
#include "support/FakeBrowser.h"
#include "support/PreferencesEnvironment.h"
#include "support/ProgramThread.h"
#include "support/StatsServer.h"
#include "support/ServiceStartTrace.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using namespace tesvara;
using tesvara::test::onProgramThread;
using namespace tesvara::shim;
using tesvara::test::FakeBrowser;
using tesvara::test::FakeDocument;
using tesvara::test::FakeElement;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

constexpr UINT kRunMessage = WM_APP + 1;


// A browser tab's thread: a message loop, a browser window, and the tab's
// objects, which only this thread touches.
class TabThread {
public:
    TabThread()
    {
        std::promise<HWND> made;
        thread_ = std::thread([this, &made] { main(made); });
        window_ = made.get_future().get();
    }
    ~TabThread()
    {
        run([this] {
            helper_.reset();
            top_.reset();
            PostQuitMessage(0);
        });
        thread_.join();
    }

    // Runs the function on the tab's thread and waits for it.
    void run(std::function<void()> function)
    {
        shim::SendMessageW(window_, kRunMessage, 0, reinterpret_cast<LPARAM>(&function));
    }

    // On the tab's thread: the helper object attached to a new top browser,
    // then the events of a new shown tab with "about:blank".
    void open()
    {
        run([this] {
            top_ = FakeBrowser::createTop(window_);
            void* object = nullptr;
            DllGetClassObject(CLSID_TesvaraBho, IID_IClassFactory, &object);
            boost::intrusive_ptr<IClassFactory> factory(static_cast<IClassFactory*>(object), false);
            factory->CreateInstance(nullptr, IID_IObjectWithSite, &object);
            helper_.reset(static_cast<IObjectWithSite*>(object), false);
            helper_->SetSite(static_cast<IWebBrowser2*>(top_.get()));
            top_->fireWindowStateChanged(OLECMDIDF_WINDOWSTATE_USERVISIBLE, OLECMDIDF_WINDOWSTATE_USERVISIBLE);
            top_->show(L"about:blank");
            top_->fireDocumentComplete(top_.get());
        });
    }
    FakeDocument* load(const std::wstring& url)
    {
        FakeDocument* document = nullptr;
        run([&] {
            top_->fireBeforeNavigate(top_.get(), url);
            document = top_->show(url);
            top_->fireDocumentComplete(top_.get());
        });
        return document;
    }
    void quit()
    {
        run([this] { top_->fireQuit(); });
    }

    HWND workerWindow() { return static_cast<CTesvaraBho*>(helper_.get())->workerWindow(); }
    FakeBrowser& top() { return *top_; }

private:
    static LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kRunMessage) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void main(std::promise<HWND>& made)
    {
        WNDCLASSW windowClass = {0, &TabThread::proc, nullptr, L"TestTabWindow"};
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, L"TestTabWindow", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                      nullptr, nullptr);
        made.set_value(window);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        DestroyWindow(window);
    }

    std::thread thread_;
    HWND window_ = nullptr;
    boost::intrusive_ptr<FakeBrowser> top_;
    boost::intrusive_ptr<IObjectWithSite> helper_;
};

} // namespace

TEST(CTesvaraBhoThreads, TabsStartTheServicesOnceAndTheLastQuitStopsThem)
{
    // The start sends no welcome report.
    test::markWelcomed();
    test::ServiceStartTrace trace;
    TabThread first, second;

    // Both tabs' first events at once: one start, which both wait for.
    auto opening = std::async(std::launch::async, [&] { first.open(); });
    second.open();
    opening.get();
    EXPECT_EQ(trace.services(), test::ServiceStartTrace::fixedOrder());
    EXPECT_EQ(trace.offQueueThread(), 0);
    EXPECT_EQ(CTesvaraBho::liveCount(), 2);

    // Pages of both tabs, loaded at once, reach the program's thread; the
    // one shown last is current.
    auto loading = std::async(std::launch::async, [&] { return first.load(L"http://example.com/first"); });
    FakeDocument* secondPage = second.load(L"http://example.com/second");
    FakeDocument* firstPage = loading.get();
    EXPECT_TRUE(onProgramThread([&] {
        PluginIE* plugin = PluginIE::instance();
        return plugin->pageOf(firstPage) && plugin->pageOf(secondPage) && plugin->currentPage();
    }));

    // The program's thread calls into the first tab through its worker
    // window, which serves the call on that tab's thread.
    const test::FramedPicture framed;
    ASSERT_TRUE(framed.picture);
    IHTMLElement* const picture = framed.picture.get();

    const HWND worker = first.workerWindow();
    ASSERT_TRUE(worker);
    EXPECT_TRUE(onProgramThread([&] {
        DomNodeIE node(picture, worker);
        POINT topLeft = {5, 6}, bottomRight = {25, 16};
        return node.transformPointsToGlobal(picture, topLeft, bottomRight) == S_OK && topLeft.x == 105 &&
               topLeft.y == 46 && bottomRight.x == 125 && bottomRight.y == 56;
    }));

    // A hovered image's job reaches the program's thread while its tab goes
    // on.
    boost::intrusive_ptr<FakeElement> image;
    first.run([&] {
        image.reset(new FakeElement(firstPage, L"IMG"));
        firstPage->fireMouseOver(image.get());
        firstPage->fireMouseOut(image.get());
        image.reset();
    });

    // The first quit leaves the services running; the last stops them.
    first.quit();
    EXPECT_FALSE(onProgramThread([] { return !StatsUpdater::instance()->hasTimer(); }));
    EXPECT_EQ(CTesvaraBho::liveCount(), 1);
    EXPECT_FALSE(IsWindow(worker));
    second.quit();
    EXPECT_TRUE(onProgramThread([] { return !StatsUpdater::instance()->hasTimer(); }));
    EXPECT_EQ(CTesvaraBho::liveCount(), 0);
    EXPECT_FALSE(onProgramThread([&] { return PluginIE::instance()->pageOf(firstPage) != nullptr; }));

    // A tab opened afterwards counts again without a second start.
    TabThread third;
    third.open();
    EXPECT_EQ(CTesvaraBho::liveCount(), 1);
    EXPECT_EQ(trace.size(), test::ServiceStartTrace::fixedOrder().size());
    third.quit();
    onProgramThread([] { return 0; });
    EXPECT_EQ(CTesvaraBho::liveCount(), 0);
}
