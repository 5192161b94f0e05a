#include "platform/ie/PluginIE.h"

#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "platform/ie/CUpdate.h"
#include "platform/ie/DomDocumentIE.h"
#include "platform/ie/DomNodeIE.h"
#include "platform/ie/ProcessLock.h"
#include "platform/shim/ieframe/WebBrowser.h"
#include "platform/shim/msg/UserInput.h"
#include "platform/shim/shell/UrlOpener.h"
#include "platform/win/WinServices.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>

namespace tesvara {

namespace {

std::atomic<PluginIE*> published{nullptr};

// Only these reach a browser or the desktop: anything else (script, data,
// other programs' schemes) could run code or reach local resources.
bool isOpenableUrl(const std::wstring& text)
{
    const Url url(text);
    if (!(url.flags & Url::HasScheme))
        return false;
    if (equalsIgnoreCase(url.scheme, L"http") || equalsIgnoreCase(url.scheme, L"https"))
        return (url.flags & Url::HasAuthority) && !url.authority.empty();
    return equalsIgnoreCase(url.scheme, L"file");
}

// The browser object that shows the document: the frame's own, found through
// the document's services. *result tells why there is none.
boost::intrusive_ptr<shim::IWebBrowser2> browserOf(shim::IUnknown* document, shim::HRESULT* result = nullptr)
{
    boost::intrusive_ptr<shim::IWebBrowser2> browser;
    void* object = nullptr;
    shim::HRESULT hr = document ? document->QueryInterface(shim::IID_IServiceProvider, &object) : shim::E_POINTER;
    if (shim::SUCCEEDED(hr) && object) {
        const boost::intrusive_ptr<shim::IServiceProvider> services(static_cast<shim::IServiceProvider*>(object),
                                                                    false);
        object = nullptr;
        hr = services->QueryService(shim::SID_SWebBrowserApp, shim::IID_IWebBrowser2, &object);
        if (shim::SUCCEEDED(hr) && object)
            browser.reset(static_cast<shim::IWebBrowser2*>(object), false);
    }
    if (shim::SUCCEEDED(hr) && !browser)
        hr = shim::E_NOINTERFACE;
    if (result)
        *result = hr;
    return browser;
}

// The object's identity interface (the same pointer for all its
// interfaces), held; null when it gives none.
boost::intrusive_ptr<shim::IUnknown> identityOf(shim::IUnknown* object)
{
    void* identity = nullptr;
    if (!object || shim::FAILED(object->QueryInterface(shim::IID_IUnknown, &identity)) || !identity)
        return nullptr;
    return boost::intrusive_ptr<shim::IUnknown>(static_cast<shim::IUnknown*>(identity), false);
}

// Reads the tab number a browser object is tagged with: false when the
// property cannot be read, else `tagged` tells whether it holds a number.
bool tabNumberOf(shim::IWebBrowser2* browser, uint32_t& number, bool& tagged)
{
    tagged = false;
    shim::BSTR name = shim::SysAllocString(PluginIE::kTabNumberProperty);
    if (!name)
        return true; // out of memory says nothing about the browser
    shim::VARIANT value;
    shim::VariantInit(&value);
    const shim::HRESULT hr = browser->GetProperty(name, &value);
    shim::SysFreeString(name);
    if (shim::SUCCEEDED(hr) && value.vt == shim::VT_UI4) {
        tagged = true;
        number = value.ulVal;
    }
    shim::VariantClear(&value);
    return shim::SUCCEEDED(hr);
}

} // namespace

PluginIE* PluginIE::instance()
{
    if (PluginIE* plugin = published.load(std::memory_order_acquire))
        return plugin;
    PluginIE* made = nullptr;
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        if (!published.load(std::memory_order_relaxed)) {
            made = new PluginIE;
            if (Plugin::publish(made) != made) {
                // Another kind of plug-in object holds the process (a test
                // program's own): there is no browser's object.
                delete made;
                return nullptr;
            }
            published.store(made, std::memory_order_release);
        }
    }
    // The start may wait for the program's thread, which itself takes the
    // lock to run its jobs: it runs outside it.
    if (made)
        made->start();
    return published.load(std::memory_order_acquire);
}

PluginIE::PluginIE() = default;

PluginIE::~PluginIE() = default;

WebPage* PluginIE::currentPage()
{
    return currentPage_;
}

WebPage* PluginIE::pageOf(shim::IHTMLDocument2* document)
{
    return pageOfBrowser(browserOf(document).get());
}

WebPage* PluginIE::pageOfBrowser(shim::IWebBrowser2* browser)
{
    // Compared with the browser each page was found in when it was made, so
    // that no other page's document is asked (a tab's document answers from
    // the tab's thread): the look costs the same however many pages there
    // are. The page that matches confirms it, as another browser may have
    // taken the place of one that went.
    const boost::intrusive_ptr<shim::IUnknown> identity = identityOf(browser);
    if (!identity)
        return nullptr;
    for (const Page& page : pages_) {
        if (page.browser == identity.get() && isSameComObject(browserOf(page.document.get()).get(), browser))
            return page.page.get();
    }
    return nullptr;
}

WebPage* PluginIE::findOrAddPage(shim::IHTMLDocument2* document, shim::HWND workerWindow)
{
    // A document whose browser object cannot be reached could never be
    // found again: it gets no page.
    const boost::intrusive_ptr<shim::IWebBrowser2> browser = browserOf(document);
    if (!browser)
        return nullptr;
    if (WebPage* page = pageOfBrowser(browser.get()))
        return page;
    shim::BSTR address = nullptr;
    if (shim::FAILED(document->get_URL(&address))) {
        shim::SysFreeString(address);
        return nullptr;
    }
    const std::wstring url = DomNodeIE::takeText(address);
    if (url.empty())
        return nullptr;
    pages_.push_back(Page{std::make_unique<WebPage>(url, this), document, identityOf(browser.get()).get()});
    WebPage* page = pages_.back().page.get();
    page->setDocument(boost::make_shared<DomDocumentIE>(document, workerWindow));
    page->notifyPageReady();
    return page;
}

void PluginIE::addPage(shim::IHTMLDocument2* document, shim::HWND workerWindow)
{
    findOrAddPage(document, workerWindow);
}

void PluginIE::activatePage(shim::IHTMLDocument2* document, shim::HWND workerWindow)
{
    // A document that gets no page leaves none current rather than another
    // tab's.
    currentPage_ = findOrAddPage(document, workerWindow);
    boost::recursive_mutex::scoped_lock lock(processLock());
    const bool listed = std::find(workerWindows_.begin(), workerWindows_.end(), workerWindow) != workerWindows_.end();
    currentWorkerWindow_ = listed ? workerWindow : nullptr;
}

void PluginIE::removePage(shim::IHTMLDocument2* document)
{
    if (WebPage* page = pageOf(document))
        closePage(page);
}

void PluginIE::dropPagesOfInstance(uint32_t number)
{
    std::vector<WebPage*> dropped;
    for (const Page& page : pages_) {
        const boost::intrusive_ptr<shim::IWebBrowser2> browser = browserOf(page.document.get());
        uint32_t tab = 0;
        bool tagged = false;
        // A browser object that cannot be reached or read any more (a closed
        // tab's objects answer that they are disconnected) is gone, and its
        // page belongs to whichever tab quits.
        if (!browser || !tabNumberOf(browser.get(), tab, tagged) || (tagged && tab == number))
            dropped.push_back(page.page.get());
    }
    // By the page itself: a page whose browser is gone cannot be found from
    // its document any more.
    for (WebPage* page : dropped)
        closePage(page);
}

void PluginIE::closePage(WebPage* page)
{
    const auto listed = std::find_if(pages_.begin(), pages_.end(),
                                     [page](const Page& entry) { return entry.page.get() == page; });
    if (listed == pages_.end())
        return;
    // The published plug-in drops its hover of the page as it closes; this
    // object may be another (tests), and must not keep it either.
    elementLeft(page);
    page->close();
    if (currentPage_ == page)
        currentPage_ = nullptr;
    // Out of the list before it is deleted. The handlers above may have
    // changed the list, so the page is looked for again.
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->page.get() == page) {
            const std::unique_ptr<WebPage> closed = std::move(it->page);
            pages_.erase(it);
            return;
        }
    }
}

void PluginIE::onElementHover(shim::IHTMLDocument2* document, const boost::shared_ptr<DomNode>& node)
{
    if (WebPage* page = pageOf(document))
        elementHovered(page, node);
}

void PluginIE::openUrl(const std::wstring& url, bool newTab, bool foreground)
{
    if (!isOpenableUrl(url)) {
        std::wcerr << L"openUrl: refused to open a URL that is not http, https or file: "
                   << url.substr(0, 200) << std::endl;
        return;
    }
    switch (openInBrowser(url, newTab, foreground)) {
    case OpenStep::Opened:
        return;
    case OpenStep::Refused:
        openWithDesktop(url);
        return;
    case OpenStep::Retry:
        break;
    }
    // No page is current yet, or its browser cannot navigate at the moment:
    // the open waits, tried again on every tick of the timer.
    pendingOpens_.push_back(PendingOpen{url, newTab, foreground, kOpenRetries, shim::isAnsweringUserInput()});
    if (!retryTimer_)
        retryTimer_.reset(AsyncTimer::create(boost::bind(&PluginIE::retryPendingOpens, this),
                                             kOpenRetrySeconds, true));
    if (!retryTimer_->isRunning())
        retryTimer_->start();
}

PluginIE::OpenStep PluginIE::openInBrowser(const std::wstring& url, bool newTab, bool foreground)
{
    boost::intrusive_ptr<shim::IHTMLDocument2> document;
    for (const Page& page : pages_) {
        if (page.page.get() == currentPage_)
            document = page.document;
    }
    if (!document)
        return OpenStep::Retry;
    shim::HRESULT hr;
    const boost::intrusive_ptr<shim::IWebBrowser2> browser = browserOf(document.get(), &hr);
    if (browser) {
        {
            // The tab this opens handles its first document.
            boost::recursive_mutex::scoped_lock lock(processLock());
            firstDocumentFlag_ = false;
        }
        shim::VARIANT address, flags, target, postData, headers;
        for (shim::VARIANT* value : {&address, &flags, &target, &postData, &headers})
            shim::VariantInit(value);
        address.vt = shim::VT_BSTR;
        address.bstrVal = shim::SysAllocString(url.c_str());
        flags.vt = shim::VT_I4;
        flags.lVal = !newTab ? 0 : foreground ? shim::navOpenInNewTab : shim::navOpenInBackgroundTab;
        hr = address.bstrVal ? browser->Navigate2(&address, &flags, &target, &postData, &headers)
                             : shim::E_OUTOFMEMORY;
        shim::VariantClear(&address);
    }
    if (hr == shim::E_UNEXPECTED)
        return OpenStep::Retry;
    return shim::FAILED(hr) ? OpenStep::Refused : OpenStep::Opened;
}

void PluginIE::retryPendingOpens()
{
    std::deque<PendingOpen> waiting;
    waiting.swap(pendingOpens_);
    for (PendingOpen& open : waiting) {
        // The browser tells the user's opens from the program's own.
        const shim::UserInputScope input(open.fromUser);
        switch (openInBrowser(open.url, open.newTab, open.foreground)) {
        case OpenStep::Opened:
            break;
        case OpenStep::Refused:
            openWithDesktop(open.url);
            break;
        case OpenStep::Retry:
            if (--open.triesLeft > 0)
                pendingOpens_.push_back(open);
            else
                openWithDesktop(open.url);
            break;
        }
    }
    if (pendingOpens_.empty() && retryTimer_)
        retryTimer_->stop();
}

void PluginIE::openWithDesktop(const std::wstring& url)
{
    // A page the program opens on its own that nothing took is the
    // browser's to report: only the user's own link is worth a word here.
    if (!shim::openUrlWithDesktop(toUtf8(url)) && shim::isAnsweringUserInput())
        std::cerr << "openUrl: neither a tab nor the desktop's URL opener took the link" << std::endl;
}

bool PluginIE::shouldSkipFirstDocument(uint32_t number)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    const bool skip = number > 0 && firstDocumentFlag_;
    firstDocumentFlag_ = true;
    return skip;
}

void PluginIE::addWorkerWindow(shim::HWND window)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    if (std::find(workerWindows_.begin(), workerWindows_.end(), window) == workerWindows_.end())
        workerWindows_.push_back(window);
}

void PluginIE::removeWorkerWindow(shim::HWND window)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    workerWindows_.erase(std::remove(workerWindows_.begin(), workerWindows_.end(), window), workerWindows_.end());
    if (currentWorkerWindow_ == window)
        currentWorkerWindow_ = nullptr;
}

shim::HWND PluginIE::currentWorkerWindow()
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    return currentWorkerWindow_;
}

std::wstring PluginIE::resourcePath(const std::wstring& name)
{
    const std::wstring folder = getModuleFolder();
    if (folder.empty())
        return std::wstring();
    return folder + L"/" + name;
}

NativeWindowHandle PluginIE::parentWindow()
{
    shim::HWND window;
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        window = browserWindow_;
    }
    return window ? shim::GetAncestor(window, shim::GA_ROOT) : nullptr;
}

void PluginIE::setBrowserWindow(shim::HWND window)
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    browserWindow_ = window;
}

// --- The auto-updater -------------------------------------------------------

void PluginIE::offerUpdate(const std::wstring& version, const std::wstring& url, const std::wstring& signature)
{
    if (updater())
        return;
    CUpdate* update = CUpdate::make();
    if (!update)
        return;
    // The signature goes with the updater: the package is checked against it
    // before anything is shown, unpacked or started.
    update->setSignature(signature);
    void* object = nullptr;
    const shim::HRESULT hr = update->QueryInterface(IID_ITesvaraUpdater, &object);
    update->Release();
    if (shim::FAILED(hr))
        return;
    const boost::intrusive_ptr<ITesvaraUpdater> made(static_cast<ITesvaraUpdater*>(object), false);
    {
        boost::recursive_mutex::scoped_lock lock(processLock());
        updater_ = made;
    }
    const std::unique_ptr<shim::OLECHAR, void (*)(shim::BSTR)> versionText(shim::SysAllocString(version.c_str()),
                                                                          &shim::SysFreeString);
    const std::unique_ptr<shim::OLECHAR, void (*)(shim::BSTR)> urlText(shim::SysAllocString(url.c_str()),
                                                                      &shim::SysFreeString);
    if (versionText && urlText)
        made->DoUpdate(versionText.get(), urlText.get());
}

shim::HRESULT PluginIE::onDownloadComplete(shim::HRESULT result, shim::BSTR path)
{
    const boost::intrusive_ptr<ITesvaraUpdater> update = updater();
    return update ? update->DownloadComplete(result, path) : shim::E_FAIL;
}

shim::HRESULT PluginIE::onUnpackComplete(shim::HRESULT result, shim::BSTR path)
{
    const boost::intrusive_ptr<ITesvaraUpdater> update = updater();
    return update ? update->UnpackComplete(result, path) : shim::E_FAIL;
}

boost::intrusive_ptr<ITesvaraUpdater> PluginIE::updater()
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    return updater_;
}

} // namespace tesvara
