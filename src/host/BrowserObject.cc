/*
 * Serves a tab's pages and frames to COM callers. Calls that read or change page state pass
 * through onTab, which runs them at once on the tab's thread or carries them there; what they read
 * comes back in a shared Answer, and the caller's thread then fills its own out-parameter. Calls
 * that need only fixed members and the atomic closed_ answer on whatever thread they arrive. A
 * parent holds its frames and each frame holds the top browser, so close must run to break that
 * circle, after which the entry points that look at closed_ refuse.
 */
#include "host/BrowserObject.h"

#include "host/BrowserTab.h"
#include "host/TabThread.h"
#include "platform/shim/msg/UserInput.h"

#include <boost/make_shared.hpp>

namespace tesvara::host {

using namespace shim;

namespace {

// A null BSTR gives empty text, since SysStringLen of null is 0. The length comes from the BSTR
// itself, so text with a null character inside is kept whole.
std::wstring textOf(BSTR text) { return std::wstring(text ? text : L"", SysStringLen(text)); }

// The value of a navigation argument, looking through a reference.
const VARIANT* valueOf(const VARIANT* argument)
{
    // Each pass follows one reference, so a reference to a reference is resolved too. A null
    // pointer anywhere along the chain ends the loop and comes back as null, which callers must
    // test.
    while (argument && argument->vt == (VT_BYREF | VT_VARIANT))
        argument = argument->pvarVal;
    return argument;
}

// What a carried call fills in; it outlives a caller that gave up waiting.
struct Answer {
    HRESULT result = RPC_E_DISCONNECTED;
    std::wstring text;
    VARIANT value;
    boost::intrusive_ptr<IUnknown> object;

    // The value starts as VT_EMPTY, so the destructor may clear it even when the carried call
    // never ran. Code that moves the value out must reset it with VariantInit, or it would be
    // freed twice.
    Answer() { VariantInit(&value); }
    ~Answer() { VariantClear(&value); }
};

} // namespace

boost::intrusive_ptr<BrowserObject> BrowserObject::create(const boost::weak_ptr<BrowserTab>& tab,
                                                          const boost::shared_ptr<TabThread>& thread,
                                                          BrowserObject* top, HWND window)
{
    return boost::intrusive_ptr<BrowserObject>(new BrowserObject(tab, thread, top, window));
}

// Only the top browser makes a connection point. A frame leaves events_ null and reaches the top's
// point through events().
BrowserObject::BrowserObject(const boost::weak_ptr<BrowserTab>& tab, const boost::shared_ptr<TabThread>& thread,
                             BrowserObject* top, HWND window)
    : tab_(tab),
      thread_(thread),
      top_(top),
      window_(window),
      events_(top ? nullptr : DispatchConnectionPoint::create())
{
}

BrowserObject::~BrowserObject()
{
    // The map holds raw VARIANTs and would drop them without freeing their strings or releasing
    // their objects. After close() the map is empty and this does nothing.
    for (auto& property : properties_)
        VariantClear(&property.second);
}

template <class Call>
HRESULT BrowserObject::onTab(const Call& call)
{
    if (closed_)
        return RPC_E_DISCONNECTED;
    // Callers already on the tab's thread, such as event handlers, run the call in place instead
    // of queueing it behind the work they are part of.
    if (thread_->isCurrentThread())
        return call();
    // The result is shared and the call copied, because the carried lambda may run after this
    // function returned. It looks at closed_ again there, since a close may have been queued ahead
    // of it.
    const auto result = boost::make_shared<HRESULT>(RPC_E_DISCONNECTED);
    const boost::intrusive_ptr<BrowserObject> self(this);
    if (!thread_->call([self, result, call] { *result = self->closed_ ? RPC_E_DISCONNECTED : call(); }))
        return RPC_E_DISCONNECTED;
    return *result;
}

void BrowserObject::show(const boost::intrusive_ptr<LiveDocument>& document, const std::wstring& url)
{
    // Frames are closed, not just dropped: a helper may still hold one, and its calls must then
    // fail instead of reaching a page that was left.
    for (const auto& frame : frames_)
        frame->close();
    frames_.clear();
    // The page left behind keeps naming this browser, as the helper object
    // that reports its departure expects.
    document_ = document;
    // A null document is accepted and leaves the browser without a page.
    if (document_)
        document_->setContainer(this);
    url_ = url;
}

void BrowserObject::addFrame(const boost::intrusive_ptr<BrowserObject>& frame) { frames_.push_back(frame); }

// At most one step: a frame asks the top browser, whose own top_ is null, so events_ is
// dereferenced only where it was created.
DispatchConnectionPoint& BrowserObject::events() { return top_ ? top_->events() : *events_; }

void BrowserObject::close()
{
    // Set first, so that calls arriving from other threads during the teardown are refused. A
    // second close finds empty lists and a null document and changes nothing.
    closed_ = true;
    for (const auto& frame : frames_)
        frame->close();
    frames_.clear();
    // The sinks go with the objects they listened to.
    if (events_)
        events_->unadviseAll();
    // Others may still hold the document, so its sinks and its pointer back to this browser are
    // removed before the reference is let go.
    if (document_) {
        document_->documentEvents().unadviseAll();
        document_->windowEvents().unadviseAll();
        document_->setContainer(nullptr);
    }
    document_.reset();
    for (auto& property : properties_)
        VariantClear(&property.second);
    properties_.clear();
}

HRESULT BrowserObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered with the same base pointer every time, as COM identity requires. The
    // class has several IUnknown bases, so a plain cast would be ambiguous.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser2)
        *object = static_cast<IWebBrowser2*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IServiceProvider)
        *object = static_cast<IServiceProvider*>(this);
    else if (iid == IID_IOleWindow)
        *object = static_cast<IOleWindow*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG BrowserObject::AddRef() { return refs_.addRef(); }

ULONG BrowserObject::Release()
{
    // The count is kept in a local because refs_ is gone once the object deletes itself.
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT BrowserObject::get_Document(IDispatch** document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    const auto answer = boost::make_shared<Answer>();
    // The lambda takes a counted reference on the tab's thread, so the document stays alive while
    // the caller's thread asks it for an interface, even if the tab shows another page meanwhile.
    const HRESULT result = onTab([this, answer] {
        if (document_)
            answer->object = static_cast<IHTMLDocument2*>(document_.get());
        return S_OK;
    });
    // Without a document the result is S_OK and *document stays null, so callers must test both.
    if (FAILED(result) || !answer->object)
        return result;
    // The page's own objects on its thread, proxies elsewhere.
    void* bound = nullptr;
    if (FAILED(answer->object->QueryInterface(IID_IApartmentBound, &bound)) || !bound)
        return answer->object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(document));
    // The false argument takes over the reference QueryInterface already added, instead of adding
    // a second.
    const boost::intrusive_ptr<IApartmentBound> owner(static_cast<IApartmentBound*>(bound), false);
    return owner->interfaceForCaller(IID_IDispatch, reinterpret_cast<void**>(document));
}

HRESULT BrowserObject::get_LocationURL(BSTR* url)
{
    if (!url)
        return E_POINTER;
    *url = nullptr;
    const auto answer = boost::make_shared<Answer>();
    const HRESULT result = onTab([this, answer] {
        answer->text = url_;
        return S_OK;
    });
    if (FAILED(result))
        return result;
    *url = SysAllocStringLen(answer->text.data(), static_cast<UINT>(answer->text.size()));
    // A null string is an error only when there was text to copy.
    return *url || answer->text.empty() ? S_OK : E_OUTOFMEMORY;
}

HRESULT BrowserObject::GetProperty(BSTR name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    // The caller gets VT_EMPTY on failure, and also, with S_OK, for a name that was never put.
    VariantInit(value);
    const std::wstring key = textOf(name);
    const auto answer = boost::make_shared<Answer>();
    const HRESULT result = onTab([this, key, answer] {
        const auto found = properties_.find(key);
        return found == properties_.end() ? S_OK : VariantCopy(&answer->value, &found->second);
    });
    if (FAILED(result))
        return result;
    *value = answer->value;
    // Ownership has passed to the caller. Without this reset the Answer would free the same string
    // or object when it goes.
    VariantInit(&answer->value);
    return S_OK;
}

HRESULT BrowserObject::PutProperty(BSTR name, VARIANT value)
{
    const std::wstring key = textOf(name);
    const auto answer = boost::make_shared<Answer>();
    // Copied on the caller's thread before the call is carried, since the caller's own value need
    // not outlive this function.
    const HRESULT copied = VariantCopy(&answer->value, &value);
    if (FAILED(copied))
        return copied;
    return onTab([this, key, answer] {
        // A new name starts with an empty slot; an old one has its value freed before being
        // overwritten. The copy then moves into the slot and the Answer gives it up.
        VARIANT& slot = properties_[key];
        VariantClear(&slot);
        slot = answer->value;
        VariantInit(&answer->value);
        return S_OK;
    });
}

HRESULT BrowserObject::Navigate2(VARIANT* url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*)
{
    const VARIANT* address = valueOf(url);
    if (!address || address->vt != VT_BSTR)
        return E_INVALIDARG;
    const std::wstring target = textOf(address->bstrVal);
    const VARIANT* given = valueOf(flags);
    // Flags that are absent or not VT_I4 count as 0, which navigates this browser.
    const LONG options = given && given->vt == VT_I4 ? given->lVal : 0;
    // Read on the caller's thread: the tab's thread answers no input of its.
    const bool fromUser = isAnsweringUserInput();
    const boost::intrusive_ptr<BrowserObject> self(this);
    return onTab([self, target, options, fromUser] {
        // The tab is held weakly, so a browser object kept by a helper does not keep its tab
        // alive.
        const boost::shared_ptr<BrowserTab> tab = self->tab_.lock();
        if (!tab)
            return RPC_E_DISCONNECTED;
        // The browser hears of the link before any tab is opened or load queued.
        tab->linkOpened(target, fromUser);
        if (options & navOpenInNewTab)
            return tab->openTab(target, (options & navOpenInBackgroundTab) != 0) ? S_OK : E_FAIL;
        // The load is posted, so it starts after the handler that called this has returned. It
        // holds self until then.
        tab->navigateLater(self, target);
        return S_OK;
    });
}

HRESULT BrowserObject::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (closed_)
        return RPC_E_DISCONNECTED;
    // Other event interfaces are refused, and *point is already null.
    if (iid != DIID_DWebBrowserEvents2)
        return CONNECT_E_NOCONNECTION;
    // The point serves any thread.
    *point = &events();
    (*point)->AddRef();
    return S_OK;
}

HRESULT BrowserObject::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (closed_)
        return RPC_E_DISCONNECTED;
    // A frame passes the request to the top browser's QueryInterface, so the interface belongs to
    // the top and not to the frame.
    if (service == SID_STopLevelBrowser)
        return (top_ ? top_.get() : this)->QueryInterface(iid, object);
    if (service == SID_SWebBrowserApp)
        return QueryInterface(iid, object);
    // This service gives out the window interface and IUnknown, nothing else of the browser.
    if (service == SID_SShellBrowser)
        return iid == IID_IOleWindow || iid == IID_IUnknown ? QueryInterface(iid, object) : E_NOINTERFACE;
    return E_FAIL;
}

HRESULT BrowserObject::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    if (closed_)
        return RPC_E_DISCONNECTED;
    *window = window_;
    return S_OK;
}

} // namespace tesvara::host
