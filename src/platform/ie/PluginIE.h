#pragma once

#include "core/utils/AsyncTimer.h"
#include "feeds/WebPage.h"
#include "platform/ie/UpdaterInterfaces.h"
#include "platform/shim/base/WinTypes.h"
#include "platform/shim/html/HtmlPageInterfaces.h"
#include "platform/shim/msg/Messages.h"
#include "ui/viewer/Plugin.h"

#include <boost/intrusive_ptr.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tesvara {

namespace shim {
class IWebBrowser2;
}

// The browser's application object: one per process, published under the
// process-wide lock; its first publication starts the services. It keeps a
// page for every document the tabs hand over and knows the current one,
// keeps the tabs' worker windows, opens URLs for the viewer and gives the
// module's folder as the resource folder.
class PluginIE : public Plugin, public WebPage::Delegate {
public:
    // A URL the browser cannot take yet (no page is current, or its browser
    // is not ready) is tried again this often, at most this many times, and
    // then opened by the desktop.
    static constexpr double kOpenRetrySeconds = 0.1;
    static constexpr int kOpenRetries = 30;
    // The browser property that tags every browser object of a tab (the
    // tab's and each frame's) with the tab's number, as a VT_UI4 value.
    static constexpr const wchar_t* kTabNumberProperty = L"Tesvara.BhoId";

    // The published instance. The caller that publishes it runs the service
    // start (outside any lock, waiting for it off the program's thread); any
    // other caller finds it published and returns at once. Null only when
    // another kind of plug-in object was published first.
    static PluginIE* instance();

    // An unpublished object (tests); instance() makes the process's own.
    PluginIE();
    ~PluginIE() override;

    WebPage* currentPage() override;
    // Opens http, https and "file:" URLs only; anything else is refused. The
    // browser of the current page navigates to it (in the current tab, or a
    // new tab in front or behind). With no current page, or while that
    // browser answers E_UNEXPECTED, the open is retried on a timer, and after
    // the last try the desktop's URL opener gets the URL; so does an open the
    // browser refuses. An open asked in answer to the user's input keeps
    // that mark through its retries.
    void openUrl(const std::wstring& url, bool newTab, bool foreground) override;
    // The module's folder, "/" and the name; empty when the folder is unknown.
    std::wstring resourcePath(const std::wstring& name) override;
    // The top-level window of the browser window last reported; null before.
    NativeWindowHandle parentWindow() override;

    // WebPage::Delegate: nothing to do.
    void pageSupportChanged(WebPage*) override {}

    // Browser threads: the window of the tab's browser.
    void setBrowserWindow(shim::HWND window);
    // Browser threads, at a tab's first event: whether the tab numbered
    // `number` skips its first document. Every tab does, except the first to
    // ask after an open went through the browser (normally the tab that open
    // made).
    bool shouldSkipFirstDocument(uint32_t number);
    // Browser threads: each tab's hidden worker window, listed once.
    void addWorkerWindow(shim::HWND window);
    // Removing the current worker window leaves none current.
    void removeWorkerWindow(shim::HWND window);
    // Any thread: the worker window of the tab whose page was activated
    // last; null when none, or when that tab has gone.
    shim::HWND currentWorkerWindow();

    // Program's thread: the pages of the documents the tabs hand over. A
    // document belongs to the page whose document shows in the same browser
    // object; each frame has its own, so a frameset gives a page per frame and
    // a new document in a frame belongs to the frame's page.
    //
    // Makes the page of a document that has none; a document whose address
    // or browser object cannot be read gets none. The worker window is the
    // document's tab's.
    void addPage(shim::IHTMLDocument2* document, shim::HWND workerWindow);
    // Makes the document's page (made when needed) current, and the tab's
    // worker window when it is listed (else none). A document that gets no
    // page leaves no page current.
    void activatePage(shim::IHTMLDocument2* document, shim::HWND workerWindow);
    // Closes and deletes the document's page; removing the current page
    // leaves none current.
    void removePage(shim::IHTMLDocument2* document);
    // The tab numbered `number` quit: removes its pages, and every page whose
    // browser object is gone.
    void dropPagesOfInstance(uint32_t number);
    // The pointer entered an element of the document's page (an empty node:
    // it left one).
    void onElementHover(shim::IHTMLDocument2* document, const boost::shared_ptr<DomNode>& node);
    // The document's page, or null.
    WebPage* pageOf(shim::IHTMLDocument2* document);
    size_t pageCount() const { return pages_.size(); }

    // Opens waiting for a page (program's thread).
    size_t pendingOpenCount() const { return pendingOpens_.size(); }

private:
    struct Page {
        std::unique_ptr<WebPage> page;
        boost::intrusive_ptr<shim::IHTMLDocument2> document;
        // The identity of the browser object that showed the document (not
        // held: a page whose browser went is dropped as the browser goes).
        const void* browser;
    };
    enum class OpenStep { Opened, Retry, Refused };

    struct PendingOpen {
        std::wstring url;
        bool newTab;
        bool foreground;
        int triesLeft;
        bool fromUser;
    };

    // The page shown by that browser object, or null.
    WebPage* pageOfBrowser(shim::IWebBrowser2* browser);
    // The document's page, made when it has none; null when it gets none.
    WebPage* findOrAddPage(shim::IHTMLDocument2* document, shim::HWND workerWindow);
    // Closes and deletes the page.
    void closePage(WebPage* page);
    // Navigates the current page's browser to the URL.
    OpenStep openInBrowser(const std::wstring& url, bool newTab, bool foreground);
    void retryPendingOpens();
    // The last step of an open: the desktop's URL opener.
    static void openWithDesktop(const std::wstring& url);

    std::vector<Page> pages_;
    WebPage* currentPage_ = nullptr;
    std::deque<PendingOpen> pendingOpens_;
    std::unique_ptr<AsyncTimer> retryTimer_;
    // Written by browser threads, read by any: under the process-wide lock.
    bool firstDocumentFlag_ = true;
    std::vector<shim::HWND> workerWindows_;
    shim::HWND currentWorkerWindow_ = nullptr;
    // Written by browser threads, read on the program's thread: under the
    // process-wide lock.
    shim::HWND browserWindow_ = nullptr;

    // The auto-updater.
public:
    // Program's thread. The first offer of the process makes the updater,
    // hands it the package's signature and starts it; later offers do
    // nothing. An offer whose updater cannot be made leaves none, so the next
    // one tries again.
    void offerUpdate(const std::wstring& version, const std::wstring& url,
                     const std::wstring& signature) override;
    // The browser thread of the worker window that received the download's
    // or the unpack's result: handed to the updater, whose answer is
    // returned (E_FAIL when there is no updater). The caller keeps the path.
    shim::HRESULT onDownloadComplete(shim::HRESULT result, shim::BSTR path);
    shim::HRESULT onUnpackComplete(shim::HRESULT result, shim::BSTR path);

private:
    // The updater's interface, or null; read and written under the
    // process-wide lock, called outside it.
    boost::intrusive_ptr<ITesvaraUpdater> updater_;
    boost::intrusive_ptr<ITesvaraUpdater> updater();
};

} // namespace tesvara
