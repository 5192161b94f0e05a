#pragma once

// Proxies of a page's objects (documents, windows, elements) for threads
// other than the page's own: each call is carried to the page's apartment and
// the caller waits for it. Objects that calls answer come back as proxies
// too; rectangles and connection points, which serve any thread, come back
// as they are. One object has one proxy while the proxy is held, so identity
// comparisons hold across threads. Once the apartment is gone every call
// answers RPC_E_DISCONNECTED with empty results, as does a call the
// apartment did not answer in time.

#include "platform/shim/com/Apartment.h"

#include <boost/shared_ptr.hpp>

namespace tesvara::shim {

class LivePageProxy {
public:
    // The interface iid of object (a page object of that apartment) for the
    // calling thread: the object itself on the apartment's thread, else its
    // proxy.
    static HRESULT forCaller(const boost::shared_ptr<Apartment>& apartment, IUnknown* object, REFIID iid,
                             void** answer);
    // The page object behind a proxy, or the object itself.
    static IUnknown* target(IUnknown* object);
};

} // namespace tesvara::shim
