/*
 * A counted COM object that hands out the one element given at its creation as an event's source,
 * through a single interface pointer.
 */
#include "platform/shim/html/LiveEventObject.h"

namespace tesvara::shim {

boost::intrusive_ptr<LiveEventObject> LiveEventObject::create(IHTMLElement* element)
{
    return boost::intrusive_ptr<LiveEventObject>(new LiveEventObject(element));
}

HRESULT LiveEventObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IHTMLEventObj) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IHTMLEventObj*>(this);
    AddRef();
    return S_OK;
}

ULONG LiveEventObject::AddRef() { return refs_.addRef(); }

ULONG LiveEventObject::Release()
{
    // Kept in a local because refs_ is gone once the object deletes itself.
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT LiveEventObject::get_srcElement(IHTMLElement** element)
{
    if (!element)
        return E_POINTER;
    *element = element_.get();
    // Without an element the caller gets null and still S_OK; otherwise it owns a reference it
    // must release.
    if (*element)
        (*element)->AddRef();
    return S_OK;
}

} // namespace tesvara::shim
