// test-labels: platform-browser threads
#include "host/Browser.h"
#include "host/PageLoader.h"
#include "host/TabToolbar.h"
#include "platform/shim/com/EnumVariant.h"
#include "platform/shim/com/InterfaceStream.h"
#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/ieframe/WebBrowser.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/InputEvent.h"

#include "support/Fixtures.h"
#include "support/LoopbackServer.h"
#include "support/PageQueries.h"
#include "support/SlowFramesServer.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <fstream>
#include <mutex>
#include <sstream>

#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::shim;
using namespace tesvara::test;
using tesvara::host::Browser;
using tesvara::host::BrowserTab;

namespace {

std::wstring fileUrl(const std::string& fixture)
{
    const std::string path = test::fixturePath(fixture);
    return L"file://" + std::wstring(path.begin(), path.end());
}

// Gives null when the browser reports failure or has no document, so callers can test the one
// result. The browser itself must not be null. Called from outside the tab's thread, it goes
// through whatever wrapper the caller holds.
boost::intrusive_ptr<IHTMLDocument2> documentOf(IWebBrowser2* browser)
{
    IDispatch* document = nullptr;
    if (FAILED(browser->get_Document(&document)) || !document)
        return nullptr;
    // Adopts the reference get_Document handed over (false: no further AddRef), so it is released
    // once on return. The query below takes its own reference for the caller.
    const boost::intrusive_ptr<IDispatch> held(document, false);
    return query<IHTMLDocument2>(document, IID_IHTMLDocument2);
}

// One event a tab raised, as a helper object received it.
struct Event {
    DISPID id = 0;
    // The thread Invoke ran on, taken at delivery; the tests compare it with the thread that owns
    // the tab's window.
    DWORD thread = 0;
    std::wstring url;                           // navigation events
    // Counted, so the browser object outlives the event and can still be asked for its document
    // after the load.
    boost::intrusive_ptr<IWebBrowser2> browser; // navigation events
    bool visible = false;                       // window state
    std::wstring source;                        // tag of a page event's element
};

// A helper object as a tab's helpers are: it finds the top browser through
// its site, listens to the browser's events, and to the page and window
// events of every completed document.
class TabObserver final : public IObjectWithSite, public IDispatch {
public:
    // Answers for three interfaces. The event interfaces' own IDs, such as
    // DIID_DWebBrowserEvents2, are refused, so an event source has to reach this sink through
    // IDispatch.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // Both bases derive from IUnknown, so the object holds two IUnknown pointers. COM identity
        // needs the same one on each request, hence IUnknown is tied to the IObjectWithSite side.
        if (iid == IID_IUnknown || iid == IID_IObjectWithSite)
            *object = static_cast<IObjectWithSite*>(this);
        else if (iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.addRef(); }
    ULONG Release() override
    {
        // Kept in a local because refs_ is gone once the object has deleted itself.
        const ULONG count = refs_.release();
        if (count == 0)
            delete this;
        return count;
    }

    // Walks from the site to the top-level browser's service provider, and from there to the
    // browser object and its window. A null site just sets the flag: site_, top_ and window_ stay,
    // which lets the close test go on calling them. The lock is held throughout and is not
    // recursive, so nothing called here may come back into Invoke or an accessor on the same
    // thread.
    HRESULT SetSite(IUnknown* site) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!site) {
            siteCleared_ = true;
            return S_OK;
        }
        const auto services = query<IServiceProvider>(site, IID_IServiceProvider);
        void* topServices = nullptr;
        void* browser = nullptr;
        void* window = nullptr;
        if (services && SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IServiceProvider, &topServices))) {
            // QueryService returns a counted pointer through void**, so it is adopted here, as are
            // the browser and the window below. Adding a reference instead would leak one per tab.
            const boost::intrusive_ptr<IServiceProvider> held(static_cast<IServiceProvider*>(topServices), false);
            if (SUCCEEDED(held->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, &browser)))
                top_.reset(static_cast<IWebBrowser2*>(browser), false);
            if (SUCCEEDED(held->QueryService(SID_SShellBrowser, IID_IOleWindow, &window))) {
                const boost::intrusive_ptr<IOleWindow> oleWindow(static_cast<IOleWindow*>(window), false);
                oleWindow->GetWindow(&window_);
            }
        }
        // Unlike the pointers from QueryService, the site is only lent by the caller, so this
        // reset adds a reference of its own.
        site_.reset(site);
        // Subscribing during SetSite is what lets the observer hear the tab's first events, the
        // window state and the blank page's completion, which the load test expects at the head of
        // its list.
        advise(top_.get(), DIID_DWebBrowserEvents2);
        return S_OK;
    }
    // Hands back no site; tests that need the stored one call site(), which returns it directly.
    HRESULT GetSite(REFIID, void** site) override
    {
        *site = nullptr;
        return E_FAIL;
    }

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Events arrive by DISPID alone, so neither names nor type information are offered.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Turns one event into an Event record and appends it. IDispatch passes arguments last first,
    // so rgvarg[0] is the final parameter: for BeforeNavigate2 with its seven, args[6] is the
    // browser, args[5] the address and args[0] the cancel flag. IDs without a case, such as
    // DISPID_ONQUIT, are recorded too, with just their ID and thread.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        Event event;
        event.id = id;
        event.thread = GetCurrentThreadId();
        const VARIANT* args = params->rgvarg;
        switch (id) {
        case DISPID_BEFORENAVIGATE2:
            EXPECT_EQ(7u, params->cArgs);
            EXPECT_EQ(VT_BYREF | VT_BOOL, args[0].vt);
            event.browser = query<IWebBrowser2>(args[6].pdispVal, IID_IWebBrowser2);
            event.url = textOf(args[5].pvarVal->bstrVal);
            // One request cancels one navigation: the flag is cleared as it is used. The event is
            // still recorded, so a cancelled navigation counts among the BeforeNavigate2 events.
            if (cancelNext_) {
                *args[0].pboolVal = VARIANT_TRUE;
                cancelNext_ = false;
            }
            break;
        case DISPID_DOCUMENTCOMPLETE:
            EXPECT_EQ(2u, params->cArgs);
            event.browser = query<IWebBrowser2>(args[1].pdispVal, IID_IWebBrowser2);
            event.url = textOf(args[0].pvarVal->bstrVal);
            // Frames complete with their own browser object, so their documents are subscribed to
            // here as well. That is how hovering an image inside a frame reaches the same observer
            // as one in the top page.
            if (const auto document = documentOf(event.browser.get())) {
                advise(document.get(), DIID_HTMLDocumentEvents2);
                IHTMLWindow2* window = nullptr;
                document->get_parentWindow(&window);
                // Holds the window returned by get_parentWindow until the subscription below is
                // made, then gives that reference back.
                const boost::intrusive_ptr<IHTMLWindow2> held(window, false);
                // Focus is a window event and mouse-over a document event, so each completed page
                // needs both subscriptions.
                advise(window, DIID_HTMLWindowEvents2);
            }
            break;
        case DISPID_WINDOWSTATECHANGED:
            EXPECT_EQ(2u, params->cArgs);
            // The last parameter is the mask of valid bits and the one before it holds the bits
            // themselves. The visible bit in args[1] means something only if the same bit is set
            // in args[0], which is checked first.
            EXPECT_TRUE(args[0].lVal & OLECMDIDF_WINDOWSTATE_USERVISIBLE);
            event.visible = (args[1].lVal & OLECMDIDF_WINDOWSTATE_USERVISIBLE) != 0;
            break;
        case DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER:
        case DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT:
        case DISPID_HTMLWINDOWEVENTS2_ONFOCUS: {
            EXPECT_EQ(1u, params->cArgs);
            // The element has to be read while the event is being delivered, so its tag is stored
            // as text rather than keeping the event object for later.
            const auto happened = query<IHTMLEventObj>(args[0].pdispVal, IID_IHTMLEventObj);
            IHTMLElement* source = nullptr;
            if (happened)
                happened->get_srcElement(&source);
            const boost::intrusive_ptr<IHTMLElement> held(source, false);
            event.source = tagOf(source);
            break;
        }
        default:
            break;
        }
        // Taken only for the append. The calls above go out to the browser and the page, and
        // holding the lock across them could block a test thread reading events, or this one if a
        // call came back in.
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        return S_OK;
    }

    // Returns a copy, so a test can walk the list while the tab's thread goes on appending. Each
    // call is a fresh snapshot: indexes stay valid only within the vector returned.
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<Event> eventsOf(DISPID id)
    {
        std::vector<Event> found;
        // Goes through events() and does not lock here, because mutex_ cannot be taken twice by
        // one thread. Arrival order is kept, which tests rely on when they index the result.
        for (const Event& event : events())
            if (event.id == id)
                found.push_back(event);
        return found;
    }
    // The copy is made under the lock, and its reference keeps the browser object alive after the
    // tab has closed.
    boost::intrusive_ptr<IWebBrowser2> top()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return top_;
    }
    boost::intrusive_ptr<IUnknown> site()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return site_;
    }
    HWND window()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return window_;
    }
    bool siteCleared()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return siteCleared_;
    }
    // Must be called before the navigation starts. With no navigation to use it up, the request
    // stays armed for whichever one comes next.
    void cancelNextNavigation() { cancelNext_ = true; }

private:
    // Finds the object's connection point for the given event interface and subscribes this
    // observer to it. An object without that point is passed over silently, so a missing
    // subscription shows up later as missing events. The cookie is dropped, as nothing here
    // unsubscribes.
    void advise(IUnknown* object, REFIID events)
    {
        const auto container = query<IConnectionPointContainer>(object, IID_IConnectionPointContainer);
        IConnectionPoint* point = nullptr;
        if (!container || FAILED(container->FindConnectionPoint(events, &point)))
            return;
        const boost::intrusive_ptr<IConnectionPoint> held(point, false);
        DWORD cookie = 0;
        // The cast is required: with two bases deriving from IUnknown, this would not convert to
        // IUnknown by itself.
        EXPECT_EQ(S_OK, point->Advise(static_cast<IDispatch*>(this), &cookie));
    }

    RefCount refs_;
    // Guards the events, the site, the browser, the window and the cleared flag, which are written
    // as the tab calls in and read from the test's thread.
    std::mutex mutex_;
    std::vector<Event> events_;
    boost::intrusive_ptr<IUnknown> site_;
    boost::intrusive_ptr<IWebBrowser2> top_;
    HWND window_ = nullptr;
    bool siteCleared_ = false;
    // Atomic rather than under mutex_, because Invoke reads it before it takes the lock while the
    // test's thread may be setting it.
    std::atomic<bool> cancelNext_{false};
};

// TabObserver reaches IUnknown through two bases, so an overload taking IUnknown* could not accept
// it. This exact pair is what intrusive_ptr<TabObserver> uses.
void intrusive_ptr_add_ref(TabObserver* observer) { observer->AddRef(); }
void intrusive_ptr_release(TabObserver* observer) { observer->Release(); }

class BrowserTabTest : public ::testing::Test {
protected:
    // Registers a factory that makes one observer per tab and keeps a reference in observers_, so
    // a test can still read what was heard after the tab has gone. The factory captures this,
    // hence the browser must stop using it before the fixture's members are destroyed.
    BrowserTabTest() : browser_(Browser::create())
    {
        browser_->addHelper([this] {
            boost::intrusive_ptr<TabObserver> observer(new TabObserver);
            std::lock_guard<std::mutex> lock(mutex_);
            observers_.push_back(observer);
            // Picks the same IUnknown that QueryInterface reports, and without the cast the
            // conversion would be ambiguous.
            return boost::intrusive_ptr<IUnknown>(static_cast<IObjectWithSite*>(observer.get()));
        });
    }
    // Quits in the destructor's body, while all members still exist. Members go in reverse order,
    // observers_ and mutex_ before browser_, so leaving this to the browser's own destruction
    // would let a late call reach a destroyed list or mutex.
    ~BrowserTabTest() override { browser_->quit(); }

    // The helper of the tab opened n-th.
    boost::intrusive_ptr<TabObserver> observer(size_t n)
    {
        // Past the end the answer is null, not a failure. The index counts from the last time
        // observers_ was cleared, so tests that restart the browser begin again at 0.
        std::lock_guard<std::mutex> lock(mutex_);
        return n < observers_.size() ? observers_[n] : nullptr;
    }

    // The mouse and focus events the helper of the tab opened n-th heard,
    // with the tag of their element; each must come on the tab's thread.
    std::vector<std::pair<DISPID, std::wstring>> pageEvents(size_t n, DWORD tabThread)
    {
        // Uses observer(n) without a null check, so the tab has to exist. Events of other kinds
        // are skipped, and the rest keep the order in which they were heard.
        std::vector<std::pair<DISPID, std::wstring>> heard;
        for (const Event& event : observer(n)->events()) {
            if (event.id != DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER && event.id != DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT
                && event.id != DISPID_HTMLWINDOWEVENTS2_ONFOCUS)
                continue;
            EXPECT_EQ(tabThread, event.thread);
            heard.emplace_back(event.id, event.source);
        }
        return heard;
    }

    boost::shared_ptr<Browser> browser_;
    std::mutex mutex_;
    // In the order the factory ran, which is what ties an index to the tab opened n-th.
    std::vector<boost::intrusive_ptr<TabObserver>> observers_;
};

// The blank page appears in the list only as a completion, without a BeforeNavigate2, while the
// requested page has both. The window state comes before either, so a helper knows it is visible
// before the first page.
TEST_F(BrowserTabTest, PageLoadRaisesItsEventsInOrderOnTheTabThreadAfterTheBlankPage)
{
    const std::wstring url = fileUrl("live-pages/inner.html");
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(url);
    ASSERT_TRUE(browser_->settle());
    const auto tabObserver = observer(0);
    ASSERT_TRUE(tabObserver);

    // Gives the thread that created the window, which is the tab's. The test's own thread must
    // differ, or the thread checks below would prove nothing.
    const DWORD tabThread = GetWindowThreadProcessId(tab->window(), nullptr);
    EXPECT_NE(GetCurrentThreadId(), tabThread);
    EXPECT_EQ(tab->window(), tabObserver->window());
    const std::vector<Event> events = tabObserver->events();
    const std::vector<std::pair<DISPID, std::wstring>> expected = {
        {DISPID_WINDOWSTATECHANGED, L""},
        {DISPID_DOCUMENTCOMPLETE, L"about:blank"},
        {DISPID_BEFORENAVIGATE2, url},
        {DISPID_DOCUMENTCOMPLETE, url},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(expected.size(), events.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].first, events[i].id);
        EXPECT_EQ(expected[i].second, events[i].url);
        EXPECT_EQ(tabThread, events[i].thread);
        // The window state event carries no browser and is skipped here; both completions and the
        // navigation must name the top browser.
        if (events[i].browser) {
            EXPECT_EQ(identity(tabObserver->top().get()), identity(events[i].browser.get()));
        }
    }
    EXPECT_TRUE(events[0].visible);

    BSTR location = nullptr;
    ASSERT_EQ(S_OK, tabObserver->top()->get_LocationURL(&location));
    EXPECT_EQ(url, textOf(location));
    SysFreeString(location);
}

TEST_F(BrowserTabTest, CancelledNavigationKeepsThePageShown)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(L"");
    ASSERT_TRUE(browser_->settle());
    // Armed after the first settle, so that opening the tab cannot use the request up.
    observer(0)->cancelNextNavigation();
    tab->navigate(fileUrl("live-pages/inner.html"));
    ASSERT_TRUE(tab->settle());

    // One of each: the BeforeNavigate2 belongs to the cancelled navigation and the
    // DocumentComplete to the page shown before it. A second completion would mean the page had
    // been loaded in spite of the cancel.
    EXPECT_EQ(1u, observer(0)->eventsOf(DISPID_BEFORENAVIGATE2).size());
    EXPECT_EQ(1u, observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE).size());
    BSTR location = nullptr;
    ASSERT_EQ(S_OK, observer(0)->top()->get_LocationURL(&location));
    EXPECT_EQ(L"about:blank", textOf(location));
    SysFreeString(location);
}

TEST_F(BrowserTabTest, FramesHaveTheirOwnBrowsersDocumentsAndOffsetsInTheWindow)
{
    browser_->openTab(fileUrl("live-pages/top.html"));
    ASSERT_TRUE(browser_->settle());
    const auto tabObserver = observer(0);
    const std::vector<Event> completed = tabObserver->eventsOf(DISPID_DOCUMENTCOMPLETE);
    // about:blank, then the innermost frame first and the top page last.
    ASSERT_EQ(4u, completed.size());
    EXPECT_EQ(fileUrl("live-pages/inner.html"), completed[1].url);
    EXPECT_EQ(fileUrl("live-pages/frame.html"), completed[2].url);
    EXPECT_EQ(fileUrl("live-pages/top.html"), completed[3].url);
    EXPECT_EQ(identity(tabObserver->top().get()), identity(completed[3].browser.get()));

    // Ties a completion to the point expected for its frame. The index refers to the list checked
    // above, so 2 is frame.html and 1 is inner.html, nested inside it.
    struct Case {
        size_t event;
        const wchar_t* element;
        POINT inWindow; // the frame's (10, 20) in the tab's window
    };
    // The top page lies below the toolbar.
    const Case cases[] = {
        {2, L"reply", {110, 420 + host::TabToolbar::kHeight}},
        {1, nullptr, {160, 520 + host::TabToolbar::kHeight}},
    };
    // Held, so that no two of them can share an address.
    std::vector<boost::intrusive_ptr<IHTMLDocument2>> held{documentOf(tabObserver->top().get())};
    // Starts with the top page's document; the loop adds one for each frame, so three are compared
    // at the end.
    std::vector<IUnknown*> documents{identity(held[0].get())};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const auto& frame = completed[c.event].browser;
        EXPECT_NE(identity(tabObserver->top().get()), identity(frame.get()));
        const auto document = documentOf(frame.get());
        ASSERT_TRUE(document);
        held.push_back(document);
        documents.push_back(identity(document.get()));
        if (c.element) {
            EXPECT_EQ(L"DIV", tagOf(elementById(document.get(), c.element).get()));
        }
        const auto services = query<IDisplayServices>(document.get(), IID_IDisplayServices);
        POINT point{10, 20};
        // Rewrites the point in place from the frame's coordinates to the window's. For frame.html
        // (10, 20) becomes (110, 420) plus the toolbar, so the frame begins at (100, 400) in the
        // page. For inner.html it becomes (160, 520), so that one begins at (150, 500), which is
        // (50, 100) inside frame.html.
        ASSERT_EQ(S_OK, services->TransformPoint(&point, COORD_SYSTEM_FRAME, COORD_SYSTEM_GLOBAL, nullptr));
        EXPECT_EQ(c.inWindow.x, point.x);
        EXPECT_EQ(c.inWindow.y, point.y);
    }
    // Sorting brings equal pointers together, and unique returns the end only if it found none.
    // Two browsers sharing one document would therefore fail here.
    std::sort(documents.begin(), documents.end());
    EXPECT_EQ(documents.end(), std::unique(documents.begin(), documents.end()));
}

TEST_F(BrowserTabTest, HoverAndFocusReachTheAdvisedSinkOnTheTabThread)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(fileUrl("live-pages/top.html"));
    ASSERT_TRUE(browser_->settle());
    const DWORD tabThread = GetWindowThreadProcessId(tab->window(), nullptr);

    // Moving to the second image has to leave the first, so the two successful hovers make three
    // events: over, out, over. The failed hover and mouseOut together may add just one more out.
    ASSERT_TRUE(tab->hover(L"cover"));
    // In a frame's page.
    ASSERT_TRUE(tab->hover(L"avatar"));
    EXPECT_FALSE(tab->hover(L"nowhere"));
    tab->mouseOut();
    tab->focus();
    // Waits for the tab to work through what was asked of it, so the list is complete before it is
    // compared.
    ASSERT_TRUE(tab->settle());

    const std::vector<std::pair<DISPID, std::wstring>> expected = {
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, L"IMG"},
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, L"IMG"},
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, L"IMG"},
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, L"IMG"},
        {DISPID_HTMLWINDOWEVENTS2_ONFOCUS, L""},
    };
    EXPECT_EQ(expected, pageEvents(0, tabThread));
}

// The pointer over the shown tab's window: onto the image under it (the
// frame's avatar included), and off it where there is none.
TEST_F(BrowserTabTest, PointerOverTheWindowMovesTheMouseOntoTheImageUnderIt)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(fileUrl("live-pages/top.html"));
    ASSERT_TRUE(browser_->settle());
    ASSERT_TRUE(IsWindowVisible(tab->window()));
    // The window's place on the screen, needed because an input event carries both window and
    // screen coordinates and the two must agree.
    RECT shown{0, 0, 0, 0};
    GetWindowRect(tab->window(), &shown);

    // In the page, cover is at 30,110 - 170,210 and the avatar at 112,422 -
    // 144,454 through its frame; the page lies below the toolbar.
    const POINT inPage[] = {{5, 5}, {40, 120}, {60, 150}, {120, 430}, {700, 50}};
    // Five moves make four events. (5, 5) hits no image; (40, 120) enters cover; (60, 150) is
    // still on cover and adds nothing; (120, 430) leaves cover and enters the avatar; (700, 50)
    // leaves the avatar. The loop works on copies, so adding the toolbar's height does not alter
    // the table.
    for (POINT point : inPage) {
        point.y += host::TabToolbar::kHeight;
        InputEvent event;
        event.type = InputEvent::motion;
        event.window = tab->window();
        event.x = point.x;
        event.y = point.y;
        // With the window's left edge at 200, a point at x 40 gives screenX 240.
        event.screenX = shown.left + point.x;
        event.screenY = shown.top + point.y;
        routeInput(event);
        // Input comes after the jobs a settle posts; idle means it was taken.
        ASSERT_TRUE(waitForProcessIdle(10000));
    }
    ASSERT_TRUE(tab->settle());
    const std::vector<std::pair<DISPID, std::wstring>> expected = {
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, L"IMG"},
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, L"IMG"},
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, L"IMG"},
        {DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, L"IMG"},
    };
    EXPECT_EQ(expected, pageEvents(0, GetWindowThreadProcessId(tab->window(), nullptr)));

    tab->setShown(false);
    // Lets the tab finish hiding before its window is looked at.
    ASSERT_TRUE(tab->settle());
    EXPECT_FALSE(IsWindowVisible(tab->window()));
}

TEST_F(BrowserTabTest, NavigationFlagsOpenNewAndBackgroundTabs)
{
    // Gives the tabs expected after one navigation with these flags. For the row with one tab the
    // last field is not looked at, as the loop goes on before the checks on a new tab.
    struct Case {
        LONG flags;
        size_t tabs;
        bool newTabShown;
    };
    const Case cases[] = {
        {0, 1, false},
        {navOpenInNewTab, 2, true},
        {navOpenInNewTab | navOpenInBackgroundTab, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Each round starts from no tabs. The browser quits first and the list is cleared after,
        // so observers of the old tabs cannot remain and shift the indexes used below.
        browser_->quit();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            observers_.clear();
        }
        const boost::shared_ptr<BrowserTab> first = browser_->openTab(L"");
        ASSERT_TRUE(browser_->settle());

        const std::wstring url = fileUrl("live-pages/inner.html");
        VARIANT address, flags;
        address.vt = VT_BSTR;
        address.bstrVal = SysAllocString(url.c_str());
        flags.vt = VT_I4;
        flags.lVal = c.flags;
        // From this thread: carried to the tab's.
        EXPECT_EQ(S_OK, observer(0)->top()->Navigate2(&address, &flags, nullptr, nullptr, nullptr));
        // Frees the address string once the call has returned; the flags hold a plain number and
        // own nothing.
        VariantClear(&address);
        ASSERT_TRUE(browser_->settle());

        const auto tabs = browser_->tabs();
        ASSERT_EQ(c.tabs, tabs.size());
        // The page must load in the new tab if there is one, otherwise in the first, so the
        // address is read from whichever observer that is.
        const auto opened = c.tabs > 1 ? observer(1) : observer(0);
        ASSERT_TRUE(opened);
        BSTR location = nullptr;
        ASSERT_EQ(S_OK, opened->top()->get_LocationURL(&location));
        EXPECT_EQ(url, textOf(location));
        SysFreeString(location);
        if (c.tabs == 1)
            continue;
        EXPECT_EQ(c.newTabShown, browser_->shownTab() == tabs[1]);
        const auto newStates = observer(1)->eventsOf(DISPID_WINDOWSTATECHANGED);
        ASSERT_FALSE(newStates.empty());
        // The last state counts, since a tab may be told more than once whether it is visible.
        EXPECT_EQ(c.newTabShown, newStates.back().visible);
        // The first tab is hidden exactly when the new one is shown.
        const auto firstStates = observer(0)->eventsOf(DISPID_WINDOWSTATECHANGED);
        EXPECT_EQ(!c.newTabShown, firstStates.back().visible);
    }
}

TEST_F(BrowserTabTest, PropertiesArePerBrowserObject)
{
    browser_->openTab(fileUrl("live-pages/top.html"));
    ASSERT_TRUE(browser_->settle());
    const auto completed = observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE);
    ASSERT_EQ(4u, completed.size());
    const auto top = observer(0)->top();
    // The browser of frame.html, the third completion after the blank page and inner.html.
    const auto frame = completed[2].browser;

    BSTR name = SysAllocString(L"Tesvara.Probe");
    VARIANT value;
    value.vt = VT_UI4;
    value.ulVal = 7;
    ASSERT_EQ(S_OK, top->PutProperty(name, value));
    VARIANT read;
    ASSERT_EQ(S_OK, top->GetProperty(name, &read));
    EXPECT_EQ(VT_UI4, read.vt);
    EXPECT_EQ(7u, read.ulVal);
    // Reuses the variant that holds 7 from the call before. A property not set on this object is a
    // success with VT_EMPTY, not an error, so the call has to overwrite the old value.
    ASSERT_EQ(S_OK, frame->GetProperty(name, &read));
    EXPECT_EQ(VT_EMPTY, read.vt);
    SysFreeString(name);
}

// Collects a wrapper of each kind while the tab is open, closes the tab, then calls them all. The
// calls must return failure and clear their results instead of waiting for a tab that is gone.
TEST_F(BrowserTabTest, AfterCloseEveryWrapperAnswersEmpty)
{
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(fileUrl("live-pages/top.html"));
    ASSERT_TRUE(browser_->settle());
    const auto tabObserver = observer(0);
    const auto top = tabObserver->top();
    // Uses the site kept by the observer, which stays set even after the tab has called SetSite
    // with null.
    const auto site = query<IServiceProvider>(tabObserver->site().get(), IID_IServiceProvider);
    // Taken on this thread: proxies.
    const auto document = documentOf(top.get());
    ASSERT_TRUE(document);
    const auto element = elementById(document.get(), L"cover");
    ASSERT_EQ(L"IMG", tagOf(element.get()));
    IHTMLWindow2* window = nullptr;
    ASSERT_EQ(S_OK, document->get_parentWindow(&window));
    const boost::intrusive_ptr<IHTMLWindow2> heldWindow(window, false);

    // No settle follows, so the cleared site and the quit event must both have arrived by the time
    // closeTab returns.
    browser_->closeTab(tab);
    EXPECT_TRUE(tabObserver->siteCleared());
    EXPECT_EQ(1u, tabObserver->eventsOf(DISPID_ONQUIT).size());

    // Starts as a non-null dummy, so finding null afterwards proves the failing call wrote to it.
    // The pointers and the window handle below start the same way.
    void* service = reinterpret_cast<void*>(1);
    EXPECT_TRUE(FAILED(site->QueryService(SID_STopLevelBrowser, IID_IServiceProvider, &service)));
    EXPECT_EQ(nullptr, service);
    IDispatch* shown = reinterpret_cast<IDispatch*>(1);
    EXPECT_TRUE(FAILED(top->get_Document(&shown)));
    EXPECT_EQ(nullptr, shown);
    BSTR text = nullptr;
    EXPECT_TRUE(FAILED(top->get_LocationURL(&text)));
    EXPECT_EQ(nullptr, text);
    VARIANT value;
    BSTR name = SysAllocString(L"Tesvara.Probe");
    EXPECT_TRUE(FAILED(top->GetProperty(name, &value)));
    EXPECT_EQ(VT_EMPTY, value.vt);
    SysFreeString(name);
    HWND tabWindow = reinterpret_cast<HWND>(1);
    // Asking for another interface still works after the close; it is the call made through it
    // that must fail.
    const auto oleWindow = query<IOleWindow>(top.get(), IID_IOleWindow);
    EXPECT_TRUE(FAILED(oleWindow->GetWindow(&tabWindow)));
    EXPECT_EQ(nullptr, tabWindow);

    EXPECT_EQ(nullptr, elementById(document.get(), L"cover"));
    EXPECT_TRUE(FAILED(element->get_tagName(&text)));
    EXPECT_EQ(nullptr, text);
    EXPECT_TRUE(FAILED(document->get_URL(&text)));
    EXPECT_EQ(nullptr, text);
    IHTMLDocument2* windowDocument = reinterpret_cast<IHTMLDocument2*>(1);
    EXPECT_TRUE(FAILED(window->get_document(&windowDocument)));
    EXPECT_EQ(nullptr, windowDocument);
}

TEST_F(BrowserTabTest, PageComesOverLoopbackHttpWithItsFrames)
{
    test::LoopbackServer server;
    // Reads the fixture whole and gives the handler its own copy of the text, because the handler
    // runs long after this lambda's locals are gone. All three pages are registered before the
    // server starts.
    const auto serve = [&](const char* path, const char* fixture) {
        std::ifstream in(test::fixturePath(fixture));
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string body = bytes.str();
        server.server().Get(path, [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "text/html");
        });
    };
    serve("/album/top.html", "live-pages/top.html");
    serve("/album/frame.html", "live-pages/frame.html");
    serve("/album/inner.html", "live-pages/inner.html");
    server.start();
    // The port is known only once the server has started. The pages sit under /album/, so the
    // frames' addresses have to be resolved against the page's and not against the server's root.
    const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/album/";

    browser_->openTab(base + L"top.html");
    ASSERT_TRUE(browser_->settle());
    const auto completed = observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE);
    ASSERT_EQ(4u, completed.size());
    // The order is the same as for local files: the innermost frame first, the top page last.
    EXPECT_EQ(base + L"inner.html", completed[1].url);
    EXPECT_EQ(base + L"frame.html", completed[2].url);
    const auto document = documentOf(observer(0)->top().get());
    EXPECT_EQ(L"IMG", tagOf(elementById(document.get(), L"cover").get()));
    BSTR url = nullptr;
    ASSERT_EQ(S_OK, document->get_URL(&url));
    EXPECT_EQ(base + L"top.html", textOf(url));
    SysFreeString(url);
}

// A tab closed while its page's frames load from a server that never
// answers, by the browser or by its user through the window (as a window
// manager's close arrives): the transfers under way end, no frame is asked
// for again, and the page raises no more events.
TEST_F(BrowserTabTest, ClosingTheTabEndsItsPagesFrameLoads)
{
    for (const bool byItsUser : {false, true}) {
        SCOPED_TRACE(byItsUser ? "closed by its user" : "closed by the browser");
        // Starts each round with no tabs and an empty list, so index 0 is this round's tab.
        browser_->quit();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            observers_.clear();
        }
        test::SlowFramesServer frames(false);
        const std::string page = frames.pageUrl();
        const boost::shared_ptr<BrowserTab> tab = browser_->openTab(std::wstring(page.begin(), page.end()));
        // Closing before all three requests are out would leave nothing under way to end, and the
        // list of requests below would come up short.
        ASSERT_TRUE(frames.waitUntilAllAskedFor());
        if (byItsUser) {
            // Posted, not sent: the close waits in the queue of the tab's thread, so the test has
            // to wait for the request to be noted.
            ASSERT_TRUE(PostMessageW(tab->window(), WM_SYSCOMMAND, SC_CLOSE, 0));
            ASSERT_TRUE(waitUntil([&tab] { return tab->closeRequested(); }));
            // Once the tab has taken the close: the window is off the screen
            // and the loads have ended, before the browser closes the tab.
            ASSERT_TRUE(tab->thread()->call([] {}));
            EXPECT_FALSE(IsWindowVisible(tab->window()));
            EXPECT_FALSE(tab->isLoading());
        }
        // Needed in both rounds, since the user's close only asks for one; the tab stays until the
        // browser closes it.
        browser_->closeTab(tab);
        std::vector<std::string> asked = frames.asked();
        // The frames are asked for side by side and may arrive in any order. Comparing the whole
        // sorted list also catches a frame asked for twice.
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"/frame-1.html", "/frame-2.html", "/frame-3.html"}));
        const auto completed = observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE);
        // The page's own completion comes after its frames': never.
        ASSERT_EQ(1u, completed.size());
        EXPECT_EQ(L"about:blank", completed[0].url);
        EXPECT_EQ(1u, observer(0)->eventsOf(DISPID_ONQUIT).size());
    }
}

// A page whose frames' servers never answer, trickle, or have no such page:
// the page shows at once and the tab answers while they are fetched side by
// side; each completes as its page shows, empty when it failed or did not
// come within the frames' time, and the page completes after them all.
TEST_F(BrowserTabTest, FramesLoadSideBySideWhileTheTabAnswersAndThePageCompletesAfterThem)
{
    using Frame = test::SlowFramesServer::Frame;
    test::SlowFramesServer frames({Frame::Silent, Frame::Trickling, Frame::Missing});
    const std::wstring page = [&frames] {
        const std::string url = frames.pageUrl();
        return std::wstring(url.begin(), url.end());
    }();
    // Cuts the page's address at its last slash to get the folder, then adds each frame's name.
    // The names follow the order of the kinds given to the server: silent, trickling, missing.
    const std::wstring frame[] = {page.substr(0, page.rfind(L'/')) + L"/frame-1.html",
                                  page.substr(0, page.rfind(L'/')) + L"/frame-2.html",
                                  page.substr(0, page.rfind(L'/')) + L"/frame-3.html"};
    // Taken before the tab opens, so the bound checked later covers the page's own load as well as
    // its frames'.
    const auto opened = std::chrono::steady_clock::now();
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(page);
    // None answers before the others are asked for.
    ASSERT_TRUE(frames.waitUntilAllAskedFor());
    // The frame that is not found completes as soon as its empty page shows.
    ASSERT_TRUE(waitUntil([this] { return observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE).size() == 2; }));
    // Index 0 is the blank page, so the missing frame is the second completion.
    EXPECT_EQ(frame[2], observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE)[1].url);
    // The page shows and the tab answers while the other two wait.
    EXPECT_TRUE(tab->isLoading());
    // The empty job has to run on the tab's thread; if loading blocked that thread, the call could
    // not get through while two frames are still waiting.
    EXPECT_TRUE(tab->thread()->call([] {}));
    const auto document = documentOf(observer(0)->top().get());
    ASSERT_TRUE(document);
    BSTR url = nullptr;
    ASSERT_EQ(S_OK, document->get_URL(&url));
    EXPECT_EQ(page, textOf(url));
    SysFreeString(url);

    // Returns after the two waiting frames have run out of time, so this test lasts about as long
    // as BrowserTab::kFrameSeconds.
    ASSERT_TRUE(browser_->settle());
    EXPECT_FALSE(tab->isLoading());
    // A generous bound: the frames' time from the page's bytes, and more.
    EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(BrowserTab::kFrameSeconds + 20));
    const auto completed = observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE);
    ASSERT_EQ(5u, completed.size());
    // Both frames run out at about the same time, so either may complete first; a set leaves their
    // order open. The five completions are the blank page, the missing frame, these two and the
    // page.
    const std::set<std::wstring> outOfTime = {completed[2].url, completed[3].url};
    EXPECT_EQ((std::set<std::wstring>{frame[0], frame[1]}), outOfTime);
    EXPECT_EQ(page, completed[4].url);
    EXPECT_EQ(identity(observer(0)->top().get()), identity(completed[4].browser.get()));
    // Each frame shows an empty page at its address.
    for (size_t i = 1; i < 4; ++i) {
        const auto shown = documentOf(completed[i].browser.get());
        ASSERT_TRUE(shown);
        const auto third = query<IHTMLDocument3>(shown.get(), IID_IHTMLDocument3);
        ASSERT_TRUE(third);
        IHTMLElement* root = nullptr;
        ASSERT_EQ(S_OK, third->get_documentElement(&root));
        const boost::intrusive_ptr<IHTMLElement> heldRoot(root, false);
        BSTR text = nullptr;
        ASSERT_EQ(S_OK, root->get_innerText(&text));
        EXPECT_EQ(L"", textOf(text)) << completed[i].url;
        SysFreeString(text);
    }
    // Built from the same constant the tab uses, so changing the limit does not break the
    // comparison.
    const std::string within = "did not come within " + std::to_string(BrowserTab::kFrameSeconds) + " s";
    const auto failed = tab->failedFrames();
    // The missing frame fails first and must be at index 0. The other two are compared as a set,
    // for the same reason as their completions.
    ASSERT_EQ(3u, failed.size());
    EXPECT_EQ(std::make_pair(frame[2], std::string("could not be loaded: the server answered 404 (Not Found)")),
              failed[0]);
    EXPECT_EQ((std::set<std::pair<std::wstring, std::string>>{{frame[0], within}, {frame[1], within}}),
              (std::set<std::pair<std::wstring, std::string>>{failed[1], failed[2]}));
}

TEST_F(BrowserTabTest, PageOverHttpIsReadInTheAnswersCharset)
{
    test::LoopbackServer server;
    // Shift_JIS that only the answer names.
    server.server().Get("/jp.html", [](const httplib::Request&, httplib::Response& response) {
        // The bytes 93 FA in the title have to arrive as U+65E5 and 96 7B in the text as U+672C,
        // so both an attribute and a text node are checked. The second character's last byte is an
        // ordinary brace in ASCII, which would show up if the bytes were read one by one.
        response.set_content("<p id=jp title=\x93\xfa>\x96\x7b</p>", "text/html; charset=Shift_JIS");
    });
    server.start();
    browser_->openTab(L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/jp.html");
    ASSERT_TRUE(browser_->settle());
    const auto document = documentOf(observer(0)->top().get());
    const auto paragraph = elementById(document.get(), L"jp");
    ASSERT_TRUE(paragraph);
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, paragraph->get_innerText(&text));
    EXPECT_EQ(L"\u672C", textOf(text));
    SysFreeString(text);
    VARIANT title;
    VariantInit(&title);
    BSTR name = SysAllocString(L"title");
    ASSERT_EQ(S_OK, paragraph->getAttribute(name, 0, &title));
    SysFreeString(name);
    // Checked before bstrVal is read, as the union holds a string only for this type.
    ASSERT_EQ(VT_BSTR, title.vt);
    EXPECT_EQ(L"\u65E5", textOf(title.bstrVal));
    VariantClear(&title);
}

TEST_F(BrowserTabTest, FolderShowsItsListingPage)
{
    // The trailing slash names the folder itself. The test compares the full list of links, so
    // adding a file to this fixture folder means changing the expected names too.
    browser_->openTab(fileUrl("live-pages/"));
    ASSERT_TRUE(browser_->settle());
    const auto document = documentOf(observer(0)->top().get());
    ASSERT_TRUE(document);
    const auto third = query<IHTMLDocument3>(document.get(), IID_IHTMLDocument3);
    BSTR tag = SysAllocString(L"a");
    IHTMLElementCollection* links = nullptr;
    ASSERT_EQ(S_OK, third->getElementsByTagName(tag, &links));
    SysFreeString(tag);
    const boost::intrusive_ptr<IHTMLElementCollection> heldLinks(links, false);
    IUnknown* all = nullptr;
    ASSERT_EQ(S_OK, links->get__newEnum(&all));
    const auto items = query<IEnumVARIANT>(all, IID_IEnumVARIANT);
    // Gives back the reference from get__newEnum by hand; items holds its own by now, so the
    // enumerator lives on.
    all->Release();
    std::vector<std::wstring> names;
    VARIANT item;
    // Next returns S_OK only while it delivers the one item asked for, and S_FALSE at the end.
    while (items->Next(1, &item, nullptr) == S_OK) {
        const auto link = query<IHTMLElement>(item.pdispVal, IID_IHTMLElement);
        BSTR text = nullptr;
        link->get_innerText(&text);
        names.push_back(textOf(text));
        SysFreeString(text);
        // Releases the element held by the variant before the next round overwrites it.
        VariantClear(&item);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"frame.html", L"inner.html", L"top.html"}), names);
}

// The browser objects of the tab's frames, and of theirs, in no order, and
// what the pages it shows hold; read on the tab's thread.
struct ShownFrames {
    // Counts frames at all depths but not the top browser, while the bytes below include the top
    // page.
    size_t frames = 0;
    size_t pageBytes = 0;
};
ShownFrames shownFrames(BrowserTab& tab)
{
    ShownFrames shown;
    // The job writes to this function's locals by reference, so it depends on call() returning
    // only after the job has run. If the job does not run, both numbers stay 0.
    tab.thread()->call([&] {
        std::vector<boost::intrusive_ptr<host::BrowserObject>> look{tab.topBrowser()};
        while (!look.empty()) {
            // Copied before the pop, so the reference in the local keeps the browser alive while
            // its frames are added to the list. Children join the list as their parent is counted,
            // and the loop ends when no frames are left to visit.
            const auto browser = look.back();
            look.pop_back();
            if (browser->document())
                shown.pageBytes += browser->document()->memoryBytes();
            shown.frames += browser->frames().size();
            look.insert(look.end(), browser->frames().begin(), browser->frames().end());
        }
    });
    return shown;
}

// A page that frames itself (its own address, with a fragment or without,
// or that of a page above it) gets those frames empty, as browsers leave
// them; fresh pages that each frame more stop at kMostFrames frames in all.
// The page completes, and its server is asked for each page once.
TEST_F(BrowserTabTest, FramesOfThePageItselfAreRefusedAndATabHoldsAtMostItsFrames)
{
    // Each page holds 1 + 20 + 10 = 31 frames, and just the last ten lead to new addresses, each
    // with 31 frames of its own. That makes 31 + 10 * 31 = 341 after two levels and would go on
    // without end, so only the tab's limit can stop it.
    test::LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, int> asked;
    server.server().Get("/p/.*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            // Requests may be handled on several server threads at once, so the counts are changed
            // under the lock.
            std::lock_guard<std::mutex> lock(mutex);
            ++asked[request.path];
        }
        std::string body = "<iframe src=\"/p/\"></iframe>";
        for (int i = 0; i < 10; ++i)
            body += "<iframe src=\"\"></iframe><iframe src=\"#" + std::to_string(i) + "\"></iframe>";
        for (int i = 0; i < 10; ++i)
            body += "<iframe src=\"" + std::to_string(i) + "/\"></iframe>";
        response.set_content(body, "text/html");
    });
    server.start();
    const std::string top = server.url("/p/");
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(std::wstring(top.begin(), top.end()));
    ASSERT_TRUE(browser_->settle());

    // The count is exact: refused frames exist as empty ones and take up places just like those
    // that load.
    EXPECT_EQ(static_cast<size_t>(BrowserTab::kMostFrames), shownFrames(*tab).frames);
    std::lock_guard<std::mutex> lock(mutex);
    // The page and the fresh ones among the frames, each once.
    EXPECT_GT(asked.size(), 10u);
    // Fewer requests than frames, because a refused frame is never fetched. More than ten shows
    // that pages below the first level were loaded too.
    EXPECT_LT(asked.size(), static_cast<size_t>(BrowserTab::kMostFrames));
    for (const auto& page : asked)
        EXPECT_EQ(1, page.second) << page.first;
    const auto named = tab->failedFrames();
    // The list of named failures stops at its own limit; failedFrameCount() gives the full number.
    ASSERT_EQ(BrowserTab::kNamedFailedFrames, named.size());
    for (const auto& frame : named)
        EXPECT_EQ("could not be loaded: it is the page that holds it, or one above that", frame.second);
    // Those refused, and those past the most a tab holds.
    EXPECT_GT(tab->failedFrameCount(), static_cast<size_t>(BrowserTab::kMostFrames - 10));
    // The page completed after its frames.
    const auto completed = observer(0)->eventsOf(DISPID_DOCUMENTCOMPLETE);
    ASSERT_FALSE(completed.empty());
    EXPECT_EQ(std::wstring(top.begin(), top.end()), completed.back().url);
}

// A page from the web never has a file of this computer read, nor a folder
// listed, for its frames: they show empty, named with the reason. A page
// that is itself a local file shows them.
TEST_F(BrowserTabTest, OnlyALocalPageShowsLocalFilesAndFoldersInItsFrames)
{
    test::TempDir dir;
    std::ofstream(dir.file("secret.html")) << "<p id=\"secret\">secret</p>";
    ASSERT_EQ(0, ::mkdir(dir.file("pictures").c_str(), 0700));
    // The same markup is served over HTTP and written to disk, so the two cases differ in nothing
    // but where the page came from.
    const std::string frames = "<iframe src=\"file://" + dir.file("secret.html") + "\"></iframe><iframe src=\"file://"
                               + dir.file("pictures") + "/\"></iframe>";
    std::ofstream(dir.file("page.html")) << frames;
    test::LoopbackServer server;
    server.server().Get("/page.html", [&frames](const httplib::Request&, httplib::Response& response) {
        response.set_content(frames, "text/html");
    });
    server.start();
    const struct {
        const char* name;
        std::string page;
        bool shown;
    } cases[] = {
        {"a page from the web", server.url("/page.html"), false},
        {"a local page", "file://" + dir.file("page.html"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const boost::shared_ptr<BrowserTab> tab = browser_->openTab(std::wstring(c.page.begin(), c.page.end()));
        ASSERT_TRUE(browser_->settle());
        // A refused frame still exists, so the count is 2 in both cases and does not tell them
        // apart.
        EXPECT_EQ(2u, shownFrames(*tab).frames);
        // The element is in the framed file alone, so finding it proves that the file was read and
        // shown, and not finding it that it was kept out.
        EXPECT_EQ(c.shown, tab->hover(L"secret"));
        const auto failed = tab->failedFrames();
        if (c.shown) {
            EXPECT_TRUE(failed.empty());
        } else {
            ASSERT_EQ(2u, failed.size());
            for (const auto& frame : failed)
                EXPECT_EQ("could not be loaded: a page from the web may not show a file or folder of this computer",
                          frame.second);
        }
        browser_->closeTab(tab);
    }
}

// What a tab's pages hold is counted together: a frame whose page would
// take more than the tab's other pages leave it shows empty, named as a
// frame that failed, and what the tab shows stays within the bound.
TEST_F(BrowserTabTest, FramesWhosePagesWouldPassWhatATabsPagesMayHoldShowEmpty)
{
    // 20000 small elements make a page whose memory lies mostly in its nodes, far above the few
    // bytes of the page that frames it.
    std::string heavy = "<p>";
    for (int i = 0; i < 20000; ++i)
        heavy += "<span>x</span>";
    heavy += "</p>";
    std::string page = "<p id=\"top\">top</p>";
    for (int i = 0; i < 5; ++i)
        page += "<iframe src=\"heavy-" + std::to_string(i) + ".html\"></iframe>";
    test::LoopbackServer server;
    server.server().Get("/page.html", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    server.server().Get("/heavy-.*", [&heavy](const httplib::Request&, httplib::Response& response) {
        response.set_content(heavy, "text/html");
    });
    server.start();
    // Room for the page and two heavy ones, and the parse of one of them.
    const size_t pageBytes = LiveDocument::fromHtml(page)->memoryBytes();
    const size_t frameBytes = LiveDocument::fromHtml(heavy)->memoryBytes();
    // Read after the heavy page has been parsed, since before that the peak could not include it.
    // Keep the three measurements in this order.
    const size_t parseBytes = HtmlDocument::peakBytesForTesting();
    // If the page took 1 unit, a heavy one 100 and its parse 300, the bound would be 501: with two
    // heavy pages held, 300 are left for parsing another.
    const size_t most = pageBytes + 2 * frameBytes + parseBytes;
    BrowserTab::setMostPageBytesForTesting(most);
    // The bound is static and would carry over into later tests. The destructor puts it back to 0
    // on any way out, including an ASSERT that returns early.
    struct Restore {
        ~Restore() { BrowserTab::setMostPageBytesForTesting(0); }
    } restore;

    const std::string url = server.url("/page.html");
    const boost::shared_ptr<BrowserTab> tab = browser_->openTab(std::wstring(url.begin(), url.end()));
    ASSERT_TRUE(browser_->settle());
    const ShownFrames shown = shownFrames(*tab);
    EXPECT_EQ(5u, shown.frames);
    EXPECT_LE(shown.pageBytes, most);
    // At least one heavy page must have been shown; without this, refusing all five would pass the
    // upper bound as well.
    EXPECT_GE(shown.pageBytes, pageBytes + frameBytes);
    const auto failed = tab->failedFrames();
    ASSERT_FALSE(failed.empty());
    // Of five frames at most three may fail, so at least two are shown, matching the room worked
    // out above.
    EXPECT_LE(tab->failedFrameCount(), 3u);
    for (const auto& frame : failed)
        EXPECT_EQ("could not be shown: its page takes more memory than is left for it", frame.second);
}

// A relative name replaces what follows the last slash of the path. The query is cut off first: in
// b.html?x=/y the slash after x= must not count, or c.html would land behind it. A base with no
// path gets a slash after the host, and a reference with its own scheme is taken whole.
TEST(PageLoaderTest, ResolvesReferencesAgainstThePageAddress)
{
    struct Case {
        const wchar_t* base;
        const wchar_t* reference;
        const wchar_t* resolved;
    };
    const Case cases[] = {
        {L"http://h:1/a/b.html", L"c.html", L"http://h:1/a/c.html"},
        {L"http://h:1/a/b.html", L"/c.html", L"http://h:1/c.html"},
        {L"http://h:1", L"c.html", L"http://h:1/c.html"},
        {L"http://h:1/a/b.html?x=/y", L"c.html", L"http://h:1/a/c.html"},
        {L"http://h:1/a/", L"http://o/p", L"http://o/p"},
        {L"file:///pages/top.html", L"frame.html", L"file:///pages/frame.html"},
        {L"file:///pages/top.html", L"about:blank", L"about:blank"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.resolved), host::PageLoader::resolve(c.base, c.reference)) << c.base << " " << c.reference;
}

// Accepts a file address with no host or with localhost, and a bare absolute path. Escapes are
// decoded, so my%20pages becomes "my pages". A file address on another host, an http address and a
// relative path are listed as having no local path.
TEST(PageLoaderTest, LocalPathsOfFileAddresses)
{
    struct Case {
        const wchar_t* url;
        const char* path;
    };
    const Case cases[] = {
        {L"file:///pages/top.html", "/pages/top.html"},
        {L"file://localhost/pages/top.html", "/pages/top.html"},
        {L"file:///my%20pages/top.html", "/my pages/top.html"},
        {L"/pages/top.html", "/pages/top.html"},
        {L"file://elsewhere/pages/top.html", ""},
        {L"http://127.0.0.1/top.html", ""},
        {L"pages/top.html", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.path), host::PageLoader::localPath(c.url)) << c.url;
}

} // namespace
