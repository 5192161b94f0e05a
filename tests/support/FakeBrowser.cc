/*
 * Implements COM-style fakes of a browser tab, so that tests can hand them to code expecting real
 * browser objects and raise events at it. A browser owns its documents, a document owns its page
 * window and an element owns its document, while a document points back to its browser without
 * owning it, which avoids a cycle. Interfaces and connection points are handed out with a
 * reference added for the caller. The fire methods pack their arguments into VARIANTs and send
 * them through the connection point of the top browser, the document or the page window.
 */
#include "support/FakeBrowser.h"

#include <vector>

namespace tesvara::test {

using namespace shim;

namespace {

HRESULT refuse(void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

// Interface must be the exact type the caller asked for: the pointer travels through void*, so no
// base class adjustment can happen later. That is why callers cast before passing `this`.
template <class Interface>
HRESULT give(Interface* part, void** object)
{
    part->AddRef();
    *object = part;
    return S_OK;
}

// A null point counts as not offered. Frame browsers rely on this, as their `events` is null.
HRESULT pointFor(REFIID asked, REFIID offered, DispatchConnectionPoint* point, IConnectionPoint** out)
{
    if (asked != offered || !point) {
        *out = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    point->AddRef();
    *out = point;
    return S_OK;
}

// Borrows the object without adding a reference, so the object must outlive the call that uses the
// value, and the value must not be passed to VariantClear.
VARIANT dispatchArgument(IDispatch* object)
{
    VARIANT value;
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
    return value;
}

// Raises the event with the arguments given first to last.
void fire(DispatchConnectionPoint& point, DISPID id, std::vector<VARIANT> firstToLast)
{
    // IDispatch takes its arguments last to first: for {browser, url}, element 0 is the url and
    // element 1 the browser.
    std::vector<VARIANT> reversed(firstToLast.rbegin(), firstToLast.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    point.fire(id, &params);
}

void fireElementEvent(DispatchConnectionPoint& point, DISPID id, IHTMLElement* element)
{
    // Holds the event object for the length of the call; a handler that wants it longer needs its
    // own reference.
    const boost::intrusive_ptr<FakeEventObject> event(new FakeEventObject(element));
    fire(point, id, {dispatchArgument(static_cast<IHTMLEventObj*>(event.get()))});
}

} // namespace

// --- Page window ---------------------------------------------------------------

FakePageWindow::FakePageWindow() : events(DispatchConnectionPoint::create()) {}

HRESULT FakePageWindow::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered through the same base every time, as COM compares IUnknown pointers to
    // tell whether two interfaces belong to one object. The other fakes do likewise.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLWindow2)
        return give(static_cast<IHTMLWindow2*>(this), object);
    if (iid == IID_IConnectionPointContainer)
        return give(static_cast<IConnectionPointContainer*>(this), object);
    return refuse(object);
}

HRESULT FakePageWindow::get_document(IHTMLDocument2** document)
{
    *document = nullptr;
    return E_NOTIMPL;
}

HRESULT FakePageWindow::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return pointFor(iid, DIID_HTMLWindowEvents2, events.get(), point);
}

// --- Document --------------------------------------------------------------------

FakeDocument::FakeDocument(FakeBrowser* browser_, const std::wstring& url_)
    : events(DispatchConnectionPoint::create()), window(new FakePageWindow), browser(browser_), url(url_)
{
}

HRESULT FakeDocument::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2)
        return give(static_cast<IHTMLDocument2*>(this), object);
    if (iid == IID_IServiceProvider)
        return give(static_cast<IServiceProvider*>(this), object);
    if (iid == IID_IConnectionPointContainer)
        return give(static_cast<IConnectionPointContainer*>(this), object);
    return refuse(object);
}

HRESULT FakeDocument::get_parentWindow(IHTMLWindow2** parent)
{
    return give(static_cast<IHTMLWindow2*>(window.get()), reinterpret_cast<void**>(parent));
}

HRESULT FakeDocument::get_URL(BSTR* text)
{
    *text = SysAllocString(url.c_str());
    return S_OK;
}

HRESULT FakeDocument::QueryService(REFGUID service, REFIID iid, void** object)
{
    // The browser pointer is null once the browser object has been destroyed, and the query is
    // then refused.
    if (service != SID_SWebBrowserApp || !browser)
        return refuse(object);
    return browser->QueryInterface(iid, object);
}

HRESULT FakeDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return pointFor(iid, DIID_HTMLDocumentEvents2, events.get(), point);
}

void FakeDocument::fireMouseOver(IHTMLElement* element)
{
    fireElementEvent(*events, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, element);
}

void FakeDocument::fireMouseOut(IHTMLElement* element)
{
    fireElementEvent(*events, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, element);
}

// Focus is raised on the page window's connection point, not on the document's, so a listener has
// to be connected there.
void FakeDocument::fireFocus()
{
    fire(*window->events, DISPID_HTMLWINDOWEVENTS2_ONFOCUS, {});
}

// --- Element and event object --------------------------------------------------

FakeElement::FakeElement(FakeDocument* document_, const std::wstring& tag_) : document(document_), tag(tag_) {}

HRESULT FakeElement::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement)
        return give(static_cast<IHTMLElement*>(this), object);
    return refuse(object);
}

HRESULT FakeElement::get_tagName(BSTR* name)
{
    *name = SysAllocString(tag.c_str());
    return S_OK;
}

// Cast by way of IHTMLDocument2 to give the same IDispatch pointer that the document's
// QueryInterface answers.
HRESULT FakeElement::get_document(IDispatch** answer)
{
    return give(static_cast<IDispatch*>(static_cast<IHTMLDocument2*>(document.get())),
                reinterpret_cast<void**>(answer));
}

HRESULT FakeEventObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLEventObj)
        return give(static_cast<IHTMLEventObj*>(this), object);
    return refuse(object);
}

// An event without a source element still succeeds, with a null element.
HRESULT FakeEventObject::get_srcElement(IHTMLElement** element)
{
    *element = source.get();
    if (source)
        source->AddRef();
    return S_OK;
}

// --- Browser object ----------------------------------------------------------------

boost::intrusive_ptr<FakeBrowser> FakeBrowser::createTop(HWND window)
{
    return boost::intrusive_ptr<FakeBrowser>(new FakeBrowser(nullptr, window));
}

boost::intrusive_ptr<FakeBrowser> FakeBrowser::createFrame(FakeBrowser* top)
{
    return boost::intrusive_ptr<FakeBrowser>(new FakeBrowser(top, top->window));
}

// A top browser is its own `top` but holds no reference to itself, which would keep it alive for
// good. A frame holds one in topHeld_, so its raw `top` pointer stays valid.
FakeBrowser::FakeBrowser(FakeBrowser* top_, HWND window_)
    : top(top_ ? top_ : this), window(window_), events(top_ ? nullptr : DispatchConnectionPoint::create()),
      topHeld_(top_)
{
}

// Documents may outlive the browser through references held elsewhere, so each one ever shown has
// its back pointer cleared. The stored VARIANTs are freed by hand because the map does not do it.
FakeBrowser::~FakeBrowser()
{
    for (const boost::intrusive_ptr<FakeDocument>& shown : shown_)
        shown->browser = nullptr;
    for (auto& property : properties)
        VariantClear(&property.second);
}

HRESULT FakeBrowser::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser2)
        return give(static_cast<IWebBrowser2*>(this), object);
    if (iid == IID_IServiceProvider)
        return give(static_cast<IServiceProvider*>(this), object);
    if (iid == IID_IConnectionPointContainer)
        return give(static_cast<IConnectionPointContainer*>(this), object);
    if (iid == IID_IOleWindow)
        return give(static_cast<IOleWindow*>(this), object);
    return refuse(object);
}

// With no document shown yet, the call succeeds and answers null.
HRESULT FakeBrowser::get_Document(IDispatch** answer)
{
    *answer = document ? static_cast<IHTMLDocument2*>(document.get()) : nullptr;
    if (*answer)
        (*answer)->AddRef();
    return S_OK;
}

HRESULT FakeBrowser::get_LocationURL(BSTR* url)
{
    *url = document ? SysAllocString(document->url.c_str()) : nullptr;
    return S_OK;
}

HRESULT FakeBrowser::GetProperty(BSTR name, VARIANT* value)
{
    // Initialised first, so a property that was never set reads as VT_EMPTY with S_OK.
    VariantInit(value);
    auto found = properties.find(name ? name : L"");
    return found == properties.end() ? S_OK : VariantCopy(value, &found->second);
}

HRESULT FakeBrowser::PutProperty(BSTR name, VARIANT value)
{
    // Counts calls rather than changes: writing the same value twice adds two.
    ++propertyWrites;
    auto stored = properties.find(name ? name : L"");
    if (stored == properties.end()) {
        // VariantCopy clears its destination before copying, so a new entry must start as a valid
        // empty VARIANT.
        VARIANT empty;
        VariantInit(&empty);
        stored = properties.emplace(name ? name : L"", empty).first;
    }
    // Frees the value it replaces.
    return VariantCopy(&stored->second, &value);
}

// Only records the request: the shown document stays as it is and no event is raised. Flags that
// are absent or not VT_I4 are recorded as 0.
HRESULT FakeBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*)
{
    if (!url || url->vt != VT_BSTR)
        return E_INVALIDARG;
    navigations.emplace_back(url->bstrVal ? url->bstrVal : L"", flags && flags->vt == VT_I4 ? flags->lVal : 0);
    return S_OK;
}

HRESULT FakeBrowser::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return pointFor(iid, DIID_DWebBrowserEvents2, events.get(), point);
}

HRESULT FakeBrowser::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (service == SID_STopLevelBrowser)
        return top->QueryInterface(iid, object);
    if (service == SID_SWebBrowserApp)
        return QueryInterface(iid, object);
    // Answered by the top browser, whose window a frame shares.
    if (service == SID_SShellBrowser && window && iid == IID_IOleWindow)
        return top->QueryInterface(iid, object);
    return refuse(object);
}

HRESULT FakeBrowser::GetWindow(HWND* answer)
{
    *answer = window;
    return window ? S_OK : E_FAIL;
}

// Earlier documents stay in shown_, so pointers returned before remain valid for the browser's
// life and their events can still be fired.
FakeDocument* FakeBrowser::show(const std::wstring& url)
{
    document.reset(new FakeDocument(this, url));
    shown_.push_back(document);
    return document.get();
}

// Call this on the top browser, as a frame has no `events`; the argument says which browser
// completed. Without a document the URL sent is empty.
void FakeBrowser::fireDocumentComplete(FakeBrowser* browser)
{
    VARIANT url;
    url.vt = VT_BSTR;
    url.bstrVal = SysAllocString(browser->document ? browser->document->url.c_str() : L"");
    VARIANT urlArgument;
    urlArgument.vt = VT_BYREF | VT_VARIANT;
    urlArgument.pvarVal = &url;
    fire(*events, DISPID_DOCUMENTCOMPLETE, {dispatchArgument(static_cast<IWebBrowser2*>(browser)), urlArgument});
    // The string belongs to this method and is freed only after the handlers have run, since the
    // argument merely pointed to it.
    VariantClear(&url);
}

bool FakeBrowser::fireBeforeNavigate(FakeBrowser* browser, const std::wstring& target)
{
    VARIANT url;
    url.vt = VT_BSTR;
    url.bstrVal = SysAllocString(target.c_str());
    VARIANT empty;
    VariantInit(&empty);
    VARIANT byRefUrl, byRefEmpty;
    byRefUrl.vt = byRefEmpty.vt = VT_BYREF | VT_VARIANT;
    byRefUrl.pvarVal = &url;
    byRefEmpty.pvarVal = &empty;
    // Starts as true, so a false result shows that a handler wrote to it.
    VARIANT_BOOL cancel = VARIANT_TRUE;
    VARIANT cancelArgument;
    cancelArgument.vt = VT_BYREF | VT_BOOL;
    cancelArgument.pboolVal = &cancel;
    // Seven arguments, reversed by fire: Cancel lands at element 0, the URL at 5 and the browser
    // at 6. The four between share one empty VARIANT.
    fire(*events, DISPID_BEFORENAVIGATE2,
         {dispatchArgument(static_cast<IWebBrowser2*>(browser)), byRefUrl, byRefEmpty, byRefEmpty, byRefEmpty,
          byRefEmpty, cancelArgument});
    VariantClear(&url);
    return cancel == VARIANT_TRUE;
}

void FakeBrowser::fireWindowStateChanged(LONG flags, LONG validMask)
{
    VARIANT first, second;
    first.vt = second.vt = VT_I4;
    first.lVal = flags;
    second.lVal = validMask;
    fire(*events, DISPID_WINDOWSTATECHANGED, {first, second});
}

void FakeBrowser::fireQuit()
{
    fire(*events, DISPID_ONQUIT, {});
}

// --- Framed picture -------------------------------------------------------------

namespace {

boost::intrusive_ptr<IHTMLElement> elementById(LiveDocument& page, const wchar_t* id)
{
    BSTR name = SysAllocString(id);
    IHTMLElement* element = nullptr;
    page.getElementById(name, &element);
    SysFreeString(name);
    // The false takes over the reference that getElementById returned instead of adding a second
    // one, which would leak the element.
    return boost::intrusive_ptr<IHTMLElement>(element, false);
}

} // namespace

FramedPicture::FramedPicture()
    : outer(LiveDocument::fromHtml("<html><body><iframe id=f data-rect='100,40,300,200'></iframe></body></html>")),
      inner(LiveDocument::fromHtml("<html><body><img id=pic data-rect='5,6,20,10'></body></html>")),
      frame(elementById(*outer, L"f")), picture(elementById(*inner, L"pic"))
{
    // Runs after the initialisers, as it needs both pages and the iframe element found in the
    // outer one.
    inner->showInFrame(frame.get());
}

} // namespace tesvara::test
