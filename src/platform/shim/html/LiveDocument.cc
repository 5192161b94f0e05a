/*
 * Parses HTML into a tree and answers the COM page interfaces over it, with document, window and
 * element objects that wrap the tree. Lookups turn nodes into LiveElement objects through
 * elementFor, which keeps one object per node while it is referenced. Elements and the window hold
 * their document, while the document keeps plain pointers back that their Release clears. The
 * document's recursive mutex guards that bookkeeping, so a method holding it may call another that
 * locks again. Boxes are not stored: they are worked out from attributes on each request, and
 * pages in frames add the offsets of their frames up to the top page.
 */
#include "platform/shim/html/LiveDocument.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/com/SingleInterfaceObject.h"
#include "platform/shim/com/VariantEnumerator.h"
#include "platform/shim/html/LivePageProxy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tesvara::shim {

namespace {

std::string narrow(BSTR text)
{
    // The length comes from the BSTR and not from a terminator, so embedded nulls survive; a null
    // BSTR reads as an empty string.
    return utf8FromWide(std::wstring(text ? text : L"", SysStringLen(text)));
}

HRESULT answerText(const std::string& utf8, BSTR* out)
{
    if (!out)
        return E_POINTER;
    const std::wstring wide = wideFromUtf8(utf8.data(), utf8.size());
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    // A null BSTR counts as out of memory only when there was text to copy.
    return *out || wide.empty() ? S_OK : E_OUTOFMEMORY;
}

// Page coordinates beyond this are refused, so sums of frame offsets stay in
// range.
constexpr long kMaxBoxSide = 1000000;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    // The size test must come first, because std::equal takes no end for b. Only A to Z are
    // folded; other bytes have to match exactly.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The descendant elements of that tag name ("*" for all), in document order.
void collectDescendants(const HtmlNode& node, const std::string& name, std::vector<HtmlNode>& found)
{
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack.
    // Children are pushed in reverse so that the first is popped first: for A (holding A1) and B
    // the stack is B, A; popping A pushes A1, which comes out before B. The starting node itself
    // is not reported.
    std::vector<HtmlNode> pending = node.childNodes();
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const HtmlNode next = pending.back();
        pending.pop_back();
        if (!next.isElement())
            continue;
        if (name == "*" || sameIgnoringCase(next.tagName(), name))
            found.push_back(next);
        std::vector<HtmlNode> children = next.childNodes();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// The attribute a property name reads: the class for "className", nothing for
// "class" (no such property), else the attribute of that name.
bool attributeOfProperty(const std::string& property, bool exact, std::string& attribute)
{
    // With exact set, only the precise spellings are special: "classname" is then an ordinary
    // attribute of that name, while without it the same text reads the class.
    const auto same = [exact](const std::string& a, const char* b) { return exact ? a == b : sameIgnoringCase(a, b); };
    if (same(property, "className")) {
        attribute = "class";
        return true;
    }
    if (same(property, "class"))
        return false;
    attribute = property;
    return true;
}

// The box the page gives the element (data-rect="left,top,width,height").
bool givenBox(const HtmlNode& node, RECT& rect)
{
    std::string given;
    if (!node.getAttribute("data-rect", given))
        return false;
    long left = 0, top = 0, width = 0, height = 0;
    char end = 0;
    // The trailing %c catches anything after the fourth number: "10,20,30,40" converts 4 items and
    // is taken, "10,20,30,40px" converts 5 and is refused. Zero sizes and negative positions are
    // allowed.
    if (std::sscanf(given.c_str(), "%ld,%ld,%ld,%ld%c", &left, &top, &width, &height, &end) != 4 || width < 0
        || height < 0 || width > kMaxBoxSide || height > kMaxBoxSide || std::labs(left) > kMaxBoxSide
        || std::labs(top) > kMaxBoxSide)
        return false;
    // The attribute gives a size but RECT holds edges, so "10,20,30,40" becomes left 10, top 20,
    // right 40, bottom 60.
    rect = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                static_cast<LONG>(top + height)};
    return true;
}

// A whole number of pixels from 1 to kMaxBoxSide, as a size attribute gives it.
bool sizeAttribute(const HtmlNode& node, const char* name, long& size)
{
    std::string given;
    char end = 0;
    // "120" passes, while "120px" and "50%" convert a second item and fail. The size may have been
    // written even when the answer is false, so callers must look at the result first.
    return node.getAttribute(name, given) && std::sscanf(given.c_str(), "%ld%c", &size, &end) == 1 && size > 0
        && size <= kMaxBoxSide;
}

// The boxes of the images that flow (see LiveDocument.h), by node. Images
// that would start below kMaxBoxSide get none.
typedef std::map<const void*, RECT> FlowBoxes;

FlowBoxes flowBoxes(HtmlDocument& tree)
{
    // Images are placed left to right in document order, and a new row starts when the next one
    // would cross the right margin. The position of an image therefore depends on the flowing
    // images before it.
    FlowBoxes boxes;
    const long margin = LiveDocument::kFlowMargin, gap = LiveDocument::kFlowGap;
    long x = margin, y = margin, rowHeight = 0;
    for (const HtmlNode& image : tree.getElementsByTagName("img")) {
        // An image with a box of its own, or without two usable sizes, is skipped before x and y
        // move, so it leaves no hole in the flow.
        RECT given;
        long width = 0, height = 0;
        if (givenBox(image, given) || !sizeAttribute(image, "width", width) || !sizeAttribute(image, "height", height))
            continue;
        // A row holds at least one image, however wide.
        if (x > margin && x + width > LiveDocument::kFlowWidth - margin) {
            // The new row starts below the tallest image of the finished one: with heights 30 and
            // 50 it moves down by 50 plus the gap.
            x = margin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        // y never decreases, so once it is past the limit no later image could be placed either.
        if (y > kMaxBoxSide)
            break;
        // The key is the node's identity rather than the HtmlNode handle, so a lookup through
        // another handle to the same node finds the box.
        boxes[image.identity()] = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                                       static_cast<LONG>(y + height)};
        x += width + gap;
        rowHeight = std::max(rowHeight, height);
    }
    return boxes;
}

// The box the page gives the element or the flow puts it in.
bool placedBox(const HtmlNode& node, const FlowBoxes& flowed, RECT& rect)
{
    // A box written on the element wins over the flow.
    if (givenBox(node, rect))
        return true;
    const auto found = flowed.find(node.identity());
    if (found == flowed.end())
        return false;
    rect = found->second;
    return true;
}

// The element's own box, else the one around its descendants' boxes.
bool layoutBox(const HtmlNode& node, const FlowBoxes& flowed, RECT& rect)
{
    if (placedBox(node, flowed, rect))
        return true;
    // An element without a box takes the smallest rectangle around the boxes below it: (0,0,10,10)
    // and (20,5,30,40) give (0,0,30,40). When nothing below has a box either, the answer is false
    // and rect is left as it was.
    bool laidOut = false;
    std::vector<HtmlNode> descendants;
    collectDescendants(node, "*", descendants);
    for (const HtmlNode& descendant : descendants) {
        RECT inner;
        if (!placedBox(descendant, flowed, inner))
            continue;
        // The first box starts the union. Starting from zeros instead would stretch each result to
        // the page's origin.
        if (!laidOut) {
            rect = inner;
            laidOut = true;
        } else {
            rect = RECT{std::min(rect.left, inner.left), std::min(rect.top, inner.top),
                        std::max(rect.right, inner.right), std::max(rect.bottom, inner.bottom)};
        }
    }
    return laidOut;
}

// A copy of the box at the time of the request; later attribute changes do not move it.
class LiveRect final : public SingleInterfaceObject<WithoutLateBinding<IHTMLRect>> {
public:
    explicit LiveRect(const RECT& rect) : SingleInterfaceObject(IID_IHTMLRect), rect_(rect) {}

    HRESULT get_left(LONG* value) override { return answer(rect_.left, value); }
    HRESULT get_top(LONG* value) override { return answer(rect_.top, value); }
    HRESULT get_right(LONG* value) override { return answer(rect_.right, value); }
    HRESULT get_bottom(LONG* value) override { return answer(rect_.bottom, value); }

private:
    static HRESULT answer(LONG v, LONG* value)
    {
        if (!value)
            return E_POINTER;
        *value = v;
        return S_OK;
    }

    const RECT rect_;
};

// A fixed list of elements, taken when the collection is made. It holds a reference to each, so
// their objects stay alive as long as the collection does.
class LiveCollection final : public SingleInterfaceObject<WithoutLateBinding<IHTMLElementCollection>> {
public:
    explicit LiveCollection(std::vector<boost::intrusive_ptr<LiveElement>> elements)
        : SingleInterfaceObject(IID_IHTMLElementCollection), elements_(std::move(elements))
    {
    }

    HRESULT get__newEnum(IUnknown** enumerator) override
    {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        const boost::intrusive_ptr<VariantEnumerator> items = VariantEnumerator::create();
        for (const auto& element : elements_) {
            VARIANT item;
            item.vt = VT_DISPATCH;
            // LiveElement reaches IDispatch through more than one base, so the cast picks one. It
            // is the same pointer that QueryInterface gives for IID_IDispatch.
            item.pdispVal = static_cast<IHTMLElement*>(element.get());
            const HRESULT result = items->append(item);
            if (FAILED(result))
                return result;
        }
        return items->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(enumerator));
    }

private:
    const std::vector<boost::intrusive_ptr<LiveElement>> elements_;
};

} // namespace

// --- LiveDocument ----------------------------------------------------------------

boost::intrusive_ptr<LiveDocument> LiveDocument::fromHtml(std::string_view bytes, const std::wstring& url,
                                                          std::string_view contentType, size_t mostBytes,
                                                          std::string* refusal)
{
    // A refused page still yields a document, built from a minimal page, so the caller has to read
    // refusal to tell it from a real one. An empty page gets the same document but reports an
    // empty refusal, and a successful parse clears whatever refusal held before.
    std::string why;
    boost::shared_ptr<HtmlDocument> tree = HtmlDocument::parse(bytes, &why, contentType, 0, 0, mostBytes);
    // An empty page is no refusal.
    if (refusal)
        *refusal = tree || why == "empty" ? std::string() : why;
    if (!tree)
        tree = HtmlDocument::parse("<html></html>");
    return boost::intrusive_ptr<LiveDocument>(new LiveDocument(tree, url));
}

LiveDocument::LiveDocument(const boost::shared_ptr<HtmlDocument>& tree, const std::wstring& url)
    : tree_(tree),
      url_(url),
      documentEvents_(DispatchConnectionPoint::create()),
      windowEvents_(DispatchConnectionPoint::create())
{
}

LiveDocument::~LiveDocument() = default;

HRESULT LiveDocument::showInFrame(IHTMLElement* frameElement)
{
    // Only elements made by this implementation can hold a page; null fails the cast as well and
    // is refused, so this call cannot take a page out of its frame.
    auto* frame = dynamic_cast<LiveElement*>(frameElement);
    if (!frame)
        return E_INVALIDARG;
    // Climbs from the frame's page to the top and refuses if this document is met on the way. A
    // page placed inside itself would send offsetInTopPage round without end.
    for (boost::intrusive_ptr<LiveDocument> above = frame->document_; above;) {
        if (above.get() == this)
            return E_INVALIDARG;
        std::lock_guard<std::recursive_mutex> lock(above->mutex_);
        above = above->frame_ ? above->frame_->document_ : nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    frame_ = frame;
    return S_OK;
}

HRESULT LiveDocument::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown and IDispatch must come from one fixed base, since COM callers compare IUnknown
    // pointers to tell whether two interfaces belong to the same object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2)
        *object = static_cast<IHTMLDocument2*>(this);
    else if (iid == IID_IHTMLDocument3)
        *object = static_cast<IHTMLDocument3*>(this);
    else if (iid == IID_IDisplayServices)
        *object = static_cast<IDisplayServices*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IServiceProvider)
        *object = static_cast<IServiceProvider*>(this);
    else if (iid == IID_IApartmentBound)
        *object = static_cast<IApartmentBound*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT LiveDocument::interfaceForCaller(REFIID iid, void** object)
{
    // The window and the elements pass this same apartment for their own requests, so the objects
    // of one page are all handed out under one apartment.
    return LivePageProxy::forCaller(apartment_, static_cast<IHTMLDocument2*>(this), iid, object);
}

void LiveDocument::setContainer(IServiceProvider* container)
{
    // Declared before the lock, so it is destroyed after it: the old container is released with
    // the mutex free, and whatever its Release runs cannot block on this document.
    boost::intrusive_ptr<IServiceProvider> previous;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    previous.swap(container_);
    container_.reset(container);
}

HRESULT LiveDocument::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    boost::intrusive_ptr<IServiceProvider> container;
    {
        // Only the pointer is copied under the lock. The call goes out unlocked, with a reference
        // held, so the container may call back into the page from another thread or be replaced
        // meanwhile.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        container = container_;
    }
    return container ? container->QueryService(service, iid, object) : E_FAIL;
}

ULONG LiveDocument::AddRef() { return refs_.addRef(); }

ULONG LiveDocument::Release()
{
    // The count is kept in a local because no member may be read after the delete.
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

HRESULT LiveDocument::get_parentWindow(IHTMLWindow2** window)
{
    if (!window)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // window_ holds no reference, as the window already holds the document and two references
    // would keep both alive for good. LiveWindow::Release clears the pointer under this same
    // mutex, so a window found here has not been given up; after that, the next request makes a
    // new one.
    if (!window_)
        window_ = new LiveWindow(this);
    *window = window_;
    window_->AddRef();
    return S_OK;
}

HRESULT LiveDocument::get_URL(BSTR* url)
{
    if (!url)
        return E_POINTER;
    *url = SysAllocStringLen(url_.data(), static_cast<UINT>(url_.size()));
    return *url || url_.empty() ? S_OK : E_OUTOFMEMORY;
}

namespace {

HRESULT answerPoint(REFIID iid, REFIID served, DispatchConnectionPoint& events, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // Each source serves a single event interface: the document its document events, the window
    // its window events. Asking one for the other's gives CONNECT_E_NOCONNECTION and a null point.
    if (iid != served)
        return CONNECT_E_NOCONNECTION;
    *point = &events;
    events.AddRef();
    return S_OK;
}

} // namespace

HRESULT LiveDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return answerPoint(iid, DIID_HTMLDocumentEvents2, *documentEvents_, point);
}

boost::intrusive_ptr<LiveElement> LiveDocument::elementFor(const HtmlNode& node)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The map stores plain pointers, and LiveElement::Release erases the entry when the last
    // reference goes. A new key starts as null, which is what sends the code on to create the
    // element. While an element is referenced, repeated lookups of its node give the same object,
    // so callers can compare pointers.
    LiveElement*& slot = elements_[node.identity()];
    if (slot)
        return boost::intrusive_ptr<LiveElement>(slot);
    slot = new LiveElement(this, node);
    return boost::intrusive_ptr<LiveElement>(slot);
}

HRESULT LiveDocument::collect(const std::vector<HtmlNode>& nodes, IHTMLElementCollection** elements)
{
    if (!elements)
        return E_POINTER;
    // Elements are referenced here in the order of nodes, and the finished list moves into the
    // collection, which then owns those references.
    std::vector<boost::intrusive_ptr<LiveElement>> list;
    list.reserve(nodes.size());
    for (const HtmlNode& node : nodes)
        list.push_back(elementFor(node));
    *elements = new LiveCollection(std::move(list));
    (*elements)->AddRef();
    return S_OK;
}

HRESULT LiveDocument::get_documentElement(IHTMLElement** element)
{
    if (!element)
        return E_POINTER;
    *element = nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HtmlNode root = tree_->documentElement();
    // detach gives the reference held by the smart pointer to the caller, who must release it.
    if (!root.isNull())
        *element = elementFor(root).detach();
    return S_OK;
}

HRESULT LiveDocument::getElementById(BSTR id, IHTMLElement** element)
{
    if (!element)
        return E_POINTER;
    *element = nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HtmlNode found = tree_->getElementById(narrow(id));
    if (!found.isNull())
        *element = elementFor(found).detach();
    return S_OK;
}

HRESULT LiveDocument::getElementsByTagName(BSTR name, IHTMLElementCollection** elements)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return collect(tree_->getElementsByTagName(narrow(name)), elements);
}

POINT LiveDocument::offsetInTopPage()
{
    // Sums the corner of each enclosing frame, then adds the place of the topmost page. With a
    // frame at (10,20) in a page whose own frame is at (100,50) in a top page placed at (5,5), the
    // result is (115,75).
    POINT offset{0, 0};
    boost::intrusive_ptr<LiveElement> frame;
    POINT place{0, 0};
    {
        // The lock is dropped before the climb, since frame->box locks the frame's document and
        // this page's mutex should not be held while waiting for that.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        frame = frame_;
        place = place_;
    }
    while (frame) {
        RECT box;
        // A frame without a box adds nothing, but the climb goes on.
        if (frame->box(box)) {
            offset.x += box.left;
            offset.y += box.top;
        }
        std::lock_guard<std::recursive_mutex> lock(frame->document_->mutex_);
        // Overwritten at each level and added only after the loop, so the place of a page inside a
        // frame has no effect.
        place = frame->document_->place_;
        frame = frame->document_->frame_;
    }
    offset.x += place.x;
    offset.y += place.y;
    return offset;
}

void LiveDocument::setPlaceInWindow(const POINT& place)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    place_ = place;
}

std::vector<std::pair<HtmlNode, RECT>> LiveDocument::laidOutImages()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Worked out once for the whole list; asking each element for its box would lay out the flow
    // again per image.
    const FlowBoxes flowed = flowBoxes(*tree_);
    std::vector<std::pair<HtmlNode, RECT>> images;
    for (const HtmlNode& image : tree_->getElementsByTagName("img")) {
        RECT rect;
        if (layoutBox(image, flowed, rect))
            images.emplace_back(image, rect);
    }
    return images;
}

std::vector<RECT> LiveDocument::imageBoxes()
{
    const POINT offset = offsetInTopPage();
    std::vector<RECT> boxes;
    for (const auto& image : laidOutImages()) {
        const RECT& r = image.second;
        // Both edges move by the same offset, so the boxes keep their size and end up in the
        // coordinates imageAt expects for its point.
        boxes.push_back(RECT{r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y});
    }
    return boxes;
}

boost::intrusive_ptr<IHTMLElement> LiveDocument::imageAt(const POINT& point)
{
    const POINT offset = offsetInTopPage();
    // The point arrives in top page coordinates, while the boxes are in this page's own.
    const POINT inPage{point.x - offset.x, point.y - offset.y};
    const std::vector<std::pair<HtmlNode, RECT>> images = laidOutImages();
    // Searched from the end, so where boxes overlap the image later in the document wins.
    for (auto image = images.rbegin(); image != images.rend(); ++image) {
        const RECT& r = image->second;
        // Right and bottom edges are outside: a box from 10 to 20 holds 10 and 19 but not 20. Two
        // boxes that touch never both match, and one of zero width or height matches nothing.
        if (inPage.x >= r.left && inPage.x < r.right && inPage.y >= r.top && inPage.y < r.bottom)
            return elementFor(image->first);
    }
    return nullptr;
}

HRESULT LiveDocument::TransformPoint(POINT* point, COORD_SYSTEM from, COORD_SYSTEM to, IHTMLElement* element)
{
    if (!point)
        return E_POINTER;
    const bool known = (from == COORD_SYSTEM_FRAME || from == COORD_SYSTEM_GLOBAL)
        && (to == COORD_SYSTEM_FRAME || to == COORD_SYSTEM_GLOBAL);
    if (!known)
        return E_INVALIDARG;
    // Points are in the frame of the element's own page.
    LiveDocument* page = this;
    // An element from another page switches the calculation to that page's offset; without an
    // element, this document's is used.
    if (element) {
        auto* live = dynamic_cast<LiveElement*>(element);
        if (!live)
            return E_INVALIDARG;
        page = live->document_.get();
    }
    if (from == to)
        return S_OK;
    const POINT offset = page->offsetInTopPage();
    // Going out of the frame adds the offset and going in subtracts it. With an offset of
    // (100,50), frame point (5,5) becomes (105,55), and the reverse call gives (5,5) again.
    const LONG sign = from == COORD_SYSTEM_FRAME ? 1 : -1;
    point->x += sign * offset.x;
    point->y += sign * offset.y;
    return S_OK;
}

// --- LiveWindow ------------------------------------------------------------------

HRESULT LiveWindow::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLWindow2)
        *object = static_cast<IHTMLWindow2*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IApartmentBound)
        *object = static_cast<IApartmentBound*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT LiveWindow::interfaceForCaller(REFIID iid, void** object)
{
    return LivePageProxy::forCaller(document_->apartment(), static_cast<IHTMLWindow2*>(this), iid, object);
}

ULONG LiveWindow::AddRef() { return refs_.addRef(); }

ULONG LiveWindow::Release()
{
    // Deleting the window drops its reference to the document, so this one keeps the document and
    // its mutex alive until the method ends. It is declared before the lock so that the mutex is
    // released first.
    const boost::intrusive_ptr<LiveDocument> page = document_;
    std::unique_lock<std::recursive_mutex> lock(page->mutex_);
    // Counting down and clearing window_ happen under one lock; otherwise get_parentWindow could
    // hand out a window that is about to be deleted.
    const ULONG count = refs_.release();
    if (count == 0) {
        page->window_ = nullptr;
        lock.unlock();
        delete this;
    }
    return count;
}

HRESULT LiveWindow::get_document(IHTMLDocument2** document)
{
    if (!document)
        return E_POINTER;
    *document = document_.get();
    document_->AddRef();
    return S_OK;
}

HRESULT LiveWindow::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    // The connection point belongs to the document, so a handler stays connected even after the
    // LiveWindow it was attached through is gone.
    return answerPoint(iid, DIID_HTMLWindowEvents2, document_->windowEvents(), point);
}

// --- LiveElement -----------------------------------------------------------------

HRESULT LiveElement::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement)
        *object = static_cast<IHTMLElement*>(this);
    else if (iid == IID_IHTMLElement2)
        *object = static_cast<IHTMLElement2*>(this);
    else if (iid == IID_IApartmentBound)
        *object = static_cast<IApartmentBound*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG LiveElement::AddRef() { return refs_.addRef(); }

ULONG LiveElement::Release()
{
    // The page stays alive through the reference held below until the
    // element is gone.
    const boost::intrusive_ptr<LiveDocument> page = document_;
    std::unique_lock<std::recursive_mutex> lock(page->mutex_);
    // elementFor looks up the map and takes its reference under the same mutex. Erasing the entry
    // before unlocking keeps it from returning an element whose count has reached zero.
    const ULONG count = refs_.release();
    if (count == 0) {
        page->elements_.erase(node_.identity());
        lock.unlock();
        delete this;
    }
    return count;
}

HRESULT LiveElement::setAttribute(BSTR name, VARIANT value, LONG flags)
{
    // Only strings are taken; a number or a boolean is refused without conversion, and the element
    // stays unchanged.
    if (value.vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    std::string attribute;
    if (!attributeOfProperty(narrow(name), flags & 1, attribute))
        return S_OK; // there is no property to hold it
    std::lock_guard<std::recursive_mutex> lock(document_->mutex_);
    // An existing attribute keeps its name; names are compared ignoring case
    // unless the caller asked for the exact name.
    if (!(flags & 1)) {
        // With "Title" present and flags 0, setting "TITLE" changes "Title" and adds no second
        // attribute. If nothing matches, the name is used as the caller wrote it.
        for (const auto& existing : node_.attributes()) {
            if (sameIgnoringCase(existing.first, attribute)) {
                attribute = existing.first;
                break;
            }
        }
    }
    node_.setAttribute(attribute, narrow(value.bstrVal));
    return S_OK;
}

HRESULT LiveElement::getAttribute(BSTR name, LONG flags, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    // VariantInit does not free what the variant held, so the caller must clear it beforehand.
    // VT_NULL is set early and stays for a missing attribute and for a failed allocation; an
    // attribute that is present but empty answers VT_BSTR.
    VariantInit(value);
    value->vt = VT_NULL;
    std::string attribute;
    if (!attributeOfProperty(narrow(name), flags & 1, attribute))
        return S_OK;
    std::lock_guard<std::recursive_mutex> lock(document_->mutex_);
    for (const auto& existing : node_.attributes()) {
        if ((flags & 1) ? existing.first == attribute : sameIgnoringCase(existing.first, attribute)) {
            BSTR text = nullptr;
            const HRESULT result = answerText(existing.second, &text);
            if (FAILED(result))
                return result;
            value->vt = VT_BSTR;
            value->bstrVal = text;
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT LiveElement::get_tagName(BSTR* name)
{
    std::string upper = node_.tagName();
    std::transform(upper.begin(), upper.end(), upper.begin(), asciiUpper);
    return answerText(upper, name);
}

HRESULT LiveElement::get_innerText(BSTR* text)
{
    std::lock_guard<std::recursive_mutex> lock(document_->mutex_);
    return answerText(node_.innerText(), text);
}

HRESULT LiveElement::get_outerHTML(BSTR* html)
{
    std::lock_guard<std::recursive_mutex> lock(document_->mutex_);
    return answerText(node_.outerHtml(), html);
}

HRESULT LiveElement::get_parentElement(IHTMLElement** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    const HtmlNode above = node_.parentElement();
    // At the root there is no parent element, and the null set above is the answer.
    if (!above.isNull())
        *parent = document_->elementFor(above).detach();
    return S_OK;
}

HRESULT LiveElement::get_children(IDispatch** children)
{
    if (!children)
        return E_POINTER;
    *children = nullptr;
    std::vector<HtmlNode> elements;
    // Child nodes can also be something other than elements, such as text; those are left out.
    for (const HtmlNode& child : node_.childNodes()) {
        if (child.isElement())
            elements.push_back(child);
    }
    IHTMLElementCollection* collection = nullptr;
    const HRESULT result = document_->collect(elements, &collection);
    *children = collection;
    return result;
}

HRESULT LiveElement::get_document(IDispatch** document)
{
    if (!document)
        return E_POINTER;
    *document = static_cast<IHTMLDocument2*>(document_.get());
    (*document)->AddRef();
    return S_OK;
}

HRESULT LiveElement::interfaceForCaller(REFIID iid, void** object)
{
    return LivePageProxy::forCaller(document_->apartment(), static_cast<IHTMLElement*>(this), iid, object);
}

bool LiveElement::box(RECT& rect)
{
    std::lock_guard<std::recursive_mutex> lock(document_->mutex_);
    // The whole flow is laid out again on each call, because a changed size on an earlier image
    // can move this one. The cost grows with the number of images in the page.
    return layoutBox(node_, flowBoxes(*document_->tree_), rect);
}

HRESULT LiveElement::getBoundingClientRect(IHTMLRect** rect)
{
    if (!rect)
        return E_POINTER;
    *rect = nullptr;
    // The box is in the coordinates of the element's own frame; TransformPoint is what takes its
    // corners to the top page. E_FAIL means that neither the element nor anything below it has a
    // box.
    RECT laidOut;
    if (!box(laidOut))
        return E_FAIL;
    *rect = new LiveRect(laidOut);
    (*rect)->AddRef();
    return S_OK;
}

HRESULT LiveElement::getElementsByTagName(BSTR name, IHTMLElementCollection** elements)
{
    // Held over both the walk and collect, so the tree cannot change through setAttribute between
    // them; elementFor locks it again, which the recursive mutex permits.
    std::lock_guard<std::recursive_mutex> lock(document_->mutex_);
    std::vector<HtmlNode> found;
    collectDescendants(node_, narrow(name), found);
    return document_->collect(found, elements);
}

} // namespace tesvara::shim
