// test-labels: platform-browser
// The helper object driven by the events of a fake tab on the test's thread,
// which also runs the program's jobs (the manual queue).
#include "platform/ie/CTesvaraBho.h"

#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/ie/PluginIE.h"
#include "platform/ie/TransformRequest.h"
#include "platform/shim/com/ClassFactory.h"
#include "platform/shim/com/InterfaceStream.h"
#include "platform/shim/com/OleCommandTarget.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/msg/IdleWait.h"
#include "support/FakeBrowser.h"
#include "support/PreferencesEnvironment.h"
#include "support/StatsServer.h"
#include "support/TestClock.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::FakeBrowser;
using tesvara::test::FakeDocument;
using tesvara::test::FakeElement;

namespace {

// The initializer runs before main, so the environment is registered before the first test starts.
// The test framework owns it from then on, so nothing here deletes it.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

template <class Interface>
boost::intrusive_ptr<Interface> adopt(void* object)
{
    // The false argument takes over the reference that the COM call already added; counting
    // another would leak the object. The pointer must have been asked for as this same Interface,
    // since a cast from void* adjusts nothing.
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(object), false);
}

LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// The helper object as the browser makes it: through the module's class
// object.
boost::intrusive_ptr<IObjectWithSite> newHelper()
{
    void* object = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_TesvaraBho, IID_IClassFactory, &object), S_OK);
    boost::intrusive_ptr<IClassFactory> factory = adopt<IClassFactory>(object);
    // Cleared because adopt now owns the factory's reference. If CreateInstance failed without
    // touching the variable, the old pointer would otherwise be adopted and released a second
    // time.
    object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IObjectWithSite, &object), S_OK);
    return adopt<IObjectWithSite>(object);
}

// A tab: its browser window, its top browser (the helper object's site) and
// its helper object.
struct Tab {
    // Stays null for a tab made without a window; the destructor then has nothing to destroy.
    HWND window = nullptr;
    boost::intrusive_ptr<FakeBrowser> top;
    boost::intrusive_ptr<IObjectWithSite> helper;
    // Set by close(), so that the destructor, which closes again, does not fire a second quit in
    // tests that closed the tab themselves.
    bool quit = false;

    explicit Tab(bool withWindow = true)
    {
        if (withWindow) {
            WNDCLASSW windowClass = {0, plainProc, nullptr, L"TestBrowserWindow"};
            // The result is ignored: each tab with a window registers the same class name, and a
            // later registration may fail because the first already serves.
            RegisterClassW(&windowClass);
            window = CreateWindowExW(0, L"TestBrowserWindow", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                     nullptr, nullptr);
        }
        top = FakeBrowser::createTop(window);
        helper = newHelper();
        EXPECT_EQ(helper->SetSite(static_cast<IWebBrowser2*>(top.get())), S_OK);
    }
    ~Tab()
    {
        // The quit comes first, while the helper object still has its site and sinks. The window
        // goes last, because the worker window is its child and the browser was created on it.
        close();
        helper->SetSite(nullptr);
        helper.reset();
        top.reset();
        if (window)
            DestroyWindow(window);
    }

    // The downcast holds because newHelper() creates the object from the helper object's own class
    // id. The reference is good as long as the tab keeps its helper.
    CTesvaraBho& bho() { return *static_cast<CTesvaraBho*>(helper.get()); }
    IUnknown* topObject() { return static_cast<IWebBrowser2*>(top.get()); }

    // As a browser opens a tab: its window state, then "about:blank".
    void open(bool shown)
    {
        // A hidden tab gets no window-state event at all, rather than one saying that it is
        // hidden.
        if (shown)
            top->fireWindowStateChanged(OLECMDIDF_WINDOWSTATE_USERVISIBLE | OLECMDIDF_WINDOWSTATE_ENABLED,
                                        OLECMDIDF_WINDOWSTATE_USERVISIBLE | OLECMDIDF_WINDOWSTATE_ENABLED);
        top->show(L"about:blank");
        top->fireDocumentComplete(top.get());
    }
    // A top-level navigation to a page that completes.
    FakeDocument* load(const std::wstring& url)
    {
        EXPECT_FALSE(top->fireBeforeNavigate(top.get(), url)) << "never cancelled";
        FakeDocument* document = top->show(url);
        top->fireDocumentComplete(top.get());
        // A plain pointer without a reference. A test that needs the document after its browser is
        // gone must hold one itself, as the orphan page further down does.
        return document;
    }
    // A page with one frame, the frame completing first as in a browser.
    struct Frameset {
        // Holding the frame's browser keeps the frame alive. A page whose browser object is gone
        // is dropped at the next quit of a tab, so a test must keep this as long as it expects the
        // page.
        boost::intrusive_ptr<FakeBrowser> frame;
        FakeDocument* top;
        FakeDocument* inner;
    };
    Frameset loadFrameset()
    {
        Frameset frameset{FakeBrowser::createFrame(top.get()), nullptr, nullptr};
        frameset.top = top->show(L"http://example.com/frames");
        frameset.inner = frameset.frame->show(L"http://example.com/inner");
        // Fired on the top browser with the frame as argument, because the helper object is
        // attached to the top browser and hears of frames through it. No before-navigate event is
        // sent for either document.
        top->fireDocumentComplete(frameset.frame.get());
        top->fireDocumentComplete(top.get());
        return frameset;
    }
    void setShown(bool shown)
    {
        // The second argument says which bits the event reports on, the first gives their values.
        // Hiding therefore passes 0 with the visible bit still in the mask.
        top->fireWindowStateChanged(shown ? OLECMDIDF_WINDOWSTATE_USERVISIBLE : 0, OLECMDIDF_WINDOWSTATE_USERVISIBLE);
    }
    void close()
    {
        if (!quit)
            top->fireQuit();
        quit = true;
    }
};

class CTesvaraBhoTest : public ::testing::Test {
protected:
    // The first tab starts the services: no welcome page is wanted here.
    CTesvaraBhoTest() { test::markWelcomed(); }
    void TearDown() override
    {
        // The quits' jobs release the helper objects.
        tabs.clear();
        // Must follow the clearing of the tabs, whose destructors fire the quits that post these
        // jobs, and must run while the queue still exists.
        queue.runUntilIdle();
        finishOutsideWork();
    }

    // The first tab of the process starts the services, which read the
    // configuration through the network thread: its reports come back as
    // jobs at a moment of the network thread's choosing. Tests that count
    // jobs let it land first, and no report may outlive the test's queue.
    void finishOutsideWork()
    {
        EXPECT_TRUE(test::finishOutsideWork(queue));
    }

    Tab& openTab(bool shown, bool withWindow = true)
    {
        // Tabs are held by pointer, so a reference returned earlier stays valid when opening
        // another tab makes the vector grow.
        tabs.emplace_back(new Tab(withWindow));
        tabs.back()->open(shown);
        if (shim::outsideWorkCount() != 0)
            finishOutsideWork();
        return *tabs.back();
    }
    PluginIE& plugin()
    {
        PluginIE* plugin = PluginIE::instance();
        EXPECT_TRUE(plugin);
        return *plugin;
    }
    // Null means the program holds no page for the document. Pages are added and dropped by queued
    // jobs, so the queue has to run before the answer reflects the latest events.
    WebPage* pageOf(FakeDocument* document) { return plugin().pageOf(document); }

    // Declared before the tabs, so that it is destroyed after them: a tab's quit still posts to
    // it.
    ManualThreadQueue queue;
    std::vector<std::unique_ptr<Tab>> tabs;
};

// The references held on a document.
ULONG referencesOf(IHTMLDocument2* document)
{
    // Release returns the count that remains, so the pair reads the count and leaves it unchanged.
    // The number includes the fake browser's own references, so compare two readings instead of
    // expecting an absolute value.
    document->AddRef();
    return document->Release();
}

bool tagOf(FakeBrowser& browser, VARIANT& value)
{
    // A property that was never written gives false and leaves the caller's value untouched.
    auto found = browser.properties.find(PluginIE::kTabNumberProperty);
    if (found == browser.properties.end())
        return false;
    value = found->second;
    return true;
}

} // namespace

TEST_F(CTesvaraBhoTest, FirstCompletionOfANewTabIsSkippedUnlessAnOpenWentThroughTheBrowser)
{
    Tab& first = openTab(true);
    // Handling a completion writes the tab number into the browser, so the write count shows
    // whether a completion was handled or skipped.
    EXPECT_EQ(first.top->propertyWrites, 0) << "about:blank was skipped";
    FakeDocument* page = first.load(L"http://example.com/gallery");
    EXPECT_EQ(first.top->propertyWrites, 1);
    queue.runUntilIdle();
    ASSERT_TRUE(pageOf(page));
    EXPECT_EQ(plugin().currentPage(), pageOf(page));
    EXPECT_EQ(plugin().currentWorkerWindow(), first.bho().workerWindow());

    // The viewer opens a link in a new tab behind this one: the tab that
    // opens next has its first completion handled.
    plugin().openUrl(L"http://example.com/next", true, false);
    ASSERT_EQ(first.top->navigations.size(), 1u);
    EXPECT_EQ(first.top->navigations[0].second, navOpenInBackgroundTab);
    Tab& opened = openTab(false);
    // This completion is that of "about:blank", which the first tab skipped; the one write shows
    // that the pending open changed the outcome.
    EXPECT_EQ(opened.top->propertyWrites, 1);

    // Only that one: the tab after it skips again.
    Tab& later = openTab(false);
    EXPECT_EQ(later.top->propertyWrites, 0);
    later.load(L"http://example.com/later");
    EXPECT_EQ(later.top->propertyWrites, 1);
}

TEST_F(CTesvaraBhoTest, AFrameIsAddedInAHiddenTabWhileTheTopDocumentWaitsUntilShown)
{
    Tab& tab = openTab(false);
    const Tab::Frameset frameset = tab.loadFrameset();
    const boost::intrusive_ptr<FakeBrowser> frame = frameset.frame;
    FakeDocument* const top = frameset.top;
    FakeDocument* const inner = frameset.inner;
    queue.runUntilIdle();
    EXPECT_TRUE(pageOf(inner));
    EXPECT_FALSE(pageOf(top));
    EXPECT_NE(plugin().currentPage(), pageOf(inner)) << "a frame's page is added, not made current";
    // Both documents are followed.
    EXPECT_EQ(top->events->sinkCount(), 1u);
    // The frame's document is checked through its window's event source, the top document through
    // its own.
    EXPECT_EQ(inner->window->events->sinkCount(), 1u);

    tab.setShown(true);
    queue.runUntilIdle();
    ASSERT_TRUE(pageOf(top));
    EXPECT_EQ(plugin().currentPage(), pageOf(top));

    // Focus while activated posts nothing; hidden and shown again, the top
    // document is made current again.
    queue.runUntilIdle();
    top->fireFocus();
    // The tab was activated when it was shown, so this focus has nothing to change.
    EXPECT_EQ(queue.pendingCount(), 0u);
    tab.setShown(false);
    // Another tab's page must become current first; otherwise the focus below could not be seen to
    // change anything.
    Tab& other = openTab(true);
    FakeDocument* otherPage = other.load(L"http://example.com/other");
    queue.runUntilIdle();
    EXPECT_EQ(plugin().currentPage(), pageOf(otherPage));
    // No show event is sent here: after the hide, the focus event alone makes the top document
    // current again.
    top->fireFocus();
    queue.runUntilIdle();
    EXPECT_EQ(plugin().currentPage(), pageOf(top));
}

TEST_F(CTesvaraBhoTest, TheTabNumberIsWrittenUnlessTheBrowserHoldsOneAlready)
{
    struct Case {
        const char* what;
        VARIANT before;
        bool rewritten;
    };
    VARIANT none, text, otherTab, signedNumber;
    VariantInit(&none);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"7");
    otherTab.vt = VT_UI4;
    // Only this type counts as a tab number already present. The value must differ from the number
    // of the tab under test, or the last check could not tell a kept value from a rewritten one.
    otherTab.ulVal = 4000;
    signedNumber.vt = VT_I4;
    // The same value as the unsigned case, so that the type alone decides the outcome.
    signedNumber.lVal = 4000;
    const Case cases[] = {
        {"no value", none, true},
        {"a text", text, true},
        {"a signed number", signedNumber, true},
        {"an unsigned 32-bit number", otherTab, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tab& tab = openTab(true);
        boost::intrusive_ptr<FakeBrowser> frame = FakeBrowser::createFrame(tab.top.get());
        // For the first case the property is left absent, not stored as an empty value.
        if (c.before.vt != VT_EMPTY) {
            BSTR name = SysAllocString(PluginIE::kTabNumberProperty);
            frame->PutProperty(name, c.before);
            SysFreeString(name);
        }
        // Read after the seeding write above, so that the difference holds only what the helper
        // object writes.
        const int writesBefore = frame->propertyWrites;
        frame->show(L"http://example.com/frame");
        tab.top->fireDocumentComplete(frame.get());
        // The second completion finds the unsigned number left by the first. A text "7" is thus
        // replaced once, giving 1 write and not 2, while an unsigned 4000 gives 0.
        frame->show(L"http://example.com/frame-again");
        tab.top->fireDocumentComplete(frame.get());
        EXPECT_EQ(frame->propertyWrites - writesBefore, c.rewritten ? 1 : 0);
        VARIANT tag;
        ASSERT_TRUE(tagOf(*frame, tag));
        ASSERT_EQ(tag.vt, VT_UI4);
        EXPECT_EQ(tag.ulVal, c.rewritten ? tab.bho().number() : 4000u);
    }
    // The table's copies share this string, so it is freed once, after the loop.
    VariantClear(&text);
}

TEST_F(CTesvaraBhoTest, HoveringPostsOneJobPerLaunchableElementUntilTheMouseLeavesIt)
{
    Tab& tab = openTab(true);
    FakeDocument* page = tab.load(L"http://example.com/photos");
    queue.runUntilIdle();
    boost::intrusive_ptr<FakeElement> image(new FakeElement(page, L"IMG"));
    boost::intrusive_ptr<FakeElement> inside(new FakeElement(page, L"SPAN"));

    page->fireMouseOver(image.get());
    EXPECT_EQ(queue.pendingCount(), 1u) << "entering the image";
    // A SPAN is launchable by itself, as the table below shows; it posts nothing here because the
    // image is still the hovered element.
    page->fireMouseOver(inside.get());
    EXPECT_EQ(queue.pendingCount(), 1u) << "the text inside it is not entered";
    page->fireMouseOut(inside.get());
    EXPECT_EQ(queue.pendingCount(), 1u) << "leaving an element other than the hovered one";
    // The mouse-out of the inner element posted no job but did clear the hovered element, so the
    // image counts as entered again: the count goes from 1 to 2.
    page->fireMouseOver(image.get());
    EXPECT_EQ(queue.pendingCount(), 2u) << "a mouse-out cleared the hovered element";
    page->fireMouseOut(image.get());
    EXPECT_EQ(queue.pendingCount(), 3u) << "leaving the hovered element";
    // Nothing is hovered any more, so a repeated mouse-out adds no job and the count stays at 3.
    page->fireMouseOut(image.get());
    EXPECT_EQ(queue.pendingCount(), 3u);
    queue.runUntilIdle();

    struct Case {
        const wchar_t* tag;
        bool launchable;
    };
    // Tags match whatever their case but only as a whole: "img" is launchable, "IMAGE" is not. An
    // empty tag is refused like an unknown one.
    const Case cases[] = {{L"A", true},     {L"img", true},    {L"HTML", true},  {L"Body", true},
                          {L"P", true},     {L"DIV", true},    {L"span", true},  {L"TD", false},
                          {L"td", false},   {L"TABLE", false}, {L"IMAGE", false}, {L"", false}};
    for (const Case& c : cases) {
        boost::intrusive_ptr<FakeElement> element(new FakeElement(page, c.tag));
        page->fireMouseOver(element.get());
        // The queue was emptied before each round, so the count is this element's alone. The wide
        // tag is narrowed for the failure message, which works because the tags are plain ASCII.
        EXPECT_EQ(queue.pendingCount(), c.launchable ? 1u : 0u) << std::string(c.tag, c.tag + wcslen(c.tag));
        page->fireMouseOut(element.get());
        queue.runUntilIdle();
    }
    // A mouse event may carry no element; it must be ignored without posting.
    page->fireMouseOver(nullptr);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(CTesvaraBhoTest, TopNavigationLeavesThePageAndEndsThePageEventsOfEveryFrame)
{
    Tab& tab = openTab(true);
    const Tab::Frameset frameset = tab.loadFrameset();
    const boost::intrusive_ptr<FakeBrowser> frame = frameset.frame;
    FakeDocument* const top = frameset.top;
    FakeDocument* const inner = frameset.inner;
    queue.runUntilIdle();
    ASSERT_TRUE(pageOf(top));
    ASSERT_TRUE(pageOf(inner));
    boost::intrusive_ptr<FakeElement> image(new FakeElement(inner, L"IMG"));
    // Leaves the image as the hovered element when the navigation starts, so that the mouse-out
    // further down would post a job if the element were still remembered.
    inner->fireMouseOver(image.get());
    queue.runUntilIdle();

    // A frame navigating leaves its page only.
    EXPECT_FALSE(tab.top->fireBeforeNavigate(frame.get(), L"http://example.com/inner2"));
    queue.runUntilIdle();
    EXPECT_FALSE(pageOf(inner));
    EXPECT_EQ(plugin().currentPage(), pageOf(top));
    // The frame's navigation dropped the page but not the event sink on its document; that sink
    // ends with the top-level navigation below.
    EXPECT_EQ(inner->events->sinkCount(), 1u);

    EXPECT_FALSE(tab.top->fireBeforeNavigate(tab.top.get(), L"http://example.com/next"));
    for (FakeDocument* document : {top, inner}) {
        EXPECT_EQ(document->events->sinkCount(), 0u);
        EXPECT_EQ(document->window->events->sinkCount(), 0u);
    }
    // One job for two documents, because the frame's page was already dropped by its own
    // navigation.
    EXPECT_EQ(queue.pendingCount(), 1u) << "the top document's page-left job";
    queue.runUntilIdle();
    EXPECT_FALSE(pageOf(top));
    EXPECT_EQ(plugin().currentPage(), nullptr);

    // While navigating, the mouse and the tab's showing post nothing; the
    // hovered element was forgotten, so leaving it posts nothing either.
    inner->fireMouseOut(image.get());
    inner->fireMouseOver(image.get());
    tab.setShown(true);
    EXPECT_EQ(queue.pendingCount(), 0u);

    FakeDocument* next = tab.top->show(L"http://example.com/next");
    // The completion ends the navigating state in which events were ignored, and the new document
    // is followed from here on.
    tab.top->fireDocumentComplete(tab.top.get());
    queue.runUntilIdle();
    EXPECT_EQ(plugin().currentPage(), pageOf(next));
    EXPECT_EQ(next->events->sinkCount(), 1u);
}

TEST_F(CTesvaraBhoTest, AQuittingTabDropsItsPagesAndOnlyItsOwnWaitingJobs)
{
    Tab& staying = openTab(false);
    Tab& leaving = openTab(false);
    // Frames are used because a hidden tab posts a frame's document at once, while its top
    // document would wait until the tab is shown.
    boost::intrusive_ptr<FakeBrowser> stayingFrame = FakeBrowser::createFrame(staying.top.get());
    boost::intrusive_ptr<FakeBrowser> leavingFrame = FakeBrowser::createFrame(leaving.top.get());
    FakeDocument* kept = stayingFrame->show(L"http://example.com/kept");
    FakeDocument* shown = leavingFrame->show(L"http://example.com/shown");
    leaving.top->fireDocumentComplete(leavingFrame.get());
    queue.runUntilIdle();
    ASSERT_TRUE(pageOf(shown));

    // Both tabs post; the leaving tab quits before the program's thread gets
    // to the jobs.
    FakeDocument* unseen = leavingFrame->show(L"http://example.com/unseen");
    leaving.top->fireDocumentComplete(leavingFrame.get());
    staying.top->fireDocumentComplete(stayingFrame.get());
    const HWND worker = leaving.bho().workerWindow();
    ASSERT_TRUE(IsWindow(worker));
    const long live = CTesvaraBho::liveCount();
    // Read while both jobs still wait, so each count includes the reference its job carries. The
    // quit should take exactly one from the leaving tab's document and none from the other.
    const ULONG unseenHeld = referencesOf(unseen), keptHeld = referencesOf(kept);
    leaving.close();
    // The quit let go of the document its waiting job carried, and of no
    // other tab's.
    EXPECT_EQ(referencesOf(unseen), unseenHeld - 1);
    EXPECT_EQ(referencesOf(kept), keptHeld);
    // Checked before the queue runs: the worker window goes during the quit itself, not in a later
    // job.
    EXPECT_FALSE(IsWindow(worker));
    EXPECT_EQ(leaving.bho().workerWindow(), nullptr);
    queue.runUntilIdle();
    EXPECT_TRUE(pageOf(kept));
    EXPECT_FALSE(pageOf(unseen));
    EXPECT_FALSE(pageOf(shown)) << "the quit tab's pages are dropped";
    // The count falls although this tab still holds its helper object, so it follows tabs that
    // have quit and not the lifetime of the objects.
    EXPECT_EQ(CTesvaraBho::liveCount(), live - 1);

    // A page whose browser object is gone is dropped by any tab's quit.
    boost::intrusive_ptr<FakeBrowser> closingFrame = FakeBrowser::createFrame(staying.top.get());
    // Holds a reference of its own, so that the document can still be looked up once its browser
    // is released.
    const boost::intrusive_ptr<FakeDocument> orphan(closingFrame->show(L"http://example.com/orphan"));
    staying.top->fireDocumentComplete(closingFrame.get());
    queue.runUntilIdle();
    ASSERT_TRUE(pageOf(orphan.get()));
    closingFrame.reset();
    // The quit comes from a tab that never owned the orphan page. The kept page survives the same
    // sweep because its frame's browser is still held above.
    Tab& another = openTab(false);
    another.close();
    queue.runUntilIdle();
    EXPECT_FALSE(pageOf(orphan.get()));
    EXPECT_TRUE(pageOf(kept));
}

TEST_F(CTesvaraBhoTest, TheWorkerWindowIsTheTabsHiddenChildAndServesTheTransform)
{
    Tab& tab = openTab(true);
    const HWND worker = tab.bho().workerWindow();
    ASSERT_TRUE(worker);
    EXPECT_EQ(GetParent(worker), tab.window);
    EXPECT_FALSE(IsWindowVisible(worker));
    // The window carries a pointer to its helper object, which ties the messages the static window
    // procedure receives to one tab.
    EXPECT_EQ(GetWindowLongPtrW(worker, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&tab.bho()));
    // FindWindowW searches top-level windows only, so a child of this class is not found.
    EXPECT_EQ(FindWindowW(CTesvaraBho::kWorkerWindowClass, nullptr), nullptr) << "a child, not a top-level window";
    WNDCLASSEXW windowClass = {};
    ASSERT_TRUE(GetClassInfoExW(nullptr, CTesvaraBho::kWorkerWindowClass, &windowClass));
    EXPECT_EQ(windowClass.lpfnWndProc, &CTesvaraBho::workerWindowProc);

    // A frame page 100 right and 40 down in the top page.
    const test::FramedPicture framed;
    ASSERT_TRUE(framed.picture);
    IHTMLElement* const picture = framed.picture.get();
    const boost::intrusive_ptr<LiveDocument> inner = framed.inner;

    POINT points[2] = {{5, 6}, {25, 16}};
    TransformRequest request = {points, 2, nullptr, nullptr};
    // Interfaces cross to the worker window as marshalled streams, the form that also works when
    // the sender is on another thread.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IHTMLDocument2, static_cast<IHTMLDocument2*>(inner.get()),
                                                    &request.documentStream),
              S_OK);
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IHTMLElement, picture, &request.elementStream), S_OK);
    // The request and its points live on this stack, which is fine because SendMessageW returns
    // only after the message was handled. The points are rewritten in place: with the frame's
    // offset of 100 and 40, (5, 6) becomes (105, 46).
    EXPECT_EQ(shim::SendMessageW(worker, kTransformPointsMessage, 0, reinterpret_cast<LPARAM>(&request)), S_OK);
    EXPECT_EQ(points[0].x, 105);
    EXPECT_EQ(points[0].y, 46);
    EXPECT_EQ(points[1].x, 125);
    EXPECT_EQ(points[1].y, 56);
    // The handler takes both streams and clears the fields, so the sender has nothing left to
    // release after a served request.
    EXPECT_EQ(request.documentStream, nullptr);
    EXPECT_EQ(request.elementStream, nullptr);

    // Without an updater, its results have nowhere to go.
    const wchar_t path[] = L"/tmp/update.cab";
    EXPECT_EQ(shim::SendMessageW(worker, 0x8002, S_OK, reinterpret_cast<LPARAM>(path)), E_FAIL);
    EXPECT_EQ(shim::SendMessageW(worker, 0x8003, S_OK, reinterpret_cast<LPARAM>(path)), E_FAIL);
    // A message the worker window has no use for is answered with 0, unlike the updater's messages
    // above, which report failure.
    EXPECT_EQ(shim::SendMessageW(worker, WM_APP + 5, 1, 2), 0);
}

TEST_F(CTesvaraBhoTest, ATabWithoutABrowserWindowGetsNoWorkerWindowButStillFollowsItsPages)
{
    Tab& tab = openTab(true, false);
    // Without a browser window there is no parent for the worker window, so none is made; the
    // pages below are followed all the same.
    EXPECT_EQ(tab.bho().workerWindow(), nullptr);
    FakeDocument* page = tab.load(L"http://example.com/windowless");
    queue.runUntilIdle();
    ASSERT_TRUE(pageOf(page));
    EXPECT_EQ(plugin().currentWorkerWindow(), nullptr);
}

TEST_F(CTesvaraBhoTest, AnswersOnlyItsSiteInterfacesAndNumbersEachAttach)
{
    boost::intrusive_ptr<IObjectWithSite> helper = newHelper();
    void* object = nullptr;
    ASSERT_EQ(helper->QueryInterface(IID_IUnknown, &object), S_OK);
    // The temporary gives back the reference from QueryInterface at the end of the statement.
    EXPECT_EQ(adopt<IUnknown>(object).get(), static_cast<IUnknown*>(helper.get()));
    for (const IID& iid : {IID_IDispatch, IID_ICatcherControls, IID_IOleCommandTarget}) {
        // Filled with a non-null value first, so that the null check below proves the failing call
        // cleared it.
        object = &object;
        EXPECT_EQ(helper->QueryInterface(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    object = &object;
    EXPECT_EQ(helper->GetSite(IID_IUnknown, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);

    // Every non-null site is attached to with a new number; only the last
    // attach follows the browser's events.
    boost::intrusive_ptr<FakeBrowser> browser = FakeBrowser::createTop(nullptr);
    CTesvaraBho& bho = *static_cast<CTesvaraBho*>(helper.get());
    EXPECT_EQ(bho.number(), 0u);
    EXPECT_EQ(helper->SetSite(static_cast<IWebBrowser2*>(browser.get())), S_OK);
    const uint32_t first = bho.number();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(browser->events->sinkCount(), 1u);
    EXPECT_EQ(helper->SetSite(static_cast<IWebBrowser2*>(browser.get())), S_OK);
    EXPECT_GT(bho.number(), first);
    // Still one sink after the second attach: the new subscription replaced the earlier one, so no
    // event would arrive twice.
    EXPECT_EQ(browser->events->sinkCount(), 1u);
    EXPECT_EQ(helper->SetSite(nullptr), S_OK);
    EXPECT_EQ(browser->events->sinkCount(), 1u) << "a null site only lets the site go";

    // Never sent an event, the object goes with its last reference and
    // leaves no sink behind that would call it.
    const long live = CTesvaraBho::liveCount();
    helper.reset();
    EXPECT_EQ(browser->events->sinkCount(), 0u);
    // An object that never received an event was never counted as a live tab, so its release must
    // not lower the count either.
    EXPECT_EQ(CTesvaraBho::liveCount(), live);
}
