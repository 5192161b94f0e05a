/*
 * Keeps pairs of cookie and sink under a mutex: advising appends, unadvising erases by cookie, and
 * firing walks a copy. Sinks are called and released with the mutex free, since a sink may call
 * back into this object and boost::mutex is not recursive.
 */
#include "platform/shim/com/DispatchConnectionPoint.h"

namespace tesvara::shim {

boost::intrusive_ptr<DispatchConnectionPoint> DispatchConnectionPoint::create()
{
    return boost::intrusive_ptr<DispatchConnectionPoint>(new DispatchConnectionPoint());
}

HRESULT DispatchConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    IDispatch* dispatch = nullptr;
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
        return CONNECT_E_CANNOTCONNECT;
    // The false adopts the reference QueryInterface added instead of adding a second one.
    boost::intrusive_ptr<IDispatch> held(dispatch, false);
    boost::mutex::scoped_lock lock(mutex_);
    const DWORD given = nextCookie_++;
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped because 0 names no subscription.
    if (nextCookie_ == 0)
        nextCookie_ = 1;
    sinks_.emplace_back(given, std::move(held));
    *cookie = given;
    return S_OK;
}

HRESULT DispatchConnectionPoint::Unadvise(DWORD cookie)
{
    boost::intrusive_ptr<IDispatch> released;
    {
        boost::mutex::scoped_lock lock(mutex_);
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->first != cookie)
                continue;
            // Released outside the lock: the sink's destructor may call back.
            released.swap(it->second);
            sinks_.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void DispatchConnectionPoint::fire(DISPID id, DISPPARAMS* params)
{
    // These copies hold references of their own, so a sink unadvised during the loop still gets
    // this event.
    std::vector<boost::intrusive_ptr<IDispatch>> called;
    {
        boost::mutex::scoped_lock lock(mutex_);
        called.reserve(sinks_.size());
        for (const auto& entry : sinks_)
            called.push_back(entry.second);
    }
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    for (const auto& sink : called)
        sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params ? params : &none, nullptr, nullptr, nullptr);
}

void DispatchConnectionPoint::unadviseAll()
{
    // Declared outside the locked block, so the sinks swapped into it are released after the mutex
    // is.
    std::vector<std::pair<DWORD, boost::intrusive_ptr<IDispatch>>> gone;
    {
        boost::mutex::scoped_lock lock(mutex_);
        gone.swap(sinks_);
    }
}

size_t DispatchConnectionPoint::sinkCount()
{
    boost::mutex::scoped_lock lock(mutex_);
    return sinks_.size();
}

} // namespace tesvara::shim
