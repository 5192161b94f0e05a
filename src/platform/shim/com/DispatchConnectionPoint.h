#pragma once

// The event source's side of a connection point for an event interface
// delivered through IDispatch (a dispinterface): it keeps the advised sinks
// and raises an event by calling Invoke on each of them.

#include "platform/shim/com/ConnectionPoint.h"
#include "platform/shim/com/Dispatch.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <utility>
#include <vector>

namespace tesvara::shim {

class DispatchConnectionPoint final : public SingleInterfaceObject<IConnectionPoint> {
public:
    static boost::intrusive_ptr<DispatchConnectionPoint> create();

    // The sink must answer IDispatch; it is held until unadvised.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    // Calls Invoke(id) as a method, with params, on each sink advised when
    // the call starts, in the order they were advised. A sink may advise or
    // unadvise (itself or another) meanwhile; each sink called stays alive
    // until its call returns.
    void fire(DISPID id, DISPPARAMS* params);

    // Lets go of every sink, as a source that goes away does.
    void unadviseAll();

    size_t sinkCount();

private:
    DispatchConnectionPoint() : SingleInterfaceObject(IID_IConnectionPoint) {}
    ~DispatchConnectionPoint() override = default;

    boost::mutex mutex_;
    DWORD nextCookie_ = 1;
    std::vector<std::pair<DWORD, boost::intrusive_ptr<IDispatch>>> sinks_;
};

} // namespace tesvara::shim
