// test-labels: platform-browser
#include "platform/ie/CBrowserEventCatcher.h"

#include "platform/shim/ieframe/WebBrowser.h"
#include "support/FakeBrowser.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::FakeBrowser;
using tesvara::test::FakeDocument;
using tesvara::test::FakeElement;
using tesvara::test::FakeEventObject;

namespace {

// Calls the event sink the way a browser does and compares what a recording handler wrote down.
// Catcher makes a sink with a handler of its own, Arguments turns a readable argument list into
// the order Invoke expects, and the small helpers build the VARIANTs. The first tests call Invoke
// directly; the later ones subscribe the sink with adviseEvents to a fake browser, document and
// window and count the sinks as the subscriptions end. The sink reaches its handler by raw
// pointer, so the handler has to outlive the subscriptions.
template <class Interface>
boost::intrusive_ptr<Interface> adopt(void* object)
{
    // The false takes over the reference that QueryInterface or create already added; counting
    // once more would keep the object alive for good.
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(object), false);
}

// Writes down each call as text.
struct RecordingHandler final : CBrowserEventHandler {
    // One entry a call, in order of arrival, so comparing the whole list also shows that nothing
    // extra was called.
    std::vector<std::string> calls;
    bool cancelAnswer = false;
    // Runs after "quit" is written down, so it may take the sink's subscriptions apart without
    // losing the record.
    std::function<void()> onQuit;

    // Tells only null from not null; the pointer is neither followed nor kept, so any object can
    // play the browser.
    static std::string name(const void* object) { return object ? "object" : "none"; }

    void documentComplete(IDispatch* browser, const std::wstring& url) override
    {
        // Narrows the address character by character, which is enough for the plain ASCII
        // addresses used here.
        calls.push_back("documentComplete " + name(browser) + " " + std::string(url.begin(), url.end()));
    }
    void beforeNavigate(IDispatch* browser, const std::wstring& url, bool& cancel) override
    {
        calls.push_back("beforeNavigate " + name(browser) + " " + std::string(url.begin(), url.end()));
        cancel = cancelAnswer;
    }
    void windowVisibilityChanged(bool visible) override
    {
        calls.push_back(visible ? "visible" : "hidden");
    }
    void quit() override
    {
        calls.push_back("quit");
        // Calling an empty std::function throws, and most tests leave this one unset.
        if (onQuit)
            onQuit();
    }
    void mouseOver(IHTMLElement* element) override { calls.push_back("mouseOver " + name(element)); }
    void mouseOut(IHTMLElement* element) override { calls.push_back("mouseOut " + name(element)); }
    void windowFocus() override { calls.push_back("focus"); }
};

// Arguments given first to last; Invoke receives them last first.
struct Arguments {
    // Held in reversed order. params() points into this vector, so it must stay unchanged and
    // alive until Invoke returns.
    std::vector<VARIANT> values;

    // {browser, url} is stored as {url, browser}: the url at index 0, the browser at index 1. The
    // copies are shallow, so a string in them still belongs to the test.
    explicit Arguments(std::vector<VARIANT> firstToLast) : values(firstToLast.rbegin(), firstToLast.rend()) {}
    DISPPARAMS params() { return DISPPARAMS{values.empty() ? nullptr : values.data(), nullptr, UINT(values.size()), 0}; }
};

VARIANT integer(LONG value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The VARIANT borrows the object without adding a reference, so it must not go through
// VariantClear, which would release one that was never taken.
VARIANT dispatch(IDispatch* object)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// Wraps a pointer to the caller's VARIANT, which has to live until the call is over.
VARIANT byRef(VARIANT* value)
{
    VARIANT v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = value;
    return v;
}

VARIANT empty()
{
    VARIANT v;
    VariantInit(&v);
    return v;
}

// Members are destroyed in reverse order: both interface pointers let the sink go before the
// handler it was given disappears.
struct Catcher {
    RecordingHandler handler;
    boost::intrusive_ptr<ICatcherControls> controls;
    boost::intrusive_ptr<IDispatch> sink;

    Catcher()
    {
        ICatcherControls* made = nullptr;
        EXPECT_EQ(CBrowserEventCatcher::create(&handler, &made), S_OK);
        // create hands over one reference, which controls now owns; sink gets a second one from
        // QueryInterface.
        controls.reset(made, false);
        void* object = nullptr;
        EXPECT_EQ(controls->QueryInterface(IID_IDispatch, &object), S_OK);
        sink = adopt<IDispatch>(object);
    }
    HRESULT invoke(DISPID id, Arguments& arguments)
    {
        DISPPARAMS params = arguments.params();
        return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
};

} // namespace

// COM identity: whichever part is asked, IUnknown has to be one and the same pointer, here that of
// the IDispatch part.
TEST(CBrowserEventCatcher, AnswersTheSinkAndItsControlsAsOneObject)
{
    Catcher catcher;
    void* object = nullptr;
    ASSERT_EQ(catcher.sink->QueryInterface(IID_IUnknown, &object), S_OK);
    boost::intrusive_ptr<IUnknown> unknown = adopt<IUnknown>(object);
    EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(catcher.sink.get()));
    ASSERT_EQ(catcher.sink->QueryInterface(IID_ICatcherControls, &object), S_OK);
    EXPECT_EQ(adopt<ICatcherControls>(object), catcher.controls);
    // The sink refuses even the browser's own event interface, so events have to come in through
    // plain IDispatch.
    for (const IID& refused : {DIID_DWebBrowserEvents2, IID_IConnectionPointContainer}) {
        // Any non-null value will do: the null afterwards then proves that a refusal clears the
        // out pointer.
        object = &object;
        EXPECT_EQ(catcher.sink->QueryInterface(refused, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    UINT count = 9;
    EXPECT_EQ(catcher.sink->GetTypeInfoCount(&count), E_NOTIMPL);
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"DocumentComplete");
    EXPECT_EQ(catcher.sink->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);

    // The handler given at creation stays.
    RecordingHandler other;
    // A second handler is ignored while the first is set, so the quit below reaches only the
    // first.
    catcher.controls->setHandler(&other);
    Arguments none({});
    catcher.invoke(DISPID_ONQUIT, none);
    EXPECT_EQ(catcher.handler.calls, std::vector<std::string>{"quit"});
    EXPECT_TRUE(other.calls.empty());
}

// Arguments are taken by position from the end of the array: the first
// argument is the last element.
TEST(CBrowserEventCatcher, EventsReachTheHandlerWithTheirArgumentsByPosition)
{
    boost::intrusive_ptr<FakeBrowser> page = FakeBrowser::createTop(nullptr);
    FakeDocument* document = page->show(L"http://a.example/");
    // One event object has the picture as its source element and the other has none, which gives
    // "object" and "none" below.
    boost::intrusive_ptr<FakeElement> picture(new FakeElement(document, L"IMG"));
    boost::intrusive_ptr<FakeEventObject> overPicture(new FakeEventObject(picture.get()));
    boost::intrusive_ptr<FakeEventObject> overNothing(new FakeEventObject(nullptr));

    // The string is passed both directly and through a reference; since the table holds shallow
    // copies, it is freed once, after the last use.
    VARIANT url = empty();
    url.vt = VT_BSTR;
    url.bstrVal = SysAllocString(L"http://a.example/");

    struct Case {
        const char* what;
        DISPID id;
        std::vector<VARIANT> arguments;
        std::vector<std::string> calls;
    };
    // For the window state the first number holds the flags and the second says which of them are
    // valid. With (3, 3) the visibility bit 1 is valid and set: visible. With (2, 1) it is valid
    // but clear: hidden. With (1, 2) it is set but not valid, so nothing is reported.
    const Case cases[] = {
        {"document complete", DISPID_DOCUMENTCOMPLETE, {dispatch(static_cast<IWebBrowser2*>(page.get())), byRef(&url)},
         {"documentComplete object http://a.example/"}},
        {"document complete of no browser", DISPID_DOCUMENTCOMPLETE, {empty(), url}, {"documentComplete none http://a.example/"}},
        {"too few arguments", DISPID_DOCUMENTCOMPLETE, {dispatch(static_cast<IWebBrowser2*>(page.get()))}, {}},
        {"shown", DISPID_WINDOWSTATECHANGED, {integer(3), integer(3)}, {"visible"}},
        {"hidden", DISPID_WINDOWSTATECHANGED, {integer(2), integer(1)}, {"hidden"}},
        {"visibility not among the valid flags", DISPID_WINDOWSTATECHANGED, {integer(1), integer(2)}, {}},
        {"quit", DISPID_ONQUIT, {}, {"quit"}},
        {"mouse over", DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, {dispatch(static_cast<IHTMLEventObj*>(overPicture.get()))}, {"mouseOver object"}},
        {"mouse over nothing", DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, {dispatch(static_cast<IHTMLEventObj*>(overNothing.get()))}, {"mouseOver none"}},
        {"mouse out", DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, {dispatch(static_cast<IHTMLEventObj*>(overPicture.get()))}, {"mouseOut object"}},
        {"mouse out without an event object", DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, {empty()}, {"mouseOut none"}},
        {"focus", DISPID_HTMLWINDOWEVENTS2_ONFOCUS, {}, {"focus"}},
        {"another event", 271, {integer(1), integer(1)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Catcher catcher;
        Arguments arguments(c.arguments);
        // Ignored events, such as an unknown id or a missing argument, also answer S_OK; only the
        // empty call list tells them apart.
        EXPECT_EQ(catcher.invoke(c.id, arguments), S_OK);
        EXPECT_EQ(catcher.handler.calls, c.calls);
    }
    Catcher catcher;
    // Without any argument block, an event that needs arguments is dropped rather than read
    // through the null pointer.
    EXPECT_EQ(catcher.sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr,
                                   nullptr),
              S_OK);
    EXPECT_TRUE(catcher.handler.calls.empty());
    VariantClear(&url);
}

TEST(CBrowserEventCatcher, BeforeNavigateWritesTheHandlersAnswerIntoCancel)
{
    for (bool answer : {false, true}) {
        Catcher catcher;
        catcher.handler.cancelAnswer = answer;
        VARIANT url = empty();
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(L"http://b.example/next");
        // Starts as the opposite of the expected answer, so a flag left untouched fails in both
        // rounds.
        VARIANT_BOOL cancel = answer ? VARIANT_FALSE : VARIANT_TRUE;
        VARIANT cancelArgument = empty();
        cancelArgument.vt = VT_BYREF | VT_BOOL;
        cancelArgument.pboolVal = &cancel;
        VARIANT flags = integer(0), unused = empty();
        // Seven arguments, reversed by Arguments: the cancel flag lands at index 0, the url at 5
        // and the browser at 6. The sink itself stands in for the browser, since only a non-null
        // object is needed.
        Arguments arguments({dispatch(catcher.sink.get()), byRef(&url), byRef(&flags), byRef(&unused),
                             byRef(&unused), byRef(&unused), cancelArgument});
        EXPECT_EQ(catcher.invoke(DISPID_BEFORENAVIGATE2, arguments), S_OK);
        EXPECT_EQ(catcher.handler.calls, std::vector<std::string>{"beforeNavigate object http://b.example/next"});
        // VARIANT_TRUE is -1, so writing a plain C++ true, which is 1, would not pass.
        EXPECT_EQ(cancel, answer ? VARIANT_TRUE : VARIANT_FALSE);
        VariantClear(&url);
    }
}

TEST(CBrowserEventCatcher, SubscriptionsGoToTheirListsAndEndLatestFirst)
{
    Catcher catcher;
    boost::intrusive_ptr<FakeBrowser> browser = FakeBrowser::createTop(nullptr);
    boost::intrusive_ptr<FakeDocument> document(browser->show(L"http://c.example/"));
    boost::intrusive_ptr<IHTMLWindow2> window(document->window);
    DispatchConnectionPoint& browserEvents = *browser->events;
    DispatchConnectionPoint& documentEvents = *document->events;
    DispatchConnectionPoint& windowEvents = *document->window->events;

    IUnknown* const browserObject = static_cast<IWebBrowser2*>(browser.get());
    IUnknown* const documentObject = static_cast<IHTMLDocument2*>(document.get());
    // The same sink is subscribed twice to the browser, with the last argument true and then
    // false. unadviseListed later ends one of the two and unadviseBrowser the other.
    EXPECT_EQ(adviseEvents(browserObject, DIID_DWebBrowserEvents2, catcher.controls.get(), true), S_OK);
    EXPECT_EQ(adviseEvents(browserObject, DIID_DWebBrowserEvents2, catcher.controls.get(), false), S_OK);
    EXPECT_EQ(adviseEvents(documentObject, DIID_HTMLDocumentEvents2, catcher.controls.get(), false), S_OK);
    EXPECT_EQ(adviseEvents(window.get(), DIID_HTMLWindowEvents2, catcher.controls.get(), true), S_OK);
    // Two ways to fail: the window has connection points but none for document events, while the
    // sink is no connection point container at all. Neither attempt may leave a subscription
    // behind, as the counts below show.
    EXPECT_EQ(adviseEvents(window.get(), DIID_HTMLDocumentEvents2, catcher.controls.get(), false),
              CONNECT_E_NOCONNECTION);
    EXPECT_EQ(adviseEvents(catcher.sink.get(), DIID_HTMLDocumentEvents2, catcher.controls.get(), false),
              E_NOINTERFACE);
    EXPECT_EQ(browserEvents.sinkCount(), 2u);
    EXPECT_EQ(documentEvents.sinkCount(), 1u);
    EXPECT_EQ(windowEvents.sinkCount(), 1u);

    // Both page connections end together; the browser's stay.
    catcher.controls->unadviseHtml();
    EXPECT_EQ(documentEvents.sinkCount(), 0u);
    EXPECT_EQ(windowEvents.sinkCount(), 0u);
    EXPECT_EQ(browserEvents.sinkCount(), 2u);
    catcher.controls->unadviseListed();
    EXPECT_EQ(browserEvents.sinkCount(), 1u);
    // One sink is left, so the handler hears one quit; with both subscriptions still there it
    // would be called twice.
    browserEvents.fire(DISPID_ONQUIT, nullptr);
    EXPECT_EQ(catcher.handler.calls, std::vector<std::string>{"quit"});

    // Ending the browser connection also forgets the handler: an event still
    // delivered (here straight to the sink) reaches nobody.
    catcher.controls->unadviseBrowser();
    EXPECT_EQ(browserEvents.sinkCount(), 0u);
    Arguments none({});
    catcher.invoke(DISPID_ONQUIT, none);
    // Still the one quit from before.
    EXPECT_EQ(catcher.handler.calls.size(), 1u);
}

// A tab quits from inside the browser's quit event: the sink ends its own
// subscription while being called, and stays alive to the end of the call.
TEST(CBrowserEventCatcher, AHandlerMayEndTheSubscriptionsFromInsideAnEvent)
{
    boost::intrusive_ptr<FakeBrowser> browser = FakeBrowser::createTop(nullptr);
    DispatchConnectionPoint& browserEvents = *browser->events;
    RecordingHandler* handler = new RecordingHandler;
    // Kept as a raw pointer because the callback releases this reference by hand; a smart pointer
    // would release it a second time.
    ICatcherControls* made = nullptr;
    ASSERT_EQ(CBrowserEventCatcher::create(handler, &made), S_OK);
    ASSERT_EQ(adviseEvents(static_cast<IWebBrowser2*>(browser.get()), DIID_DWebBrowserEvents2, made, true), S_OK);
    // After these two calls neither the browser nor the test holds the sink, although its Invoke
    // is still running. The call needs a reference of its own, or it would return into a destroyed
    // object.
    handler->onQuit = [&] {
        made->unadviseBrowser();
        made->Release();
    };
    browserEvents.fire(DISPID_ONQUIT, nullptr);
    EXPECT_EQ(browserEvents.sinkCount(), 0u);
    EXPECT_EQ(handler->calls, std::vector<std::string>{"quit"});
    // Deleted last: the sink calls it during the event, and its record is read afterwards.
    delete handler;
}
