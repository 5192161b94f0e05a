/*
 * Follows one browser tab on the tab's thread and passes its documents and hovered elements to the
 * program's thread. SetSite subscribes a sink to the top browser, and the first event that arrives
 * does the rest of the set-up. An event handler marshals an interface into a stream and posts a
 * static job with it; the job unmarshals the interface and calls PluginIE. Quitting ends the
 * subscriptions, empties the streams still waiting, destroys the worker window and posts the job
 * that gives back the tab's reference. Both threads may reach for the same stream, so it is taken
 * out under the process-wide lock.
 */
#include "platform/ie/CTesvaraBho.h"

#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/DomNodeIE.h"
#include "platform/ie/PluginIE.h"
#include "platform/ie/ProcessLock.h"
#include "platform/ie/TransformRequest.h"
#include "platform/ie/UpdaterInterfaces.h"
#include "platform/shim/com/InterfaceStream.h"
#include "platform/win/WinServices.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <new>

namespace tesvara {

using namespace shim;

const wchar_t CTesvaraBho::kWorkerWindowClass[] = L"Tesvara Worker Window";

namespace {

// Each attach takes the next number; never lowered.
std::atomic<uint32_t> instanceCounter{0};
// Tabs set up and not yet released on the program's thread.
std::atomic<long> liveTabs{0};

// Takes over a reference that the called object has already counted, as COM does for interfaces it
// returns. The false keeps intrusive_ptr from adding a second count, which nobody would release.
template <class Interface>
boost::intrusive_ptr<Interface> adopt(void* object)
{
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(object), false);
}

template <class Interface>
boost::intrusive_ptr<Interface> queryInterface(IUnknown* object, REFIID iid)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &found)))
        return nullptr;
    return adopt<Interface>(found);
}

template <class Interface>
boost::intrusive_ptr<Interface> queryService(IUnknown* object, REFGUID service, REFIID iid)
{
    // A null object gives a null provider and so a null result, which lets lookups be chained
    // without a check after each one.
    const boost::intrusive_ptr<IServiceProvider> provider = queryInterface<IServiceProvider>(object, IID_IServiceProvider);
    void* found = nullptr;
    if (!provider || FAILED(provider->QueryService(service, iid, &found)))
        return nullptr;
    return adopt<Interface>(found);
}

// The document an element belongs to, as IHTMLDocument2.
boost::intrusive_ptr<IHTMLDocument2> documentOfElement(IHTMLElement* element)
{
    IDispatch* document = nullptr;
    if (!element || FAILED(element->get_document(&document)))
        return nullptr;
    // Held so that the reference from get_document is given back whether or not the query below
    // succeeds. A null document passes through and gives null.
    const boost::intrusive_ptr<IDispatch> held(document, false);
    return queryInterface<IHTMLDocument2>(held.get(), IID_IHTMLDocument2);
}

// One of the tags over which the launch button may show.
bool isLaunchableTag(const std::wstring& tag)
{
    static const wchar_t* const kTags[] = {L"a", L"img", L"html", L"body", L"p", L"div", L"span"};
    for (const wchar_t* launchable : kTags) {
        // Case is ignored, so "IMG" and "img" both match.
        if (equalsIgnoreCase(tag, launchable))
            return true;
    }
    return false;
}

} // namespace

// The stream is taken out or released exactly once, under the process-wide
// lock: by its job, by its tab's quit, or when the job is dropped unrun.
class CTesvaraBho::CarriedStream {
public:
    // Takes over the caller's reference to the stream and counts no other.
    explicit CarriedStream(IStream* stream) : stream_(stream) {}
    ~CarriedStream() { release(); }
    CarriedStream(const CarriedStream&) = delete;
    CarriedStream& operator=(const CarriedStream&) = delete;

    // The stream with its reference, once; null afterwards.
    IStream* take()
    {
        // Reading and clearing the pointer are one step under the lock. When a job and a quitting
        // tab race for the stream, one of them gets it and the other gets null, so it is never
        // released twice.
        boost::recursive_mutex::scoped_lock lock(processLock());
        IStream* stream = stream_;
        stream_ = nullptr;
        return stream;
    }
    void release()
    {
        // The lock held inside take is given back before the stream is released, so this COM call
        // is not made under it.
        if (IStream* stream = take())
            stream->Release();
    }
    bool empty()
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        return !stream_;
    }

    // The interface, taken out of the stream; null when the stream is
    // empty or the interface cannot be taken out.
    template <class Interface>
    boost::intrusive_ptr<Interface> unmarshal(REFIID iid)
    {
        IStream* stream = take();
        void* object = nullptr;
        // CoGetInterfaceAndReleaseStream releases the stream even when unmarshalling fails, so the
        // failure path has nothing left to free.
        if (!stream || FAILED(CoGetInterfaceAndReleaseStream(stream, iid, &object)))
            return nullptr;
        return adopt<Interface>(object);
    }

private:
    IStream* stream_;
};

HRESULT CTesvaraBho::create(REFIID iid, void** object)
{
    CTesvaraBho* bho = new (std::nothrow) CTesvaraBho();
    if (!bho)
        return E_OUTOFMEMORY;
    // Held across the query so that a refused interface frees the object.
    bho->AddRef();
    const HRESULT hr = bho->QueryInterface(iid, object);
    bho->Release();
    return hr;
}

CTesvaraBho::CTesvaraBho()
{
    // Paired with unlockModule in the destructor, so the module lock spans the object's whole
    // life.
    lockModule();
}

CTesvaraBho::~CTesvaraBho()
{
    // A sink still advised would call this object after it is gone (a tab
    // dropped without quitting). After a quit there is nothing left to end.
    if (sink_) {
        sink_->unadviseHtml();
        sink_->unadviseListed();
        sink_->unadviseBrowser();
    }
    // A weak pointer resolves only while a job still holds its stream. Such a job finds the stream
    // empty when it runs and does nothing.
    for (const boost::weak_ptr<CarriedStream>& pending : pendingStreams_) {
        if (const CarriedStreamPtr stream = pending.lock())
            stream->release();
    }
    unlockModule();
}

long CTesvaraBho::liveCount()
{
    return liveTabs.load();
}

HRESULT CTesvaraBho::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IObjectWithSite) {
        *object = static_cast<IObjectWithSite*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CTesvaraBho::AddRef()
{
    return refs_.addRef();
}

ULONG CTesvaraBho::Release()
{
    // Kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT CTesvaraBho::SetSite(IUnknown* site)
{
    // A null site drops this reference only. The sink stays subscribed until the quit, the next
    // attach or the destructor.
    site_ = site;
    if (site)
        attachToBrowser();
    return S_OK;
}

HRESULT CTesvaraBho::GetSite(REFIID, void** site)
{
    if (site)
        *site = nullptr;
    return E_FAIL;
}

void CTesvaraBho::attachToBrowser()
{
    // The first attach in the process takes 1 and the next one 2, so 0 is left to mean an object
    // that has not attached yet.
    number_ = ++instanceCounter;
    browserVersion_ = getIeMajorVersion();
    // A browser without tabs shows its one page all the time.
    if (browserVersion_ == 6)
        tabVisible_ = true;

    // A sink of an earlier attach would deliver every event a second time.
    if (sink_) {
        sink_->unadviseHtml();
        sink_->unadviseListed();
        sink_->unadviseBrowser();
        sink_.reset();
    }
    // Two steps: the site is asked for the top-level browser's service provider, and that provider
    // for its IWebBrowser2. If either fails, topBrowser_ is null, no browser events are subscribed
    // and isTopBrowser answers false.
    const boost::intrusive_ptr<IServiceProvider> topLevel =
        queryService<IServiceProvider>(site_.get(), SID_STopLevelBrowser, IID_IServiceProvider);
    topBrowser_ = queryService<IWebBrowser2>(topLevel.get(), SID_SWebBrowserApp, IID_IWebBrowser2);

    ICatcherControls* controls = nullptr;
    if (SUCCEEDED(CBrowserEventCatcher::create(this, &controls)))
        sink_.reset(controls, false);
    if (topBrowser_ && sink_)
        adviseEvents(topBrowser_.get(), DIID_DWebBrowserEvents2, sink_.get(), true);
}

void CTesvaraBho::initOnFirstEvent()
{
    if (initialised_)
        return;
    // Raised before the work starts, so that an event arriving while the calls below are under way
    // does not take a second reference and live count.
    initialised_ = true;
    // Both given back by releaseInstanceOnUiThread after the quit.
    AddRef();
    ++liveTabs;

    HWND browserWindow = nullptr;
    const boost::intrusive_ptr<IOleWindow> shellWindow =
        queryService<IOleWindow>(topBrowser_.get(), SID_SShellBrowser, IID_IOleWindow);
    if (shellWindow && FAILED(shellWindow->GetWindow(&browserWindow)))
        browserWindow = nullptr;

    // The first tab of the process starts the services here and waits for
    // them. Nothing of this tab is known to the program's thread before the
    // start has run (no browser window, no worker window), so the start
    // cannot call into this thread while it waits.
    PluginIE* plugin = PluginIE::instance();
    // Without a browser window there is no worker window either. The tab still posts its jobs,
    // which then carry a null window.
    if (plugin && browserWindow) {
        plugin->setBrowserWindow(browserWindow);
        registerWorkerWindowClass();
        createWorkerWindow(browserWindow);
        if (workerWindow_)
            plugin->addWorkerWindow(workerWindow_);
    }
    // documentComplete runs this set-up before it looks at the flag, so even a completion that is
    // the tab's first event can be skipped.
    skipNextDocument_ = plugin && plugin->shouldSkipFirstDocument(number_);
}

boost::intrusive_ptr<IWebBrowser2> CTesvaraBho::browserOf(IDispatch* browser)
{
    return queryInterface<IWebBrowser2>(browser, IID_IWebBrowser2);
}

boost::intrusive_ptr<IHTMLDocument2> CTesvaraBho::documentOf(IWebBrowser2* browser)
{
    IDispatch* document = nullptr;
    if (!browser || FAILED(browser->get_Document(&document)))
        return nullptr;
    const boost::intrusive_ptr<IDispatch> held(document, false);
    return queryInterface<IHTMLDocument2>(held.get(), IID_IHTMLDocument2);
}

bool CTesvaraBho::isTopBrowser(IUnknown* browser)
{
    // Compared by COM identity, because one object may hand out different pointers for IDispatch
    // and IWebBrowser2, and both kinds are passed in here.
    return topBrowser_ && isSameComObject(browser, topBrowser_.get());
}

bool CTesvaraBho::tagBrowser(IWebBrowser2* browser)
{
    BSTR name = SysAllocString(PluginIE::kTabNumberProperty);
    if (!name)
        return false;
    VARIANT value;
    VariantInit(&value);
    // A value of any type but VT_UI4 counts as no number and is overwritten below. True means a
    // number was found or written; on false documentComplete leaves the document alone.
    bool tagged = SUCCEEDED(browser->GetProperty(name, &value)) && value.vt == VT_UI4;
    VariantClear(&value);
    if (!tagged) {
        // VariantClear has left the variant empty, so it can be filled again. A VT_UI4 owns no
        // memory and needs no second clear.
        value.vt = VT_UI4;
        value.ulVal = number_;
        tagged = SUCCEEDED(browser->PutProperty(name, value));
    }
    SysFreeString(name);
    return tagged;
}

// True needs both subscriptions, the document's and its window's. On false documentComplete does
// not post the page.
bool CTesvaraBho::subscribeToDocument(IHTMLDocument2* document)
{
    if (FAILED(adviseEvents(document, DIID_HTMLDocumentEvents2, sink_.get(), false)))
        return false;
    IHTMLWindow2* window = nullptr;
    if (FAILED(document->get_parentWindow(&window)) || !window)
        return false;
    const boost::intrusive_ptr<IHTMLWindow2> held(window, false);
    return SUCCEEDED(adviseEvents(window, DIID_HTMLWindowEvents2, sink_.get(), false));
}

// The browser reports completion for each frame as well as for the tab itself. A frame's document
// is posted as a loaded page, the top one as the activated page. When the top document's post
// fails, activated_ is not raised here, so a later showing or focus can try again.
void CTesvaraBho::documentComplete(IDispatch* browserObject, const std::wstring&)
{
    initOnFirstEvent();
    if (skipNextDocument_) {
        skipNextDocument_ = false;
        return;
    }
    const boost::intrusive_ptr<IWebBrowser2> browser = browserOf(browserObject);
    if (browser && sink_ && tagBrowser(browser.get())) {
        const boost::intrusive_ptr<IHTMLDocument2> document = documentOf(browser.get());
        if (document && subscribeToDocument(document.get())) {
            if (isTopBrowser(browser.get())) {
                // A hidden tab's top document waits until the tab is shown.
                if (tabVisible_ && postWithMarshalledInterface(IID_IHTMLDocument2, document.get(),
                                                               &CTesvaraBho::onPageActivatedOnUiThread))
                    activated_ = true;
            } else {
                postWithMarshalledInterface(IID_IHTMLDocument2, document.get(), &CTesvaraBho::onPageLoadedOnUiThread);
            }
        }
    }
    // Lowered whether or not the page could be posted, and for a frame's completion too. While it
    // is up, hovering and activation are held back.
    navigating_ = false;
}

void CTesvaraBho::beforeNavigate(IDispatch* browserObject, const std::wstring&, bool& cancel)
{
    initOnFirstEvent();
    // This handler only watches; no navigation is stopped here.
    cancel = false;
    const boost::intrusive_ptr<IWebBrowser2> browser = browserOf(browserObject);
    if (isTopBrowser(browserObject)) {
        navigating_ = true;
        // The pages of the tab and of all its frames are about to go.
        if (sink_) {
            // The browser's own subscription stays, since it has to report the completion of the
            // page that comes next.
            sink_->unadviseHtml();
            sink_->unadviseListed();
        }
        forgetHovered();
    }
    // The navigation has not begun yet, so the browser still answers with the document being left.
    // For a frame this posts the frame's page alone.
    if (const boost::intrusive_ptr<IHTMLDocument2> document = documentOf(browser.get()))
        postWithMarshalledInterface(IID_IHTMLDocument2, document.get(), &CTesvaraBho::onPageLeftOnUiThread);
}

void CTesvaraBho::activateTopDocument()
{
    // During a navigation the document still in place is the old one, so it is passed over.
    // activated_ keeps repeated focus events from posting the same page again.
    if (navigating_ || activated_)
        return;
    if (const boost::intrusive_ptr<IHTMLDocument2> document = documentOf(topBrowser_.get())) {
        if (postWithMarshalledInterface(IID_IHTMLDocument2, document.get(), &CTesvaraBho::onPageActivatedOnUiThread))
            activated_ = true;
    }
}

void CTesvaraBho::windowVisibilityChanged(bool visible)
{
    initOnFirstEvent();
    if (visible)
        activateTopDocument();
    // If the tab is shown in the middle of a navigation, the call above posts nothing, but this
    // flag lets documentComplete post the new page when it arrives.
    tabVisible_ = visible;
    // Showing, hiding and showing again posts the top document twice, while showing followed by
    // two focus events posts it once.
    if (!visible)
        activated_ = false;
}

void CTesvaraBho::windowFocus()
{
    windowVisibilityChanged(true);
}

void CTesvaraBho::mouseOver(IHTMLElement* element)
{
    initOnFirstEvent();
    // One hover at a time: while an element is remembered, entering another does nothing until
    // mouseOut or a top-level navigation forgets the first.
    if (!element || navigating_ || hoveredElement_)
        return;
    BSTR tag = nullptr;
    if (FAILED(element->get_tagName(&tag)))
        return;
    if (!isLaunchableTag(DomNodeIE::takeText(tag)))
        return;
    // Kept as IUnknown because COM promises one fixed pointer per object for that interface alone,
    // and mouseOut has to recognise the element again. The document is kept beside it because that
    // is what mouseOut posts.
    const boost::intrusive_ptr<IUnknown> identity = queryInterface<IUnknown>(element, IID_IUnknown);
    const boost::intrusive_ptr<IHTMLDocument2> document = documentOfElement(element);
    if (!identity || !document)
        return;
    hoveredElement_ = identity;
    hoveredDocument_ = document;
    postWithMarshalledInterface(IID_IHTMLElement, element, &CTesvaraBho::onElementEnteredOnUiThread);
}

void CTesvaraBho::mouseOut(IHTMLElement* element)
{
    initOnFirstEvent();
    const boost::intrusive_ptr<IUnknown> identity = queryInterface<IUnknown>(element, IID_IUnknown);
    if (!identity)
        return;
    // Only leaving the remembered element is posted. Leaving another one posts nothing but still
    // clears the memory below, so the next mouseOver can start a new hover.
    if (hoveredElement_ && isSameComObject(identity.get(), hoveredElement_.get()) && hoveredDocument_ &&
        !navigating_)
        postWithMarshalledInterface(IID_IHTMLDocument2, hoveredDocument_.get(), &CTesvaraBho::onElementLeftOnUiThread);
    forgetHovered();
}

void CTesvaraBho::forgetHovered()
{
    hoveredElement_.reset();
    hoveredDocument_.reset();
}

void CTesvaraBho::quit()
{
    // Needed even when the quit is the tab's first event: the release job gives back a reference
    // and a live count, and they must have been taken before.
    initOnFirstEvent();
    // A second quit must post nothing, because the first event took one reference and one live
    // count, and each release job gives back one of each.
    if (detached_)
        return;
    detachFromBrowser();
    // The number is bound by value and the job is static, because the release job queued just
    // before may already have deleted this object.
    ThreadQueue::getInstance()->post(boost::bind(&CTesvaraBho::dropPagesOnUiThread, number_));
}

void CTesvaraBho::detachFromBrowser()
{
    detached_ = true;
    // Ended before anything else is taken down, so that no further event reaches a tab without its
    // worker window.
    if (sink_) {
        sink_->unadviseHtml();
        sink_->unadviseListed();
        sink_->unadviseBrowser();
    }
    // The jobs of this tab that have not run yet find their streams empty;
    // other tabs' jobs keep theirs.
    std::vector<boost::weak_ptr<CarriedStream>> pending;
    // The member is empty before the first release, so a call that comes back into this object
    // meanwhile cannot change the list being walked.
    pending.swap(pendingStreams_);
    for (const boost::weak_ptr<CarriedStream>& weak : pending) {
        if (const CarriedStreamPtr stream = weak.lock())
            stream->release();
    }
    if (workerWindow_) {
        // The application object gives the window up before it is destroyed, so it is not left
        // with a dead handle. Windows lets only the creating thread destroy a window, which is why
        // this happens here and not in the posted release job.
        if (PluginIE* plugin = PluginIE::instance())
            plugin->removeWorkerWindow(workerWindow_);
        DestroyWindow(workerWindow_);
        workerWindow_ = nullptr;
    }
    // The plain pointer stays valid in the queue, because the reference taken at the first event
    // is given back by this very job.
    ThreadQueue::getInstance()->post(boost::bind(&CTesvaraBho::releaseInstanceOnUiThread, this));
}

bool CTesvaraBho::postWithMarshalledInterface(REFIID iid, IUnknown* object, StreamJob job)
{
    IStream* stream = nullptr;
    // An interface of the tab's apartment may not be called directly from another thread, so it
    // travels as a marshalled stream that can be unmarshalled once.
    if (FAILED(CoMarshalInterThreadInterfaceInStream(iid, object, &stream)) || !stream)
        return false;
    const CarriedStreamPtr carried = boost::make_shared<CarriedStream>(stream);
    // Streams already taken by their jobs leave the list.
    pendingStreams_.erase(std::remove_if(pendingStreams_.begin(), pendingStreams_.end(),
                                         [](const boost::weak_ptr<CarriedStream>& weak) {
                                             // An expired pointer means the job has finished or
                                             // was dropped; a live but empty one means the job has
                                             // taken its stream and still runs. With one of each
                                             // and one waiting, only the waiting one stays, and
                                             // the new stream makes two.
                                             const CarriedStreamPtr pending = weak.lock();
                                             return !pending || pending->empty();
                                         }),
                          pendingStreams_.end());
    // The list holds the stream weakly and the job owns it, so a job dropped unrun frees the
    // stream through its destructor. The worker window is copied into the job, which therefore
    // reads no field of the tab from the other thread.
    pendingStreams_.push_back(carried);
    ThreadQueue::getInstance()->post(boost::bind(job, carried, workerWindow_));
    return true;
}

void CTesvaraBho::onPageLoadedOnUiThread(const CarriedStreamPtr& stream, HWND workerWindow)
{
    // Unmarshalled before the application object is looked up, so the stream is used up even when
    // there is nobody to take the page. The other stream jobs keep the same order.
    const boost::intrusive_ptr<IHTMLDocument2> document = stream->unmarshal<IHTMLDocument2>(IID_IHTMLDocument2);
    PluginIE* plugin = PluginIE::instance();
    if (document && plugin)
        plugin->addPage(document.get(), workerWindow);
}

void CTesvaraBho::onPageActivatedOnUiThread(const CarriedStreamPtr& stream, HWND workerWindow)
{
    const boost::intrusive_ptr<IHTMLDocument2> document = stream->unmarshal<IHTMLDocument2>(IID_IHTMLDocument2);
    PluginIE* plugin = PluginIE::instance();
    if (document && plugin)
        plugin->activatePage(document.get(), workerWindow);
}

void CTesvaraBho::onPageLeftOnUiThread(const CarriedStreamPtr& stream, HWND)
{
    const boost::intrusive_ptr<IHTMLDocument2> document = stream->unmarshal<IHTMLDocument2>(IID_IHTMLDocument2);
    PluginIE* plugin = PluginIE::instance();
    if (document && plugin)
        plugin->removePage(document.get());
}

void CTesvaraBho::onElementEnteredOnUiThread(const CarriedStreamPtr& stream, HWND workerWindow)
{
    const boost::intrusive_ptr<IHTMLElement> element = stream->unmarshal<IHTMLElement>(IID_IHTMLElement);
    // Asked of the unmarshalled element, so only one interface has to travel. A null element gives
    // a null document, which ends the job below.
    const boost::intrusive_ptr<IHTMLDocument2> document = documentOfElement(element.get());
    PluginIE* plugin = PluginIE::instance();
    if (!document || !plugin)
        return;
    const boost::shared_ptr<DomNode> node = boost::make_shared<DomNodeIE>(element.get(), workerWindow);
    plugin->onElementHover(document.get(), node);
}

void CTesvaraBho::onElementLeftOnUiThread(const CarriedStreamPtr& stream, HWND)
{
    const boost::intrusive_ptr<IHTMLDocument2> document = stream->unmarshal<IHTMLDocument2>(IID_IHTMLDocument2);
    PluginIE* plugin = PluginIE::instance();
    // The empty node tells the application object that nothing in this document is hovered any
    // more.
    if (document && plugin)
        plugin->onElementHover(document.get(), boost::shared_ptr<DomNode>());
}

void CTesvaraBho::releaseInstanceOnUiThread(CTesvaraBho* bho)
{
    // With no application object there are no services to stop, and none
    // is started just for that.
    if (--liveTabs == 0) {
        if (Plugin* plugin = Plugin::instance())
            plugin->shutdown();
    }
    // The last use of the pointer: the object is deleted here, on the program's thread, if the
    // browser has already let go of it.
    bho->Release();
}

void CTesvaraBho::dropPagesOnUiThread(uint32_t number)
{
    if (PluginIE* plugin = PluginIE::instance())
        plugin->dropPagesOfInstance(number);
}

void CTesvaraBho::registerWorkerWindowClass()
{
    WNDCLASSEXW windowClass = {};
    const HINSTANCE instance = static_cast<HINSTANCE>(getModuleInstance());
    // The class is shared by the tabs of the process, so a later tab finds it registered and has
    // nothing to do.
    if (GetClassInfoExW(instance, kWorkerWindowClass, &windowClass))
        return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = &CTesvaraBho::workerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, idcArrow());
    // The window is never shown: there is no background to paint.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWorkerWindowClass;
    RegisterClassExW(&windowClass);
}

void CTesvaraBho::createWorkerWindow(HWND parent)
{
    // A child of no size and without WS_VISIBLE. The last argument reaches WM_CREATE as
    // lpCreateParams. On failure the handle is null, and the caller registers no window.
    workerWindow_ = CreateWindowExW(0, kWorkerWindowClass, L"", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                                    static_cast<HINSTANCE>(getModuleInstance()), this);
}

LRESULT CTesvaraBho::workerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
        // Zero lets the creation go on; -1 would make CreateWindowExW fail.
        return 0;
    }
    case kTransformPointsMessage: {
        // The request is passed by address, so the sender must keep it alive until the message is
        // answered. The result of serve becomes that answer.
        TransformRequest* request = reinterpret_cast<TransformRequest*>(lParam);
        return request ? request->serve() : E_POINTER;
    }
    case kMessageUpdateDownloaded:
    case kMessageUpdateUnpacked: {
        PluginIE* plugin = PluginIE::instance();
        if (!plugin)
            return E_FAIL;
        const wchar_t* path = reinterpret_cast<const wchar_t*>(lParam);
        // The handlers are given a BSTR, which stores its length ahead of the text, so a plain
        // pointer would not do. The copy is freed here once they return, and a null path stays
        // null.
        BSTR copy = path ? SysAllocString(path) : nullptr;
        const HRESULT result = static_cast<HRESULT>(wParam);
        const HRESULT answer = message == kMessageUpdateDownloaded ? plugin->onDownloadComplete(result, copy)
                                                                   : plugin->onUnpackComplete(result, copy);
        SysFreeString(copy);
        return answer;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace tesvara
