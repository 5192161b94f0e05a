#pragma once

// The browser's helper object: one per tab, made and called on the tab's
// thread. It follows the tab's browser and page events through its sink
// (CBrowserEventCatcher) and hands the tab's documents and hovered elements
// to the program's thread, each interface marshalled inside the job that
// uses it. It owns the tab's hidden worker window, through which the
// program's thread and the updater call back into the tab's thread, and it
// starts the application object with the first tab and shuts the services
// down when the last one quits.

#include "platform/ie/CBrowserEventCatcher.h"
#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/com/RefCount.h"
#include "platform/shim/ieframe/WebBrowser.h"
#include "platform/shim/msg/Messages.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace tesvara {

class CTesvaraBho final : public shim::IObjectWithSite, public CBrowserEventHandler {
public:
    // The class of the tabs' worker windows.
    static const wchar_t kWorkerWindowClass[];

    // The class factory's maker: a new object's interface iid.
    static shim::HRESULT create(shim::REFIID iid, void** object);

    // IUnknown and IObjectWithSite.
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    shim::ULONG AddRef() override;
    shim::ULONG Release() override;

    // Every non-null site is kept and attached to (a new number, a new sink
    // subscribed to the top browser's events); null lets the site go.
    // Always S_OK.
    shim::HRESULT SetSite(shim::IUnknown* site) override;
    // E_FAIL.
    shim::HRESULT GetSite(shim::REFIID iid, void** site) override;

    // The tab's events. The first of any kind sets the tab up: the
    // application object (started here for the process's first tab), the
    // browser window, the worker window and whether the first document
    // completion is skipped.
    void documentComplete(shim::IDispatch* browser, const std::wstring& url) override;
    void beforeNavigate(shim::IDispatch* browser, const std::wstring& url, bool& cancel) override;
    void windowVisibilityChanged(bool visible) override;
    void quit() override;
    void mouseOver(shim::IHTMLElement* element) override;
    void mouseOut(shim::IHTMLElement* element) override;
    void windowFocus() override;

    // The worker windows' procedure, on their tab's thread: WM_CREATE keeps
    // the creating object; the rectangle transform (TransformRequest) and
    // the updater's download and unpack results are served; anything else
    // gets the default handling.
    static shim::LRESULT workerWindowProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                          shim::LPARAM lParam);

    // The number this object took at its latest attach; 0 before.
    uint32_t number() const { return number_; }
    // The tab's worker window, or null (tab thread).
    shim::HWND workerWindow() const { return workerWindow_; }
    // Tabs set up and not yet released on the program's thread.
    static long liveCount();

private:
    // A marshalled interface travelling inside its job.
    class CarriedStream;
    typedef boost::shared_ptr<CarriedStream> CarriedStreamPtr;
    typedef void (*StreamJob)(const CarriedStreamPtr& stream, shim::HWND workerWindow);

    CTesvaraBho();
    ~CTesvaraBho();

    void attachToBrowser();
    void detachFromBrowser();
    // Runs the first-event set-up once; every event handler calls it first.
    void initOnFirstEvent();
    bool isTopBrowser(shim::IUnknown* browser);
    // The browser object's current document, or null.
    static boost::intrusive_ptr<shim::IHTMLDocument2> documentOf(shim::IWebBrowser2* browser);
    static boost::intrusive_ptr<shim::IWebBrowser2> browserOf(shim::IDispatch* browser);
    // Tags the browser object with this object's number (the application
    // object's tab number property) unless it holds one.
    bool tagBrowser(shim::IWebBrowser2* browser);
    bool subscribeToDocument(shim::IHTMLDocument2* document);
    // Posts the job with the interface marshalled into its stream; nothing
    // is posted when marshalling fails.
    bool postWithMarshalledInterface(shim::REFIID iid, shim::IUnknown* object, StreamJob job);
    // Shows the top document as the current page, once per showing.
    void activateTopDocument();
    void forgetHovered();

    static void registerWorkerWindowClass();
    void createWorkerWindow(shim::HWND parent);

    // The jobs, on the program's thread. Each takes its interface out of its
    // stream and does nothing when the stream is empty (its tab quit first)
    // or the interface cannot be taken out.
    static void onPageLoadedOnUiThread(const CarriedStreamPtr& document, shim::HWND workerWindow);
    static void onPageActivatedOnUiThread(const CarriedStreamPtr& document, shim::HWND workerWindow);
    static void onPageLeftOnUiThread(const CarriedStreamPtr& document, shim::HWND workerWindow);
    static void onElementEnteredOnUiThread(const CarriedStreamPtr& element, shim::HWND workerWindow);
    static void onElementLeftOnUiThread(const CarriedStreamPtr& document, shim::HWND workerWindow);
    // Gives back the reference and the live count the first event took;
    // the last one shuts the services down.
    static void releaseInstanceOnUiThread(CTesvaraBho* bho);
    static void dropPagesOnUiThread(uint32_t number);

    shim::RefCount refs_;
    int browserVersion_ = 0;
    bool navigating_ = false;
    bool tabVisible_ = false;
    bool activated_ = false;
    bool skipNextDocument_ = false;
    bool initialised_ = false;
    bool detached_ = false;
    boost::intrusive_ptr<shim::IUnknown> site_;
    boost::intrusive_ptr<shim::IWebBrowser2> topBrowser_;
    boost::intrusive_ptr<shim::IUnknown> hoveredElement_;
    boost::intrusive_ptr<shim::IHTMLDocument2> hoveredDocument_;
    boost::intrusive_ptr<ICatcherControls> sink_;
    shim::HWND workerWindow_ = nullptr;
    uint32_t number_ = 0;
    // The streams of jobs posted and not yet run; a quitting tab releases
    // these, and only these.
    std::vector<boost::weak_ptr<CarriedStream>> pendingStreams_;
};

} // namespace tesvara
