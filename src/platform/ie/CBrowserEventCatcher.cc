/*
 * Turns COM events from a tab's browser, documents and page windows into plain calls on one
 * handler. adviseEvents finds the connection point for an event interface and passes it to the
 * sink, which keeps the cookie with a counted point in one of three places: page list, listed
 * browser list or single browser slot. Events then arrive at Invoke, which picks the arguments out
 * by position and calls the handler. The destructor ends no connection, so the owner must call the
 * unadvise methods itself. unadviseBrowser also drops the handler, after which events from
 * connections still open are ignored.
 */
#include "platform/ie/CBrowserEventCatcher.h"

#include "platform/shim/ieframe/WebBrowser.h"

#include <new>

namespace tesvara {

using namespace shim;

namespace {

// The value a by-reference variant points at, else the variant itself.
const VARIANT* valueOf(const VARIANT* value)
{
    // Follows one level of reference only. pvarVal may be null, so callers test the result again.
    if (value && value->vt == (VT_BYREF | VT_VARIANT))
        return value->pvarVal;
    return value;
}

// Argument n (counted from 1) of the call; null when it has fewer.
VARIANT* argument(DISPPARAMS* params, UINT n)
{
    if (!params || !params->rgvarg || n == 0 || n > params->cArgs)
        return nullptr;
    // COM stores arguments last first: of seven, argument 1 is rgvarg[6] and argument 7 is
    // rgvarg[0].
    return &params->rgvarg[params->cArgs - n];
}

// The pointer is borrowed from the variant, with no reference added, so it must not be kept beyond
// the event without an AddRef.
IDispatch* dispatchOf(const VARIANT* value)
{
    value = valueOf(value);
    return value && value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
}

std::wstring textOf(const VARIANT* value)
{
    value = valueOf(value);
    if (!value)
        return std::wstring();
    BSTR text = nullptr;
    if (value->vt == VT_BSTR)
        text = value->bstrVal;
    else if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal)
        text = *value->pbstrVal;
    // The length comes from the BSTR's own prefix, so embedded NULs survive. A null BSTR or
    // another variant type gives an empty string.
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

LONG integerOf(const VARIANT* value)
{
    value = valueOf(value);
    if (!value)
        return 0;
    switch (value->vt) {
    case VT_I4:
        return value->lVal;
    case VT_UI4:
        return static_cast<LONG>(value->ulVal);
    case VT_BYREF | VT_I4:
        return value->plVal ? *value->plVal : 0;
    // Any other type counts as 0, which the window state event reads as no bits set.
    default:
        return 0;
    }
}

// Writes a by-reference Boolean argument (directly or inside a variant).
void setBoolean(VARIANT* value, bool flag)
{
    if (!value)
        return;
    // VARIANT_TRUE is -1, not 1, so the bool is translated rather than cast. An argument of any
    // other shape is left untouched.
    const VARIANT_BOOL answer = flag ? VARIANT_TRUE : VARIANT_FALSE;
    if (value->vt == (VT_BYREF | VT_BOOL) && value->pboolVal)
        *value->pboolVal = answer;
    else if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal && value->pvarVal->vt == VT_BOOL)
        value->pvarVal->boolVal = answer;
}

// The source element of a page event's event object; null when it has none.
boost::intrusive_ptr<IHTMLElement> sourceElementOf(const VARIANT* value)
{
    IDispatch* event = dispatchOf(value);
    if (!event)
        return nullptr;
    void* object = nullptr;
    if (FAILED(event->QueryInterface(IID_IHTMLEventObj, &object)) || !object)
        return nullptr;
    // Passing false takes over the reference QueryInterface added; counting again would leak the
    // event object. The element below is adopted the same way, and may be null even on success.
    const boost::intrusive_ptr<IHTMLEventObj> eventObject(static_cast<IHTMLEventObj*>(object), false);
    IHTMLElement* element = nullptr;
    if (FAILED(eventObject->get_srcElement(&element)))
        return nullptr;
    return boost::intrusive_ptr<IHTMLElement>(element, false);
}

} // namespace

HRESULT CBrowserEventCatcher::create(CBrowserEventHandler* handler, ICatcherControls** controls)
{
    if (!controls)
        return E_POINTER;
    *controls = nullptr;
    CBrowserEventCatcher* catcher = new (std::nothrow) CBrowserEventCatcher();
    if (!catcher)
        return E_OUTOFMEMORY;
    // This first reference becomes the caller's; its Release is what later deletes the catcher.
    catcher->AddRef();
    catcher->setHandler(handler);
    *controls = catcher;
    return S_OK;
}

HRESULT CBrowserEventCatcher::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both bases derive from IUnknown, so the IDispatch side is fixed as the object's identity:
    // COM compares IUnknown pointers, and every query must give the same one.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
    } else if (iid == IID_ICatcherControls) {
        *object = static_cast<ICatcherControls*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CBrowserEventCatcher::AddRef()
{
    return refs_.addRef();
}

ULONG CBrowserEventCatcher::Release()
{
    // The count is copied because refs_ is gone once the object deletes itself.
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT CBrowserEventCatcher::GetTypeInfoCount(UINT*)
{
    return E_NOTIMPL;
}

HRESULT CBrowserEventCatcher::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT CBrowserEventCatcher::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT CBrowserEventCatcher::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*)
{
    // The handler may end this sink's connections, or its own, meanwhile.
    const boost::intrusive_ptr<IDispatch> self(static_cast<IDispatch*>(this));
    // Null once unadviseBrowser has run. Page or listed connections may still deliver events then,
    // and they end here with S_OK.
    CBrowserEventHandler* handler = handler_;
    if (!handler)
        return S_OK;
    const UINT count = params ? params->cArgs : 0;
    switch (id) {
    case DISPID_DOCUMENTCOMPLETE:
        if (count >= 2)
            handler->documentComplete(dispatchOf(argument(params, 1)), textOf(argument(params, 2)));
        break;
    case DISPID_BEFORENAVIGATE2:
        if (count >= 7) {
            // Starts false, so a handler that doesn't override beforeNavigate lets the navigation
            // go on.
            bool cancel = false;
            handler->beforeNavigate(dispatchOf(argument(params, 1)), textOf(argument(params, 2)), cancel);
            setBoolean(argument(params, 7), cancel);
        }
        break;
    case DISPID_WINDOWSTATECHANGED:
        // Argument 2 is the mask of state bits that are valid, argument 1 their values. With mask
        // 2 (enabled) the visible bit says nothing and no call is made; with mask 1 and flags 0
        // the tab was hidden.
        if (count >= 2 && (integerOf(argument(params, 2)) & OLECMDIDF_WINDOWSTATE_USERVISIBLE))
            handler->windowVisibilityChanged((integerOf(argument(params, 1)) & OLECMDIDF_WINDOWSTATE_USERVISIBLE) != 0);
        break;
    case DISPID_ONQUIT:
        handler->quit();
        break;
    case DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER:
        // The temporary pointer holds the element until the call returns; a handler that wants it
        // longer must add its own reference.
        if (count >= 1)
            handler->mouseOver(sourceElementOf(argument(params, 1)).get());
        break;
    case DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT:
        if (count >= 1)
            handler->mouseOut(sourceElementOf(argument(params, 1)).get());
        break;
    case DISPID_HTMLWINDOWEVENTS2_ONFOCUS:
        handler->windowFocus();
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT CBrowserEventCatcher::setHandler(CBrowserEventHandler* handler)
{
    // The first handler stays until unadviseBrowser clears it. A later one is ignored, yet the
    // answer is still S_OK.
    if (!handler_)
        handler_ = handler;
    return S_OK;
}

CBrowserEventCatcher::ConnectionPtr CBrowserEventCatcher::advise(IConnectionPoint* point, HRESULT& result)
{
    if (!point) {
        result = E_POINTER;
        return ConnectionPtr();
    }
    DWORD cookie = 0;
    // By COM's rules the point holds a reference to the sink while connected, so the sink can't go
    // away until its connections end.
    result = point->Advise(static_cast<IDispatch*>(this), &cookie);
    if (FAILED(result))
        return ConnectionPtr();
    // The connection adds its own reference to the point, since the caller's may be released as
    // soon as this returns.
    return ConnectionPtr(new Connection{point, cookie});
}

HRESULT CBrowserEventCatcher::adviseBrowserListed(IConnectionPoint* point)
{
    HRESULT result;
    if (ConnectionPtr connection = advise(point, result))
        listedConnections_.push_back(connection);
    return result;
}

HRESULT CBrowserEventCatcher::adviseBrowser(IConnectionPoint* point)
{
    HRESULT result;
    ConnectionPtr connection = advise(point, result);
    // The new connection is made before the old one is ended, so a failed Advise leaves the
    // earlier one working.
    if (!connection)
        return result;
    // A browser connection made earlier would otherwise deliver every
    // browser event twice.
    if (ConnectionPtr earlier = browserConnection_)
        earlier->point->Unadvise(earlier->cookie);
    browserConnection_ = connection;
    return result;
}

HRESULT CBrowserEventCatcher::adviseHtml(IConnectionPoint* point)
{
    HRESULT result;
    if (ConnectionPtr connection = advise(point, result))
        htmlConnections_.push_back(connection);
    return result;
}

void CBrowserEventCatcher::unadviseAll(std::vector<ConnectionPtr>& connections)
{
    // Moved out first: an Unadvise may raise events that reach this sink.
    std::vector<ConnectionPtr> ending;
    ending.swap(connections);
    // Each entry leaves the list before its Unadvise, so no cookie is used twice. A connection
    // added by an event meanwhile goes into the member list and outlives this loop.
    while (!ending.empty()) {
        const ConnectionPtr connection = ending.back();
        ending.pop_back();
        connection->point->Unadvise(connection->cookie);
    }
}

HRESULT CBrowserEventCatcher::unadviseHtml()
{
    unadviseAll(htmlConnections_);
    return S_OK;
}

HRESULT CBrowserEventCatcher::unadviseListed()
{
    unadviseAll(listedConnections_);
    return S_OK;
}

HRESULT CBrowserEventCatcher::unadviseBrowser()
{
    ConnectionPtr connection;
    // Emptied before Unadvise, so a nested call finds no connection to end again.
    connection.swap(browserConnection_);
    if (connection)
        connection->point->Unadvise(connection->cookie);
    // Cleared last: events raised during the Unadvise above still reach the handler.
    handler_ = nullptr;
    return S_OK;
}

HRESULT adviseEvents(IUnknown* object, REFIID eventInterface, ICatcherControls* sink, bool browserFlag)
{
    if (!object || !sink)
        return E_POINTER;
    void* found = nullptr;
    HRESULT result = object->QueryInterface(IID_IConnectionPointContainer, &found);
    // A success that yields no pointer becomes an error, here and for the point below, so a caller
    // never takes a missing subscription for a made one.
    if (FAILED(result) || !found)
        return FAILED(result) ? result : E_NOINTERFACE;
    const boost::intrusive_ptr<IConnectionPointContainer> container(static_cast<IConnectionPointContainer*>(found),
                                                                   false);
    IConnectionPoint* pointRaw = nullptr;
    result = container->FindConnectionPoint(eventInterface, &pointRaw);
    // Adopted before the result is checked, so the point is released on each way out. The sink's
    // Connection holds its own reference.
    const boost::intrusive_ptr<IConnectionPoint> point(pointRaw, false);
    if (FAILED(result) || !point)
        return FAILED(result) ? result : CONNECT_E_NOCONNECTION;
    if (eventInterface == DIID_DWebBrowserEvents2)
        return browserFlag ? sink->adviseBrowser(point.get()) : sink->adviseBrowserListed(point.get());
    return sink->adviseHtml(point.get());
}

} // namespace tesvara
