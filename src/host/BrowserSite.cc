/*
 * Passes service requests from helper objects to the tab's top browser until close() takes that
 * browser away.
 */
#include "host/BrowserSite.h"

namespace tesvara::host {

using namespace shim;

boost::intrusive_ptr<BrowserSite> BrowserSite::create(const boost::intrusive_ptr<BrowserObject>& top)
{
    return boost::intrusive_ptr<BrowserSite>(new BrowserSite(top));
}

void BrowserSite::close()
{
    // Declared before the lock, so it is destroyed after the unlock: a last release never runs
    // under the mutex.
    boost::intrusive_ptr<BrowserObject> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(top_);
}

HRESULT BrowserSite::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    boost::intrusive_ptr<BrowserObject> top;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy keeps the browser alive for the call below, which runs unlocked.
        top = top_;
    }
    if (!top)
        return RPC_E_DISCONNECTED;
    return top->QueryService(service, iid, object);
}

} // namespace tesvara::host
