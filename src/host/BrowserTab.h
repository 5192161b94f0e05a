#pragma once

#include "host/BrowserObject.h"
#include "host/BrowserSite.h"
#include "host/PageScript.h"
#include "host/PageTransfers.h"
#include "host/TabThread.h"
#include "host/ToolbarButton.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <utility>
#include <vector>

namespace tesvara::host {

class Browser;
class TabToolbar;

// One tab of the stand-in browser, on its own thread with its own message
// queue. On that thread it creates its browser window and its helper
// objects (each handed the tab's site), raises its window state, completes
// "about:blank" as a new tab does, then loads its first page. Pages come
// over HTTP or from files; every frame of a page gets its own browser object
// and page. The browser's events (BeforeNavigate2, DocumentComplete,
// WindowStateChanged, OnQuit) and the pages' events (mouse over and out,
// window focus) are raised on the tab's thread with their arguments in the
// order IDispatch passes them (the last first, Cancel by reference).
//
// While the tab is shown its window is on the display, the width pages are
// laid out for, at the screen's top-left corner: the window's toolbar
// buttons in a strip across its top (TabToolbar.h), and below it the page,
// with the pages' images drawn as boxes where their layout puts them
// (LiveDocument.h). The pointer moving over the page moves the mouse onto the
// image under it, or off the one it was over. Asked to close (by a window
// manager), the window hides and the tab waits to be closed by the browser
// (closeRequested).
//
// The driving calls may come from any thread but the tab's own.
class BrowserTab : public boost::enable_shared_from_this<BrowserTab> {
public:
    // Makes one helper object for a tab (it must answer IObjectWithSite).
    typedef boost::function<boost::intrusive_ptr<shim::IUnknown>()> HelperMaker;
    // Makes the toolbar buttons of a tab's window, on the tab's thread.
    typedef boost::function<std::vector<std::unique_ptr<ToolbarButton>>()> ButtonMaker;

    // How long the frames of a page may take, from the page's own bytes on:
    // long enough for a slow server that works, short enough that a frame
    // whose server never answers (an advertisement, a counter, an address a
    // firewall drops) keeps the page's completion, and the viewer after it,
    // waiting no more than a few seconds.
    static constexpr int kFrameSeconds = 10;
    // The frames a tab's page holds, its frames' frames included: followed
    // kMostFrameDepth deep, at most kMostFrames in all (the rest are not
    // made). A browser allows some hundreds a page; these keep a page that
    // frames itself, or fresh pages that each frame more, to the work and
    // the connections of an ordinary page's advertisements.
    static constexpr int kMostFrameDepth = 4;
    static constexpr int kMostFrames = 100;
    // What a tab's pages and frames may hold together, as their parses count
    // it, with the bytes fetched and not yet parsed: less than one parse may
    // hold (HtmlDocument::kMostMemoryBytes), so that the host stays under a
    // gigabyte with its frames and all else it holds beside them. A frame
    // whose page would pass it shows empty, as one that failed; the top page
    // alone may take what one parse may.
    static constexpr size_t kMostPageBytes = size_t(768) << 20;
    // The frames that showed empty named by failedFrames, at most.
    static constexpr size_t kNamedFailedFrames = 3;
    // Another bound than kMostPageBytes for every tab; 0 sets it back.
    static void setMostPageBytesForTesting(size_t bytes);

    // Starts the tab; url may be empty or "about:blank" for a blank tab.
    static boost::shared_ptr<BrowserTab> open(const boost::weak_ptr<Browser>& browser,
                                              const std::vector<HelperMaker>& helpers, const ButtonMaker& buttons,
                                              const std::wstring& url, bool shown);
    ~BrowserTab();

    // Loads url in the tab's top browser.
    void navigate(const std::wstring& url);
    // Raises WindowStateChanged with the "visible" bit set or clear, when
    // that changes the tab's state: before the tab's next job, and before
    // the end of a page load already under way (a switch of tabs happens
    // when the browser makes it, and the page completes in a tab of the new
    // state).
    void setShown(bool shown);
    // The mouse enters the element of that id (in the top page, else in the
    // first frame page that has it): mouse-out of the element it was over,
    // then mouse-over. False when no page of the tab has such an element.
    bool hover(const std::wstring& elementId);
    // The same for the index-th (from 1) element of that tag name, counted
    // through the top page, then its frames' pages.
    bool hoverTag(const std::wstring& tag, int index);
    // The absolute addresses of the feeds the top page announces (its
    // <link rel="alternate"> elements of an RSS or Atom type), in order.
    std::vector<std::wstring> announcedFeeds();
    // The mouse leaves the element it was over.
    void mouseOut();
    // A script of the top page (frame 0) or of its frame-th frame (from 1,
    // the top page's frames first, then theirs) creates an object and calls
    // it (PageScript.h). created is E_INVALIDARG when there is no such frame,
    // RPC_E_DISCONNECTED once the tab is closed.
    ScriptRun runScript(int frame, const ScriptObjectMaker& make, const std::vector<ScriptCall>& calls);
    // The top page's window receives the focus.
    void focus();
    // Presses the index-th toolbar button, as a click on it does: the
    // button's answer; E_INVALIDARG when there is no such button,
    // RPC_E_DISCONNECTED once the tab is closed.
    shim::HRESULT pressToolbarButton(size_t index = 0);
    // Whether the user asked to close the tab's window.
    bool closeRequested() const { return closeRequested_; }
    // Waits until every job handed to the tab so far has run, and the loads
    // they started have ended (within their own time limits); false once
    // the tab is closed or when its thread does not answer in time.
    bool settle();
    // Whether a load of a page or frame is under way.
    bool isLoading() const;
    // The frames of the top page last loaded that show empty, by address,
    // with what became of each ("did not come within 10 s", "could not be
    // loaded: ..."), in the order they ended: the first kNamedFailedFrames
    // of them. failedFrameCount counts them all, with the frames past
    // kMostFrames that were not made.
    std::vector<std::pair<std::wstring, std::string>> failedFrames() const;
    size_t failedFrameCount() const;
    // Raises OnQuit, lets the helper objects go, closes every browser object
    // and the site (their calls fail from then on) and ends the thread.
    void close();

    bool isShown() const { return shown_; }
    bool isClosed() const { return closed_; }
    shim::HWND window() const { return window_; }
    boost::intrusive_ptr<BrowserObject> topBrowser() const;
    // Why the top page last loaded could not be fetched; empty when it was.
    std::string loadError() const;
    const boost::shared_ptr<TabThread>& thread() const { return thread_; }

    // --- On the tab's thread ------------------------------------------------------
    // A navigation asked for a new tab; false when the browser is gone.
    bool openTab(const std::wstring& url, bool background);
    // Loads url in one of the tab's browser objects, after the jobs before.
    void navigateLater(const boost::intrusive_ptr<BrowserObject>& target, const std::wstring& url);
    // An extension opened url (Navigate2), in answer to the user's input or
    // on its own: the browser is told.
    void linkOpened(const std::wstring& url, bool fromUser);
    // What pressToolbarButton does, here.
    shim::HRESULT pressToolbarButtonOnTab(size_t index);

private:
    BrowserTab(const boost::weak_ptr<Browser>& browser, const boost::shared_ptr<TabThread>& thread, bool shown);

    typedef boost::function<boost::intrusive_ptr<shim::IHTMLElement>(const BrowserObject& top)> ElementFinder;

    static shim::LRESULT windowProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                    shim::LPARAM lParam);
    void startOnTab(const std::vector<HelperMaker>& helpers, const ButtonMaker& buttons, const std::wstring& url);
    // The mouse leaves the element it was over, if another, and enters
    // element, if any. On the tab's thread.
    void moveOnto(const boost::intrusive_ptr<shim::IHTMLElement>& element);
    // The pointer at a point of the window: onto the image under it.
    void pointerAt(const shim::POINT& point);
    void paint();
    // Shows or hides the window as the tab is shown.
    void showWindow(bool shown);
    // The mouse moves onto the element that find gives on the tab's thread,
    // if any.
    bool hoverFound(const ElementFinder& find);
    // One page's load in one browser object, with the loads of its frames.
    struct Load;
    // BeforeNavigate2 (which may cancel), then the fetch of the page; the
    // loads the page replaces end. None of this once the tab is closing.
    void load(const boost::intrusive_ptr<BrowserObject>& target, const std::wstring& url, int depth);
    // Hands the load's page to the transfers; fetched follows here.
    void fetch(const boost::shared_ptr<Load>& load);
    // Shows the page that came (empty when it could not be fetched) and
    // starts its frames' loads.
    void fetched(const boost::shared_ptr<Load>& load, PageFetch::Result& result);
    void startFrames(const boost::shared_ptr<Load>& load);
    // Why the frame's page at url is not loaded into the load's page: it
    // is that page or one that holds it (a page that frames itself), or a
    // local file or folder in a page from the web. Empty when it may be.
    std::string frameRefusal(const Load& holder, const std::wstring& url) const;
    // What the pages the tab shows hold, but for those shown within target.
    size_t pageBytesBesides(const BrowserObject& target) const;
    // A frame of the top page showed empty, or was not made.
    void frameFailed(const std::wstring& url, const std::string& why);
    // DocumentComplete once the page is shown and its frames have
    // completed, then the same for the page that holds it.
    void completeIfDone(const boost::shared_ptr<Load>& load);
    // Ends the load and its frames' loads, raising nothing more; the
    // fetches under way are added to `transfers`, for the caller to cancel.
    void abandon(Load& load, std::vector<unsigned>& transfers);
    // Ends the loads in the browser object and in the frames inside it.
    void abandonLoadsWithin(const BrowserObject& target);
    // Ends every load: the tab is closing.
    void abandonAllLoads();
    // A root load (not a frame of a page loading) ended.
    void rootLoadEnded(const Load& load);
    void closeOnTab();

    bool raiseBeforeNavigate(BrowserObject& target, const std::wstring& url);
    void raiseDocumentComplete(BrowserObject& target, const std::wstring& url);
    void raiseWindowState(bool shown);
    // Raises the state the browser last gave the tab, if the tab is not in
    // it yet.
    void catchUpShown();
    void raiseMouse(shim::DISPID event, shim::IHTMLElement* element);

    const boost::weak_ptr<Browser> browser_;
    const boost::shared_ptr<TabThread> thread_;
    // As raised on the tab's thread, and as the browser last gave it.
    std::atomic<bool> shown_;
    std::atomic<bool> shownGiven_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> closeRequested_{false};
    std::atomic<shim::HWND> window_{nullptr};

    // Touched on the tab's thread only (topBrowser reads under the lock).
    mutable std::mutex mutex_;
    boost::intrusive_ptr<BrowserObject> top_;
    boost::intrusive_ptr<BrowserSite> site_;
    std::vector<boost::intrusive_ptr<shim::IUnknown>> helpers_;
    std::unique_ptr<TabToolbar> toolbar_;
    boost::intrusive_ptr<shim::IHTMLElement> hovered_;
    // Loads of pages that are not frames of a page loading: a navigation of
    // the top browser, or of a frame on its own.
    std::vector<boost::shared_ptr<Load>> loads_;
    // Frames made since the top page's load began.
    int framesMade_ = 0;
    // The bytes of the pages fetched and not yet parsed, any thread.
    const std::shared_ptr<std::atomic<size_t>> waitingBytes_;
    PageTransfers transfers_;

    // Under mutex_, read from any thread.
    std::string loadError_;
    std::vector<std::pair<std::wstring, std::string>> failedFrames_;
    size_t failedFrameCount_ = 0;
    int loadsUnderWay_ = 0;
    // By when the loads under way end at the latest.
    std::chrono::steady_clock::time_point loadsEnd_;
    std::condition_variable loadsChanged_;
};

} // namespace tesvara::host
