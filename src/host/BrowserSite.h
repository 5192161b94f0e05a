#pragma once

#include "host/BrowserObject.h"
#include "platform/shim/com/SingleInterfaceObject.h"

namespace tesvara::host {

// The site a tab hands each of its helper objects: the services of the tab's
// top browser. Once the tab closed it answers nothing.
class BrowserSite final : public shim::SingleInterfaceObject<shim::IServiceProvider> {
public:
    static boost::intrusive_ptr<BrowserSite> create(const boost::intrusive_ptr<BrowserObject>& top);

    // On the tab's thread: lets go of the browser.
    void close();

    // The top browser's services; RPC_E_DISCONNECTED once closed.
    shim::HRESULT QueryService(shim::REFGUID service, shim::REFIID iid, void** object) override;

private:
    explicit BrowserSite(const boost::intrusive_ptr<BrowserObject>& top)
        : SingleInterfaceObject(shim::IID_IServiceProvider), top_(top)
    {
    }
    ~BrowserSite() override = default;

    std::mutex mutex_;
    boost::intrusive_ptr<BrowserObject> top_;
};

inline void intrusive_ptr_add_ref(BrowserSite* site) { site->AddRef(); }
inline void intrusive_ptr_release(BrowserSite* site) { site->Release(); }

} // namespace tesvara::host
