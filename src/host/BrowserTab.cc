/*
 * Runs a browser tab on its own thread: window, toolbar, helpers, pages and their loads. Public
 * calls post work to that thread or wait for it there, while the mutex guards what other threads
 * read directly. A navigation becomes a Load that is fetched off the thread, parsed and shown on
 * it, and then starts a child Load for each frame. Completion climbs this tree from the frames to
 * the root, raising events on the way. Handlers may navigate or close the tab in the middle of a
 * step, so code looks again at abandoned after raising an event.
 */
#include "host/BrowserTab.h"

#include "host/Browser.h"
#include "host/FolderListingPage.h"
#include "host/PageLoader.h"
#include "host/TabToolbar.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/com/EnumVariant.h"
#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/html/LiveEventObject.h"
#include "platform/shim/msg/WindowPixels.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace tesvara::host {

using namespace shim;

namespace {

// Not the viewer's prefix, so that nobody looking for the viewer's windows
// finds a tab.
const wchar_t kWindowClass[] = L"Stand-in Browser Tab";
const wchar_t kWindowTitle[] = L"tesvara-host";
constexpr int kWindowHeight = 600;
// Where a top page lies in the tab's window: below the toolbar.
constexpr POINT kPagePlace{0, TabToolbar::kHeight};

// How a tab draws its page: a white page, each image a grey box.
constexpr uint32_t kPageColour = 0xFFFFFFFFu;
constexpr uint32_t kImageColour = 0xFFC8C8C8u;
constexpr uint32_t kImageEdgeColour = 0xFF808080u;

// BrowserTab::kMostPageBytes, or what a test set.
std::atomic<size_t> mostPageBytes{BrowserTab::kMostPageBytes};

void registerWindowClass(WNDPROC proc)
{
    // The window class belongs to the process while each tab has its own thread, so the first tab
    // to start registers it and the others wait for that.
    static std::once_flag once;
    std::call_once(once, [proc] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = proc;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);
    });
}

BSTR bstrOf(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// The element of that id in the page, else in its frames' pages.
boost::intrusive_ptr<IHTMLElement> findElement(const BrowserObject& browser, BSTR id)
{
    if (browser.document()) {
        IHTMLElement* found = nullptr;
        browser.document()->getElementById(id, &found);
        // The page itself is searched before its frames, so an id present in both gives the page's
        // element. The false takes over the reference getElementById returned.
        if (found)
            return boost::intrusive_ptr<IHTMLElement>(found, false);
    }
    for (const auto& frame : browser.frames()) {
        if (auto found = findElement(*frame, id))
            return found;
    }
    return nullptr;
}

// The elements of a tag name in the page.
std::vector<boost::intrusive_ptr<IHTMLElement>> elementsOf(LiveDocument& document, const wchar_t* tag)
{
    // Goes through the collection's enumerator. A failure on the way returns the list as it
    // stands, so callers see an empty result and not an error.
    std::vector<boost::intrusive_ptr<IHTMLElement>> found;
    BSTR name = SysAllocString(tag);
    IHTMLElementCollection* list = nullptr;
    document.getElementsByTagName(name, &list);
    SysFreeString(name);
    if (!list)
        return found;
    const boost::intrusive_ptr<IHTMLElementCollection> held(list, false);
    IUnknown* all = nullptr;
    if (FAILED(list->get__newEnum(&all)) || !all)
        return found;
    const boost::intrusive_ptr<IUnknown> enumerator(all, false);
    void* each = nullptr;
    if (FAILED(all->QueryInterface(IID_IEnumVARIANT, &each)) || !each)
        return found;
    const boost::intrusive_ptr<IEnumVARIANT> items(static_cast<IEnumVARIANT*>(each), false);
    VARIANT item;
    VariantInit(&item);
    // Next returns S_OK while it delivers the one item asked for and something else at the end,
    // which stops the loop.
    while (items->Next(1, &item, nullptr) == S_OK) {
        void* element = nullptr;
        if (item.vt == VT_DISPATCH && item.pdispVal
            && SUCCEEDED(item.pdispVal->QueryInterface(IID_IHTMLElement, &element)) && element)
            found.push_back(boost::intrusive_ptr<IHTMLElement>(static_cast<IHTMLElement*>(element), false));
        // The query above took its own reference, so the item's can be dropped. It must be, since
        // the next call writes over the variant.
        VariantClear(&item);
    }
    return found;
}

// The elements of a tag name in the page, then in its frames' pages, in
// order.
void collectElements(const BrowserObject& browser, const wchar_t* tag,
                     std::vector<boost::intrusive_ptr<IHTMLElement>>& found)
{
    // The page's elements come before those of its frames, which fixes the numbering that hoverTag
    // counts by.
    if (browser.document()) {
        for (auto& element : elementsOf(*browser.document(), tag))
            found.push_back(std::move(element));
    }
    for (const auto& frame : browser.frames())
        collectElements(*frame, tag, found);
}

std::wstring attributeOf(IHTMLElement& element, const wchar_t* name)
{
    BSTR key = SysAllocString(name);
    VARIANT value;
    VariantInit(&value);
    element.getAttribute(key, 0, &value);
    SysFreeString(key);
    std::wstring text;
    // A missing attribute, or one whose value is not text, gives the empty string, so callers
    // cannot tell it from an attribute set to "".
    if (value.vt == VT_BSTR && value.bstrVal)
        text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

// The boxes of the images of the page and of its frames' pages, in the top
// page's coordinates, frames after the page that holds them.
void collectImageBoxes(const BrowserObject& browser, std::vector<RECT>& boxes)
{
    if (browser.document()) {
        for (const RECT& box : browser.document()->imageBoxes())
            boxes.push_back(box);
    }
    for (const auto& frame : browser.frames())
        collectImageBoxes(*frame, boxes);
}

// The image under the point (top page coordinates): a frame's page lies over
// the page that holds it, and a later frame over an earlier one.
boost::intrusive_ptr<IHTMLElement> imageAt(const BrowserObject& browser, const POINT& point)
{
    const auto& frames = browser.frames();
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if (auto found = imageAt(**frame, point))
            return found;
    }
    return browser.document() ? browser.document()->imageAt(point) : nullptr;
}

// Fills the part of the rectangle inside the picture.
void fillRect(std::vector<uint32_t>& pixels, int width, int height, const RECT& rect, uint32_t colour)
{
    const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, width);
    const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom, height);
    for (int y = top; y < bottom; ++y)
        std::fill(pixels.begin() + static_cast<size_t>(y) * width + left,
                  pixels.begin() + static_cast<size_t>(y) * width + right, colour);
}

// A page event, with its event object as the one argument.
void raisePageEvent(DispatchConnectionPoint& events, DISPID event, IHTMLElement* element)
{
    // Held in a local for the whole of fire. The variant below only borrows the pointer, so it is
    // not cleared afterwards.
    const boost::intrusive_ptr<LiveEventObject> happened = LiveEventObject::create(element);
    VARIANT argument;
    argument.vt = VT_DISPATCH;
    argument.pdispVal = static_cast<IHTMLEventObj*>(happened.get());
    DISPPARAMS params{&argument, nullptr, 1, 0};
    events.fire(event, &params);
}

} // namespace

boost::shared_ptr<BrowserTab> BrowserTab::open(const boost::weak_ptr<Browser>& browser,
                                               const std::vector<HelperMaker>& helpers, const ButtonMaker& buttons,
                                               const std::wstring& url, bool shown)
{
    // Built first and started later: the browser object made at start needs weak_from_this(),
    // which works only once a shared_ptr owns the tab.
    boost::shared_ptr<BrowserTab> tab(new BrowserTab(browser, TabThread::start(), shown));
    // open returns before the window or the top browser exists. The lambda holds the tab until its
    // start has run, and later posts queue behind it.
    tab->thread_->post([tab, helpers, buttons, url] { tab->startOnTab(helpers, buttons, url); });
    return tab;
}

BrowserTab::BrowserTab(const boost::weak_ptr<Browser>& browser, const boost::shared_ptr<TabThread>& thread,
                       bool shown)
    : browser_(browser), thread_(thread), shown_(shown), shownGiven_(shown),
      waitingBytes_(std::make_shared<std::atomic<size_t>>(0))
{
}

BrowserTab::~BrowserTab()
{
    // A tab nobody closed: the call is synchronous, so this stays valid.
    if (!closed_.exchange(true)) {
        // Skipped when close() ran before, because it set closed_ already.
        thread_->call([this] { closeOnTab(); });
        thread_->stop();
    }
}

std::string BrowserTab::loadError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loadError_;
}

boost::intrusive_ptr<BrowserObject> BrowserTab::topBrowser() const
{
    // The pointer is copied under the lock, so the caller keeps a usable object while the tab goes
    // on. It is null until startOnTab has stored it.
    std::lock_guard<std::mutex> lock(mutex_);
    return top_;
}

void BrowserTab::startOnTab(const std::vector<HelperMaker>& helpers, const ButtonMaker& buttons,
                            const std::wstring& url)
{
    registerWindowClass(&BrowserTab::windowProc);
    // The window is as wide as the page layout and as high as the toolbar and the page area
    // together. It has no visible style, so it stays hidden until showWindow.
    window_ = CreateWindowExW(0, kWindowClass, kWindowTitle, 0, 0, 0, LiveDocument::kFlowWidth,
                              kPagePlace.y + kWindowHeight, nullptr, nullptr, nullptr, nullptr);
    // The window goes before the tab does (closeOnTab).
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const boost::intrusive_ptr<BrowserObject> top =
        BrowserObject::create(weak_from_this(), thread_, nullptr, window_);
    {
        // Both are published together, since other threads may ask for the top browser from here
        // on.
        std::lock_guard<std::mutex> lock(mutex_);
        top_ = top;
        site_ = BrowserSite::create(top);
    }
    // Helpers get their site before the first page is shown, so one that connects to the events in
    // SetSite also hears the blank page complete.
    for (const HelperMaker& make : helpers) {
        const boost::intrusive_ptr<IUnknown> helper = make ? make() : nullptr;
        void* withSite = nullptr;
        // A maker that is null or makes nothing, and an object without IObjectWithSite, are
        // skipped: no site could be given to them.
        if (!helper || FAILED(helper->QueryInterface(IID_IObjectWithSite, &withSite)) || !withSite)
            continue;
        const boost::intrusive_ptr<IObjectWithSite> object(static_cast<IObjectWithSite*>(withSite), false);
        object->SetSite(site_.get());
        // Kept so that closeOnTab can take the site away again.
        helpers_.push_back(helper);
    }
    toolbar_.reset(new TabToolbar(buttons ? buttons() : std::vector<std::unique_ptr<ToolbarButton>>()));
    toolbar_->setSite(static_cast<IWebBrowser2*>(top.get()));
    // setShown may have been called since open, so the latest wish is read before the first state
    // is announced.
    shown_ = shownGiven_.load();
    raiseWindowState(shown_);
    showWindow(shown_);
    // A new tab shows a blank page first, as a browser does.
    const boost::intrusive_ptr<LiveDocument> blank = LiveDocument::fromHtml("", L"about:blank");
    // The document is bound to this thread before show makes it reachable, because get_Document
    // decides by that binding between the object and a proxy.
    blank->setApartment(thread_);
    blank->setPlaceInWindow(kPagePlace);
    top->show(blank, L"about:blank");
    // The blank page is shown directly and not through load: it raises no BeforeNavigate and is
    // not counted as a load under way.
    raiseDocumentComplete(*top, L"about:blank");
    if (!url.empty() && url != L"about:blank")
        load(top, url, 0);
}

void BrowserTab::navigate(const std::wstring& url)
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    // The top browser is looked up when the lambda runs, so navigate may be called right after
    // open, before there is one.
    thread_->post([self, url] {
        if (const boost::intrusive_ptr<BrowserObject> top = self->topBrowser())
            self->load(top, url, 0);
    });
}

void BrowserTab::navigateLater(const boost::intrusive_ptr<BrowserObject>& target, const std::wstring& url)
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    thread_->post([self, target, url] {
        // The tab may have closed while this waited its turn; the target is then a closed browser
        // and must not get a page.
        if (!self->closed_)
            self->load(target, url, 0);
    });
}

void BrowserTab::linkOpened(const std::wstring& url, bool fromUser)
{
    // The tab does not keep its browser alive. Once the browser has gone, nobody is told.
    if (const boost::shared_ptr<Browser> browser = browser_.lock())
        browser->linkOpened(url, fromUser);
}

bool BrowserTab::openTab(const std::wstring& url, bool background)
{
    const boost::shared_ptr<Browser> browser = browser_.lock();
    // Navigate2 turns this false into E_FAIL.
    if (!browser)
        return false;
    browser->openTab(url, background);
    return true;
}

// One page being fetched and shown, with its frames as children. Parents hold children and
// children point back weakly, so dropping a root from loads_ frees the tree, except for loads a
// running function still holds.
struct BrowserTab::Load {
    boost::intrusive_ptr<BrowserObject> target;
    std::wstring url;
    // 0 for a page navigated to directly, one more for each level of frames below it. It bounds
    // how deep startFrames goes.
    int depth = 0;
    // A frame of a page loading: its element in that page, and that page's
    // load.
    boost::intrusive_ptr<IHTMLElement> element;
    boost::weak_ptr<Load> parent;
    // The loads of its page's frames that have not completed.
    std::vector<boost::shared_ptr<Load>> frames;
    // The fetch under way (0: none), and its deadline.
    unsigned transfer = 0;
    std::chrono::steady_clock::time_point deadline;
    // The deadline of its frames' fetches, set once its page is shown.
    std::chrono::steady_clock::time_point framesDeadline;
    // Set once the page is in its browser object; after that the load waits only for its frames.
    bool shown = false;
    // Set when the load is replaced or the tab closes. Functions that still hold the load must
    // stop when they see it.
    bool abandoned = false;
};

namespace {

// Whether the browser object is the other one or a frame inside it.
bool within(const BrowserObject& browser, const BrowserObject& outer)
{
    if (&browser == &outer)
        return true;
    for (const auto& frame : outer.frames()) {
        if (within(browser, *frame))
            return true;
    }
    return false;
}

// The browser objects from outer down to the one that holds browser (outer
// itself when it does); empty when browser is not inside outer.
std::vector<const BrowserObject*> pathTo(const BrowserObject& outer, const BrowserObject& browser)
{
    // For a top page that holds A, which holds B, the path to B is top, A. Asking for outer itself
    // gives an empty path, since it lies in no frame.
    for (const auto& frame : outer.frames()) {
        if (frame.get() == &browser)
            return {&outer};
        std::vector<const BrowserObject*> path = pathTo(*frame, browser);
        if (!path.empty()) {
            path.insert(path.begin(), &outer);
            return path;
        }
    }
    return {};
}

} // namespace

void BrowserTab::load(const boost::intrusive_ptr<BrowserObject>& target, const std::wstring& url, int depth)
{
    // The event comes last in the test, so a closing tab raises none. A handler that cancels
    // leaves the old page and its loads untouched.
    if (closed_ || closeRequested_ || !raiseBeforeNavigate(*target, url))
        return;
    // Frame counts and failures belong to one top page. A frame navigated on its own keeps adding
    // to those of the page around it.
    if (target->isTop()) {
        hovered_.reset();
        framesMade_ = 0;
        std::lock_guard<std::mutex> lock(mutex_);
        failedFrames_.clear();
        failedFrameCount_ = 0;
    }
    const boost::shared_ptr<Load> load = boost::make_shared<Load>();
    load->target = target;
    load->url = url;
    load->depth = depth;
    load->deadline = PageLoader::deadlineFromNow();
    {
        // Counted before the loads it replaces end, so that nobody waiting
        // sees the tab between two loads.
        std::lock_guard<std::mutex> lock(mutex_);
        ++loadsUnderWay_;
        // The page may take until its deadline and its frames kFrameSeconds more. The later end
        // wins, so a new load never shortens the wait settle() makes for an older one.
        loadsEnd_ = std::max(loadsEnd_, load->deadline + std::chrono::seconds(kFrameSeconds));
    }
    // The page it replaces stops loading, its frames with it.
    abandonLoadsWithin(*target);
    // Added after the older loads were ended, or the new one would be found inside the target and
    // abandoned too.
    loads_.push_back(load);
    fetch(load);
}

void BrowserTab::fetch(const boost::shared_ptr<Load>& load)
{
    // The transfers' thread hands the page to the tab's, which drops it when
    // the load ended meanwhile.
    const boost::weak_ptr<BrowserTab> tab = weak_from_this();
    // Held weakly, so a load that was replaced is freed without waiting for its transfer to
    // report.
    const boost::weak_ptr<Load> loading = load;
    const boost::shared_ptr<TabThread> thread = thread_;
    const std::shared_ptr<std::atomic<size_t>> waiting = waitingBytes_;
    load->transfer = transfers_.start(load->url, load->deadline, [tab, loading, thread, waiting](
                                                                      PageFetch::Result& result) {
        // Moved into shared storage, because the posted lambda must be copyable and outlive this
        // callback's result.
        const auto page = boost::make_shared<PageFetch::Result>(std::move(result));
        // Held for the tab until it is parsed.
        const size_t bytes = page->bytes.size();
        *waiting += bytes;
        // The counter is shared separately from the tab, so the lambda can take its bytes off even
        // when the tab has gone.
        const bool posted = thread->post([tab, loading, page, waiting, bytes] {
            *waiting -= bytes;
            const boost::shared_ptr<BrowserTab> self = tab.lock();
            const boost::shared_ptr<Load> stillLoading = loading.lock();
            if (self && stillLoading)
                self->fetched(stillLoading, *page);
        });
        // A thread that takes no more work will not run the lambda, so its bytes are taken off
        // here instead.
        if (!posted)
            *waiting -= bytes;
    });
}

void BrowserTab::fetched(const boost::shared_ptr<Load>& load, PageFetch::Result& result)
{
    // The result may have been queued before the load was replaced or the tab closed. It is
    // dropped without an event.
    if (load->abandoned || closed_ || closeRequested_)
        return;
    // The fetch is over, so a later abandon has nothing to cancel.
    load->transfer = 0;
    const boost::shared_ptr<Load> parent = load->parent.lock();
    // Only the top page sets the tab's error, and a page that loads clears the one before. A
    // failed frame is noted under its address, but only as part of a loading page: one navigated
    // on its own has no parent.
    if (load->target->isTop()) {
        std::lock_guard<std::mutex> lock(mutex_);
        loadError_ = result.loaded ? std::string() : result.reason;
    } else if (parent && !result.loaded) {
        frameFailed(load->url, result.outOfTime ? "did not come within " + std::to_string(kFrameSeconds) + " s"
                                                : "could not be loaded: " + result.reason);
    }
    // A page that could not be fetched shows empty at its address, as a
    // browser shows a frame that failed; so does one that would hold more
    // than the tab's other pages leave it.
    const size_t most = load->target->isTop() ? HtmlDocument::kMostMemoryBytes : size_t(mostPageBytes);
    // What is left is most less what other pages and waiting bytes take. With most 100, pages 70
    // and waiting 20, 10 remain. At 130 in use the min makes it 100 - 100 = 0, where a plain
    // subtraction would wrap to a huge size.
    const size_t besides = pageBytesBesides(*load->target) + *waitingBytes_;
    std::string refusal;
    const boost::intrusive_ptr<LiveDocument> document =
        LiveDocument::fromHtml(result.loaded ? result.bytes : std::string(), load->url, result.contentType,
                               most - std::min(besides, most), &refusal);
    // A frame's page turned down for its size is reported here; the document still exists and is
    // shown.
    if (parent && !refusal.empty())
        frameFailed(load->url, "could not be shown: its page " + refusal);
    document->setApartment(thread_);
    if (load->element)
        document->showInFrame(load->element.get());
    else if (load->target->isTop())
        document->setPlaceInWindow(kPagePlace);
    // This also closes the frames of the page before, so it must come before startFrames adds the
    // new ones.
    load->target->show(document, load->url);
    load->shown = true;
    InvalidateRect(window_, nullptr, TRUE);
    // The frames of a page, and theirs, have until kFrameSeconds after its
    // bytes: the page completes no later, whatever their servers do.
    load->framesDeadline = parent ? parent->framesDeadline
                                  : std::chrono::steady_clock::now() + std::chrono::seconds(kFrameSeconds);
    // A page at the depth limit is shown, but its own frames are not started, so pages that nest
    // endlessly come to an end.
    if (load->depth < kMostFrameDepth)
        startFrames(load);
    // Completes at once when no frame was started. If a handler in startFrames ended the load,
    // completeIfDone sees that and does nothing.
    completeIfDone(load);
}

void BrowserTab::startFrames(const boost::shared_ptr<Load>& load)
{
    // Both are held here because handlers called in the loop may navigate the parent, which would
    // otherwise release the page being walked.
    const boost::intrusive_ptr<BrowserObject> parent = load->target;
    const boost::intrusive_ptr<LiveDocument> page = parent->document();
    // All IFRAME elements come before the FRAME elements, whatever their order in the page. This
    // is also the order of the parent's frames().
    for (const wchar_t* tag : {L"IFRAME", L"FRAME"}) {
        for (const auto& element : elementsOf(*page, tag)) {
            const std::wstring source = attributeOf(*element, L"src");
            // An element without a source gets no browser object and does not count towards the
            // limit.
            if (source.empty())
                continue;
            const std::wstring url = PageLoader::resolve(parent->url(), source);
            // The count covers the whole top page with its nested frames. Frames beyond the limit
            // are only reported.
            if (framesMade_ >= kMostFrames) {
                frameFailed(url, "not loaded: the page holds " + std::to_string(kMostFrames) + " frames already");
                continue;
            }
            ++framesMade_;
            const boost::intrusive_ptr<BrowserObject> frame =
                BrowserObject::create(weak_from_this(), thread_, topBrowser().get(), window_);
            // Added before its event is raised, so a handler finds the frame in its place. A
            // navigation the handler cancels leaves the frame there without a load.
            parent->addFrame(frame);
            // A frame refused keeps the blank page every frame begins with:
            // nothing sees its address as a page, as in a browser.
            const std::string refusal = frameRefusal(*load, url);
            if (!refusal.empty())
                frameFailed(url, "could not be loaded: " + refusal);
            else if (!raiseBeforeNavigate(*frame, url))
                continue;
            // A handler of the event may have navigated the parent or closed the tab. The
            // remaining frames would then belong to a page that is gone.
            if (load->abandoned)
                return;
            const boost::shared_ptr<Load> frameLoad = boost::make_shared<Load>();
            frameLoad->target = frame;
            // A refused frame loads the blank address instead, so it still completes like the
            // others.
            frameLoad->url = refusal.empty() ? url : L"about:blank";
            frameLoad->depth = load->depth + 1;
            frameLoad->element = element;
            frameLoad->parent = load;
            frameLoad->deadline = load->framesDeadline;
            // Listed before its fetch starts, so the parent cannot complete without it.
            load->frames.push_back(frameLoad);
            fetch(frameLoad);
        }
    }
}

namespace {

// The address without its fragment: the same page, wherever it is scrolled.
std::wstring pageOf(const std::wstring& url)
{
    // "page.htm#end" gives "page.htm". Without a "#", find returns npos and the whole address is
    // kept.
    return url.substr(0, url.find(L'#'));
}

// Whether the address is read from this computer: a file, a folder.
bool isLocal(const std::wstring& url)
{
    std::string folder;
    // The folder's name is not needed here, only whether the address names one.
    return !PageLoader::localPath(url).empty() || FolderListingPage::folderOfUrl(url, folder);
}

} // namespace

std::string BrowserTab::frameRefusal(const Load& holder, const std::wstring& url) const
{
    // As browsers do: a frame never loads the page it is in, nor one above.
    const std::wstring page = pageOf(url);
    // Holds the load that above points to; parents are linked weakly, so without it the pointer
    // could dangle.
    boost::shared_ptr<Load> parent;
    // Starts with the page that holds the frame and climbs to the root of the load. If page A
    // loads B and B asks for A with some fragment, the second step finds A and refuses.
    for (const Load* above = &holder; above; above = parent.get()) {
        if (pageOf(above->url) == page)
            return "it is the page that holds it, or one above that";
        parent = above->parent.lock();
    }
    // A frame navigated on its own lies in pages whose loads have ended.
    if (const boost::intrusive_ptr<BrowserObject> top = topBrowser()) {
        // Covers what the loop above cannot reach: when a frame navigated later holds a page equal
        // to the finished top page, its load has no parent, but the path from the top names that
        // page.
        for (const BrowserObject* outer : pathTo(*top, *holder.target)) {
            if (pageOf(outer->url()) == page)
                return "it is the page that holds it, or one above that";
        }
    }
    // Local pages may hold local frames; only a holder from elsewhere is refused.
    if (isLocal(url) && !isLocal(holder.url))
        return "a page from the web may not show a file or folder of this computer";
    return std::string();
}

size_t BrowserTab::pageBytesBesides(const BrowserObject& target) const
{
    size_t bytes = 0;
    std::vector<const BrowserObject*> look;
    if (const boost::intrusive_ptr<BrowserObject> top = topBrowser())
        look.push_back(top.get());
    while (!look.empty()) {
        const BrowserObject* browser = look.back();
        look.pop_back();
        // The target is passed over with everything below it, because showing its new page closes
        // those frames and frees that memory.
        if (browser == &target)
            continue;
        if (browser->document())
            bytes += browser->document()->memoryBytes();
        // A list of browsers still to visit replaces recursion. The plain pointers hold because
        // nothing in this walk changes the tree.
        for (const auto& frame : browser->frames())
            look.push_back(frame.get());
    }
    return bytes;
}

void BrowserTab::frameFailed(const std::wstring& url, const std::string& why)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first kNamedFailedFrames are kept with their reasons, which bounds the memory; the
    // count goes on past that.
    if (failedFrames_.size() < kNamedFailedFrames)
        failedFrames_.emplace_back(url, why);
    ++failedFrameCount_;
}

void BrowserTab::completeIfDone(const boost::shared_ptr<Load>& load)
{
    // Called whenever a load might be ready, and does nothing until its page is shown and its last
    // frame has gone from the list.
    if (load->abandoned || !load->shown || !load->frames.empty())
        return;
    // Frames leave their parent's list only after this event, so a page completes after all the
    // frames it waited for.
    raiseDocumentComplete(*load->target, load->url);
    // What its handlers did may have ended the load (a close of the tab).
    if (load->abandoned)
        return;
    // A frame takes itself off its parent and then asks the parent in turn. If A was the last of
    // P's frames, P completes within this same call.
    if (const boost::shared_ptr<Load> parent = load->parent.lock()) {
        parent->frames.erase(std::find(parent->frames.begin(), parent->frames.end(), load));
        completeIfDone(parent);
        return;
    }
    // Only a root is listed in loads_ and counted in loadsUnderWay_, so only a root ends here.
    loads_.erase(std::find(loads_.begin(), loads_.end(), load));
    rootLoadEnded(*load);
}

void BrowserTab::rootLoadEnded(const Load& load)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A page its user closed before it came was not loaded.
        if (load.abandoned && !load.shown && load.target->isTop() && (closeRequested_ || closed_))
            loadError_ = "the tab was closed";
        // Matches the one increment in load. Completed and abandoned roots both pass here, so the
        // count returns to 0 and settle() can finish.
        --loadsUnderWay_;
    }
    loadsChanged_.notify_all();
}

// Marks a load and its frames as ended and gathers their transfers without cancelling, so the
// caller can stop them together.
void BrowserTab::abandon(Load& load, std::vector<unsigned>& transfers)
{
    load.abandoned = true;
    if (load.transfer)
        transfers.push_back(load.transfer);
    // The number has been handed over, so a second pass would not list the transfer again.
    load.transfer = 0;
    for (const auto& frame : load.frames)
        abandon(*frame, transfers);
    load.frames.clear();
}

void BrowserTab::abandonLoadsWithin(const BrowserObject& target)
{
    // Their fetches end together: none waiting its turn takes the place
    // of another that ended first.
    std::vector<unsigned> transfers;
    // Loads of their own in it.
    for (auto root = loads_.begin(); root != loads_.end();) {
        // Keeps the load alive past its removal from the list, for rootLoadEnded.
        const boost::shared_ptr<Load> load = *root;
        if (!within(*load->target, target)) {
            ++root;
            continue;
        }
        abandon(*load, transfers);
        root = loads_.erase(root);
        rootLoadEnded(*load);
    }
    // Frames of pages loading elsewhere (a frame navigated while the page
    // that holds it loads): they end, and those pages complete without them.
    std::vector<boost::shared_ptr<Load>> holders;
    // The roots left over did not start inside the target, but frames below them may lie there, so
    // their trees are searched.
    std::vector<boost::shared_ptr<Load>> look(loads_.begin(), loads_.end());
    while (!look.empty()) {
        const boost::shared_ptr<Load> load = look.back();
        look.pop_back();
        for (auto frame = load->frames.begin(); frame != load->frames.end();) {
            if (within(*(*frame)->target, target)) {
                abandon(**frame, transfers);
                // The whole branch was abandoned, so it is not searched further. Its parent is
                // remembered, as this may have been the last frame it waited for.
                frame = load->frames.erase(frame);
                holders.push_back(load);
            } else {
                // The increment happens before the push, and the frame's own children are looked
                // at later.
                look.push_back(*frame++);
            }
        }
    }
    transfers_.cancel(transfers);
    // Done after the walk because completing raises events and changes these lists. If a page
    // waits for frames A and B and A is navigated, it goes on waiting for B; if B was done
    // already, it completes here.
    for (const auto& holder : holders)
        completeIfDone(holder);
}

void BrowserTab::abandonAllLoads()
{
    std::vector<boost::shared_ptr<Load>> loads;
    // The list is emptied first, so anything that looks at loads_ from here on finds no load being
    // ended.
    loads.swap(loads_);
    std::vector<unsigned> transfers;
    for (const auto& load : loads)
        abandon(*load, transfers);
    transfers_.cancel(transfers);
    // These loads end without a DocumentComplete; waiters are released by the count alone.
    for (const auto& load : loads)
        rootLoadEnded(*load);
}

bool BrowserTab::raiseBeforeNavigate(BrowserObject& target, const std::wstring& url)
{
    VARIANT address, flags, frameName, postData, headers;
    address.vt = VT_BSTR;
    address.bstrVal = bstrOf(url);
    flags.vt = VT_I4;
    flags.lVal = 0;
    frameName.vt = VT_BSTR;
    frameName.bstrVal = nullptr;
    VariantInit(&postData);
    VariantInit(&headers);
    VARIANT_BOOL cancel = VARIANT_FALSE;

    VARIANT arguments[7];
    // Last argument first.
    arguments[0].vt = VT_BYREF | VT_BOOL;
    // Handlers cancel by writing through this pointer, and the local is read after fire returns.
    arguments[0].pboolVal = &cancel;
    // Listed backwards to match: headers go to slot 1, post data to 2, the frame name to 3, flags
    // to 4 and the address to 5. Slot 6, the first argument a handler sees, is the browser.
    VARIANT* byReference[] = {&headers, &postData, &frameName, &flags, &address};
    for (int i = 0; i < 5; ++i) {
        arguments[1 + i].vt = VT_BYREF | VT_VARIANT;
        arguments[1 + i].pvarVal = byReference[i];
    }
    arguments[6].vt = VT_DISPATCH;
    // Frames raise this on the top browser's point, so this argument tells a handler which of them
    // is navigating. The pointer is borrowed and not released here.
    arguments[6].pdispVal = static_cast<IWebBrowser2*>(&target);
    DISPPARAMS params{arguments, nullptr, 7, 0};
    target.events().fire(DISPID_BEFORENAVIGATE2, &params);
    // The address is the one argument allocated here.
    VariantClear(&address);
    // Any value other than VARIANT_FALSE counts as a cancel.
    return cancel == VARIANT_FALSE;
}

void BrowserTab::raiseDocumentComplete(BrowserObject& target, const std::wstring& url)
{
    // A switch of tabs during the load came first.
    catchUpShown();
    VARIANT address;
    address.vt = VT_BSTR;
    address.bstrVal = bstrOf(url);
    VARIANT arguments[2];
    arguments[0].vt = VT_BYREF | VT_VARIANT;
    arguments[0].pvarVal = &address;
    arguments[1].vt = VT_DISPATCH;
    // Handlers compare this with the browser they know to tell a frame's completion from the top
    // page's. The slots are again in reverse order, the address last.
    arguments[1].pdispVal = static_cast<IWebBrowser2*>(&target);
    DISPPARAMS params{arguments, nullptr, 2, 0};
    target.events().fire(DISPID_DOCUMENTCOMPLETE, &params);
    VariantClear(&address);
}

void BrowserTab::raiseWindowState(bool shown)
{
    const boost::intrusive_ptr<BrowserObject> top = topBrowser();
    if (!top)
        return;
    VARIANT arguments[2];
    arguments[0].vt = VT_I4;
    // The last argument is the mask of bits that carry meaning: both visible and enabled.
    arguments[0].lVal = OLECMDIDF_WINDOWSTATE_USERVISIBLE | OLECMDIDF_WINDOWSTATE_ENABLED;
    arguments[1].vt = VT_I4;
    // The state itself: enabled in both cases, with the visible bit added only for a shown tab.
    arguments[1].lVal = OLECMDIDF_WINDOWSTATE_ENABLED | (shown ? OLECMDIDF_WINDOWSTATE_USERVISIBLE : 0);
    DISPPARAMS params{arguments, nullptr, 2, 0};
    top->events().fire(DISPID_WINDOWSTATECHANGED, &params);
}

void BrowserTab::raiseMouse(DISPID event, IHTMLElement* element)
{
    IDispatch* owner = nullptr;
    // The element is asked for its own document, so an image inside a frame raises its event on
    // the frame's page and not on the top one.
    if (FAILED(element->get_document(&owner)) || !owner)
        return;
    const boost::intrusive_ptr<IDispatch> held(owner, false);
    void* page = nullptr;
    if (FAILED(owner->QueryInterface(IID_IHTMLDocument2, &page)) || !page)
        return;
    const boost::intrusive_ptr<IHTMLDocument2> heldPage(static_cast<IHTMLDocument2*>(page), false);
    // The document events belong to LiveDocument; a document of another class gets no event.
    if (auto* document = dynamic_cast<LiveDocument*>(heldPage.get()))
        raisePageEvent(document->documentEvents(), event, element);
}

void BrowserTab::setShown(bool shown)
{
    // Stored before the post, so a tab in the middle of a load can already see the wish when it
    // next catches up.
    shownGiven_ = shown;
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    thread_->post([self] { self->catchUpShown(); });
}

void BrowserTab::catchUpShown()
{
    const bool shown = shownGiven_;
    // Only the difference counts: a tab hidden and shown again before its thread looks raises
    // nothing, and a post that follows an earlier catch-up has nothing left to do.
    if (shown == shown_)
        return;
    shown_ = shown;
    raiseWindowState(shown);
    showWindow(shown);
}

bool BrowserTab::hover(const std::wstring& elementId)
{
    return hoverFound([elementId](const BrowserObject& top) {
        // The id is carried as a wstring and becomes a BSTR on the tab's thread, where it is also
        // freed.
        BSTR id = bstrOf(elementId);
        const boost::intrusive_ptr<IHTMLElement> element = findElement(top, id);
        SysFreeString(id);
        return element;
    });
}

bool BrowserTab::hoverTag(const std::wstring& tag, int index)
{
    return hoverFound([tag, index](const BrowserObject& top) {
        std::vector<boost::intrusive_ptr<IHTMLElement>> found;
        collectElements(top, tag.c_str(), found);
        // The index counts from 1: with 3 images, 1 gives the first and 3 the last, while 0 and 4
        // give null and hoverTag returns false.
        return index >= 1 && static_cast<size_t>(index) <= found.size() ? found[index - 1]
                                                                        : boost::intrusive_ptr<IHTMLElement>();
    });
}

std::vector<std::wstring> BrowserTab::announcedFeeds()
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    const auto feeds = boost::make_shared<std::vector<std::wstring>>();
    thread_->call([self, feeds] {
        const boost::intrusive_ptr<BrowserObject> top = self->topBrowser();
        if (!top || !top->document() || self->closed_)
            return;
        auto lower = [](std::wstring text) {
            // Only ASCII letters are folded, which keeps the argument of tolower in its valid
            // range and other characters unchanged.
            for (wchar_t& c : text)
                c = c < 128 ? static_cast<wchar_t>(std::tolower(static_cast<int>(c))) : c;
            return text;
        };
        for (const auto& link : elementsOf(*top->document(), L"link")) {
            // The added spaces let one search match a whole word: "alternate" and "alternate home"
            // are found, "alternates" is not.
            const std::wstring rel = L" " + lower(attributeOf(*link, L"rel")) + L" ";
            const std::wstring type = lower(attributeOf(*link, L"type"));
            const std::wstring href = attributeOf(*link, L"href");
            if (rel.find(L" alternate ") == std::wstring::npos || href.empty()
                || (type != L"application/rss+xml" && type != L"application/atom+xml"))
                continue;
            const std::wstring url = PageLoader::resolve(top->url(), href);
            // A feed announced twice is listed once, at its first place.
            if (!url.empty() && std::find(feeds->begin(), feeds->end(), url) == feeds->end())
                feeds->push_back(url);
        }
    });
    return *feeds;
}

bool BrowserTab::hoverFound(const ElementFinder& find)
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    const auto found = boost::make_shared<bool>(false);
    const bool ran = thread_->call([self, find, found] {
        const boost::intrusive_ptr<BrowserObject> top = self->topBrowser();
        if (!top || self->closed_)
            return;
        const boost::intrusive_ptr<IHTMLElement> element = find(*top);
        if (!element)
            return;
        *found = true;
        self->moveOnto(element);
    });
    // False both when the tab did not run the search and when nothing was found.
    return ran && *found;
}

void BrowserTab::moveOnto(const boost::intrusive_ptr<IHTMLElement>& element)
{
    // Moving within the same element raises nothing, so each mouse move can call this.
    if (hovered_ == element)
        return;
    // The move leaves hovered_ null while the out event runs, so a handler that looks or moves
    // again finds nothing hovered. The local keeps the old element alive for the event.
    if (const boost::intrusive_ptr<IHTMLElement> left = std::move(hovered_))
        raiseMouse(DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT, left.get());
    hovered_ = element;
    // A null element means the pointer left the page: only the out event is raised.
    if (element)
        raiseMouse(DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER, element.get());
}

void BrowserTab::pointerAt(const POINT& point)
{
    const boost::intrusive_ptr<BrowserObject> top = topBrowser();
    // Over the toolbar the pointer is off the page.
    if (top && !closed_)
        moveOnto(point.y >= kPagePlace.y ? imageAt(*top, point) : nullptr);
}

void BrowserTab::showWindow(bool shown)
{
    // Once a close was asked for, the window stays hidden even when the tab is shown again.
    // SW_SHOWNA shows it without taking the focus.
    if (window_)
        ShowWindow(window_, shown && !closeRequested_ ? SW_SHOWNA : SW_HIDE);
}

void BrowserTab::paint()
{
    PAINTSTRUCT paintStruct;
    // Must be paired with EndPaint even for an empty window: the pair marks the area as drawn, or
    // the message would keep coming.
    HDC dc = BeginPaint(window_, &paintStruct);
    RECT client{0, 0, 0, 0};
    GetClientRect(window_, &client);
    const int width = client.right, height = client.bottom;
    if (width > 0 && height > 0) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kPageColour);
        if (toolbar_)
            toolbar_->draw(pixels, width, height);
        std::vector<RECT> boxes;
        if (const boost::intrusive_ptr<BrowserObject> top = topBrowser())
            collectImageBoxes(*top, boxes);
        // The page shows below the toolbar only.
        const int pageTop = std::min(height, static_cast<int>(kPagePlace.y));
        // The page is drawn in a buffer of its own, so clipping at its row 0 keeps an image from
        // covering the toolbar. A window no higher than the toolbar gives an empty page.
        std::vector<uint32_t> page(pixels.begin() + static_cast<size_t>(width) * pageTop, pixels.end());
        const int pageHeight = height - pageTop;
        for (RECT box : boxes) {
            // Boxes count rows from the window's top, the buffer from the toolbar's lower edge: a
            // box 10 rows below the toolbar starts at row 10.
            box.top -= kPagePlace.y;
            box.bottom -= kPagePlace.y;
            fillRect(page, width, pageHeight, box, kImageEdgeColour);
            // Inset by one pixel on each side, which leaves the darker fill underneath visible as
            // an edge.
            fillRect(page, width, pageHeight, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
                     kImageColour);
        }
        std::copy(page.begin(), page.end(), pixels.begin() + static_cast<size_t>(width) * pageTop);
        // The last argument is the length of a row in bytes: 4 for each 32-bit pixel.
        blitPixels(dc, 0, 0, width, height, pixels.data(), width * 4);
    }
    EndPaint(window_, &paintStruct);
}

LRESULT BrowserTab::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages sent while the window is still being created and after WM_NCDESTROY; these
    // get the default handling.
    auto* tab = reinterpret_cast<BrowserTab*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!tab)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        tab->paint();
        return 0;
    // Claims the background as erased, since paint() fills every pixel itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        tab->pointerAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDOWN:
        if (tab->toolbar_)
            tab->toolbar_->buttonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (tab->toolbar_)
            tab->toolbar_->buttonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_CLOSE:
        // The browser closes the tab; until then it is off the screen, and
        // its loads end at once.
        tab->closeRequested_ = true;
        tab->showWindow(false);
        tab->abandonAllLoads();
        // Returned without the default handling, which would destroy the window here and not in
        // closeOnTab.
        return 0;
    case WM_NCDESTROY:
        // The last message a window gets. The pointer is cleared so that nothing can reach the tab
        // through the handle.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ScriptRun BrowserTab::runScript(int frame, const ScriptObjectMaker& make, const std::vector<ScriptCall>& calls)
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    const auto run = boost::make_shared<ScriptRun>();
    // The answer kept when the tab has closed or never runs the call.
    run->created = RPC_E_DISCONNECTED;
    thread_->call([self, frame, make, calls, run] {
        if (self->closed_)
            return;
        std::vector<boost::intrusive_ptr<BrowserObject>> browsers{self->topBrowser()};
        // Frames are numbered level by level: for a top page with A and B, where A holds C, 0 is
        // the top, 1 A, 2 B and 3 C. The list stops growing once it reaches the number asked for.
        for (size_t i = 0; i < browsers.size() && browsers.size() <= static_cast<size_t>(frame); ++i) {
            if (browsers[i])
                browsers.insert(browsers.end(), browsers[i]->frames().begin(), browsers[i]->frames().end());
        }
        // A number outside the tree gives E_INVALIDARG, told apart from a tab that has closed.
        if (frame < 0 || static_cast<size_t>(frame) >= browsers.size() || !browsers[frame]) {
            run->created = E_INVALIDARG;
            return;
        }
        *run = runPageScript(make, *browsers[frame], calls);
    });
    return *run;
}

void BrowserTab::mouseOut()
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    // Posted without waiting. A null element raises the out event on whatever was hovered and
    // nothing more.
    thread_->post([self] { self->moveOnto(nullptr); });
}

void BrowserTab::focus()
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    thread_->post([self] {
        const boost::intrusive_ptr<BrowserObject> top = self->topBrowser();
        if (!top || !top->document() || self->closed_)
            return;
        // Goes to the window events of the top page alone, with no element, as focus concerns the
        // whole window.
        raisePageEvent(top->document()->windowEvents(), DISPID_HTMLWINDOWEVENTS2_ONFOCUS, nullptr);
    });
}

HRESULT BrowserTab::pressToolbarButton(size_t index)
{
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    const auto result = boost::make_shared<HRESULT>(RPC_E_DISCONNECTED);
    thread_->call([self, index, result] { *result = self->pressToolbarButtonOnTab(index); });
    return *result;
}

HRESULT BrowserTab::pressToolbarButtonOnTab(size_t index)
{
    // The toolbar exists from startOnTab until closeOnTab, so a null one means there is nothing to
    // press.
    if (closed_ || !toolbar_)
        return RPC_E_DISCONNECTED;
    return toolbar_->press(index);
}

bool BrowserTab::settle()
{
    // An empty call runs behind everything queued so far, so a navigation posted just before has
    // been counted by the time the wait starts.
    if (closed_ || !thread_->call([] {}))
        return false;
    // The tab answers while its loads run; each ends by its deadline, and
    // the tab takes its end within a call's time.
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait is on the calling thread, which leaves the tab free to finish its loads. It
        // ends early once no root load is left.
        loadsChanged_.wait_until(lock, loadsEnd_ + std::chrono::milliseconds(TabThread::kCallMilliseconds),
                                 [this] { return loadsUnderWay_ == 0; });
    }
    // A second empty call lets the tab finish the step that ended the last load before the caller
    // goes on.
    return !closed_ && thread_->call([] {});
}

bool BrowserTab::isLoading() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loadsUnderWay_ != 0;
}

std::vector<std::pair<std::wstring, std::string>> BrowserTab::failedFrames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failedFrames_;
}

void BrowserTab::setMostPageBytesForTesting(size_t bytes)
{
    // Applies to every tab in the process; 0 restores the built-in limit. Only frames are measured
    // against it, as the top page has a limit of its own.
    mostPageBytes = bytes ? bytes : kMostPageBytes;
}

size_t BrowserTab::failedFrameCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failedFrameCount_;
}

void BrowserTab::close()
{
    // Only the first caller closes. The flag is set before the teardown, so work already queued on
    // the tab sees it and does nothing.
    if (closed_.exchange(true))
        return;
    // Bounded as a whole, so that a host whose last window went can still
    // say, at its busy limit, what holds it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TabThread::kCallMilliseconds);
    const boost::shared_ptr<BrowserTab> self = shared_from_this();
    thread_->call([self] { self->closeOnTab(); });
    // Given the same end time as the call above, so a slow teardown leaves less time here and not
    // a second full wait.
    thread_->stop(until);
}

void BrowserTab::closeOnTab()
{
    // Loads end first, which wakes a waiting settle() and makes results still queued find their
    // loads abandoned.
    abandonAllLoads();
    transfers_.stop();
    hovered_.reset();
    const boost::intrusive_ptr<BrowserObject> top = topBrowser();
    if (top) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // Raised while the sinks are still connected; top->close() below removes them.
        top->events().fire(DISPID_ONQUIT, &none);
    }
    for (const auto& helper : helpers_) {
        void* withSite = nullptr;
        if (SUCCEEDED(helper->QueryInterface(IID_IObjectWithSite, &withSite)) && withSite) {
            const boost::intrusive_ptr<IObjectWithSite> object(static_cast<IObjectWithSite*>(withSite), false);
            // Tells each helper to let go of the browser while the site and the top browser still
            // answer.
            object->SetSite(nullptr);
        }
    }
    helpers_.clear();
    toolbar_.reset();
    boost::intrusive_ptr<BrowserSite> site;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out under the lock and closed outside it. A helper that kept the site gets
        // RPC_E_DISCONNECTED from then on.
        site.swap(site_);
    }
    if (site)
        site->close();
    if (top)
        top->close();
    // Last, since the steps before may still use the window. Destroying it also clears the pointer
    // through which windowProc finds the tab.
    if (window_)
        DestroyWindow(window_);
}

} // namespace tesvara::host
