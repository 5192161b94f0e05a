#pragma once

#include "platform/shim/com/DispatchConnectionPoint.h"
#include "platform/shim/com/RefCount.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/ieframe/WebBrowser.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::host {

class BrowserTab;
class TabThread;

// The browser object of a tab (its top browser) or of a frame in it: the
// page it shows, its address, named properties, navigation, and the
// browser's events (the top browser raises them for its frames too), with
// the services a helper object asks its site for. It lives on the tab's
// thread: a call from another thread is carried there and waited for. Once
// closed (its tab closed, or its frame's page left) every call fails and
// answers nothing.
class BrowserObject final : public shim::WithoutLateBinding<shim::IWebBrowser2>,
                            public shim::IConnectionPointContainer,
                            public shim::IServiceProvider,
                            public shim::IOleWindow {
public:
    // top is the tab's top browser, null for the top browser itself.
    static boost::intrusive_ptr<BrowserObject> create(const boost::weak_ptr<BrowserTab>& tab,
                                                      const boost::shared_ptr<TabThread>& thread,
                                                      BrowserObject* top, shim::HWND window);

    // --- On the tab's thread ---------------------------------------------------
    // Shows the page at url; the frames of the page before are closed.
    void show(const boost::intrusive_ptr<shim::LiveDocument>& document, const std::wstring& url);
    void addFrame(const boost::intrusive_ptr<BrowserObject>& frame);
    const std::vector<boost::intrusive_ptr<BrowserObject>>& frames() const { return frames_; }
    const boost::intrusive_ptr<shim::LiveDocument>& document() const { return document_; }
    const std::wstring& url() const { return url_; }
    bool isTop() const { return !top_; }
    // The top browser's point of DWebBrowserEvents2.
    shim::DispatchConnectionPoint& events();
    // Closes this object and its frames.
    void close();

    // IUnknown: IDispatch, IWebBrowser2, IConnectionPointContainer,
    // IServiceProvider, IOleWindow.
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    shim::ULONG AddRef() override;
    shim::ULONG Release() override;

    // On another thread the document comes as a proxy.
    shim::HRESULT get_Document(shim::IDispatch** document) override;
    shim::HRESULT get_LocationURL(shim::BSTR* url) override;
    shim::HRESULT GetProperty(shim::BSTR name, shim::VARIANT* value) override;
    shim::HRESULT PutProperty(shim::BSTR name, shim::VARIANT value) override;
    // Loads url later on the tab's thread: in this browser, or in a new tab
    // (navOpenInNewTab), shown unless navOpenInBackgroundTab is also given.
    // The browser is told of the URL (Browser::linkOpened). E_INVALIDARG for
    // a URL that is not text.
    shim::HRESULT Navigate2(shim::VARIANT* url, shim::VARIANT* flags, shim::VARIANT* target,
                            shim::VARIANT* postData, shim::VARIANT* headers) override;

    // DIID_DWebBrowserEvents2 (the top browser's point, for frames too).
    shim::HRESULT FindConnectionPoint(shim::REFIID iid, shim::IConnectionPoint** point) override;

    // SID_STopLevelBrowser: the top browser; SID_SWebBrowserApp: this
    // browser; SID_SShellBrowser: the tab's window (IOleWindow).
    shim::HRESULT QueryService(shim::REFGUID service, shim::REFIID iid, void** object) override;

    // The tab's browser window.
    shim::HRESULT GetWindow(shim::HWND* window) override;

private:
    BrowserObject(const boost::weak_ptr<BrowserTab>& tab, const boost::shared_ptr<TabThread>& thread,
                  BrowserObject* top, shim::HWND window);
    ~BrowserObject();

    // Runs call on the tab's thread; RPC_E_DISCONNECTED once closed or when
    // the tab does not answer.
    template <class Call>
    shim::HRESULT onTab(const Call& call);

    shim::RefCount refs_;
    const boost::weak_ptr<BrowserTab> tab_;
    const boost::shared_ptr<TabThread> thread_;
    // The tab's top browser (held), null for the top browser itself.
    const boost::intrusive_ptr<BrowserObject> top_;
    const shim::HWND window_;
    const boost::intrusive_ptr<shim::DispatchConnectionPoint> events_;
    std::atomic<bool> closed_{false};

    // Touched on the tab's thread only.
    boost::intrusive_ptr<shim::LiveDocument> document_;
    std::wstring url_;
    std::map<std::wstring, shim::VARIANT> properties_;
    std::vector<boost::intrusive_ptr<BrowserObject>> frames_;
};

inline void intrusive_ptr_add_ref(BrowserObject* browser) { browser->AddRef(); }
inline void intrusive_ptr_release(BrowserObject* browser) { browser->Release(); }

} // namespace tesvara::host
