#pragma once

// A page as a browser tab shows it, built from a parsed HTML page and served
// through the interfaces of HtmlPageInterfaces.h: upper-case tag names,
// element-only children, tag searches ignoring case, attributes read by
// property name ("className" for the class; "class" itself reads nothing), an
// empty answer where a page document is asked for an element, and the same
// element object for one element as long as it is held.
//
// Layout is given by the page: an element with the attribute
// data-rect="left,top,width,height" has that box in its frame's coordinates.
// An image without one but with whole width and height attributes flows:
// such images stand in document order in rows across a page kFlowWidth
// wide, kFlowMargin in from its edges and kFlowGap apart, each row as tall as
// its tallest image. Any other element has the box around its laid-out
// descendants, and an element with none of those has no box. A page shown in
// a frame element of another page (showInFrame) sits at that element's
// top-left corner, so its points reach the top page's coordinates through
// every frame above it.
//
// A page shown in a browser has an address (get_URL) and a window
// (get_parentWindow); the document and the window each answer
// IConnectionPointContainer with one point for their events
// (HTMLDocumentEvents2, HTMLWindowEvents2), which the browser raises.
//
// A page may be read and changed from several threads; its tree is guarded by
// one lock per page. A page a browser tab shows belongs to the tab's
// apartment: taken out of an interface stream on another thread, the page's
// objects come out as proxies (LivePageProxy.h) that carry each call there.

#include "platform/shim/html/HtmlDocument.h"
#include "platform/shim/html/HtmlPageInterfaces.h"
#include "platform/shim/com/Apartment.h"
#include "platform/shim/com/ConnectionPoint.h"
#include "platform/shim/com/DispatchConnectionPoint.h"
#include "platform/shim/com/RefCount.h"
#include "platform/shim/com/ServiceProvider.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace tesvara::shim {

class LiveElement;
class LiveWindow;

// The dispatch side of the page's objects: they are reached through their
// own interfaces only.
template <class Interface>
class WithoutLateBinding : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override
    {
        for (UINT i = 0; ids && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    ~WithoutLateBinding() = default;
};

class LiveDocument final : public WithoutLateBinding<IHTMLDocument2>,
                           public WithoutLateBinding<IHTMLDocument3>,
                           public IDisplayServices,
                           public IConnectionPointContainer,
                           public IServiceProvider,
                           public IApartmentBound {
public:
    // The page of the HTML, read in its encoding as HtmlDocument::parse reads
    // it (with the charset of `contentType`, the HTTP answer's Content-Type
    // when there is one); a blank page (html, head and body) for a page that
    // is empty or refused. url is the address get_URL answers. A page
    // given at most `mostBytes` (HtmlDocument::parse) is refused past them;
    // `refusal`, when given, says why a page was refused (empty otherwise).
    static boost::intrusive_ptr<LiveDocument> fromHtml(std::string_view bytes, const std::wstring& url = {},
                                                       std::string_view contentType = {},
                                                       size_t mostBytes = HtmlDocument::kMostMemoryBytes,
                                                       std::string* refusal = nullptr);
    // What the page's tree holds, as its parse counted it.
    size_t memoryBytes() const { return tree_->memoryBytes(); }

    // The width pages are laid out for, and the flow's spacing.
    static constexpr int kFlowWidth = 800;
    static constexpr int kFlowMargin = 8;
    static constexpr int kFlowGap = 8;

    // Where the top page's origin lies in the window that shows it (below a
    // toolbar, say); (0, 0) until set. The global coordinates of every page
    // shown within it (TransformPoint) are that window's.
    void setPlaceInWindow(const POINT& place);

    // The boxes of the page's images that have one, in document order, in
    // the window's coordinates.
    std::vector<RECT> imageBoxes();
    // The image whose box holds the point (in the window's coordinates); of
    // images that overlap, the last in document order. Null when none.
    boost::intrusive_ptr<IHTMLElement> imageAt(const POINT& point);

    // The points of the document's and of its window's events.
    DispatchConnectionPoint& documentEvents() { return *documentEvents_; }
    DispatchConnectionPoint& windowEvents() { return *windowEvents_; }

    // Binds the page and its objects to the apartment, once, before the page
    // is handed out.
    void setApartment(const boost::shared_ptr<Apartment>& apartment) { apartment_ = apartment; }
    const boost::shared_ptr<Apartment>& apartment() const { return apartment_; }

    // Places this page in a frame element of another page. E_INVALIDARG for
    // an element that is not a page's, or one inside this page or any page
    // shown within it (which would place the page inside itself).
    HRESULT showInFrame(IHTMLElement* frameElement);

    // The object that showed the page (its browser), asked for the services
    // the page itself does not give; null when nothing showed it. Held, so a
    // page left behind still names its browser; the browser clears it when
    // it closes, which ends the cycle while it shows the page.
    void setContainer(IServiceProvider* container);

    // IUnknown: IDispatch, IHTMLDocument2, IHTMLDocument3, IDisplayServices,
    // IConnectionPointContainer, IServiceProvider.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_parentWindow(IHTMLWindow2** window) override;
    HRESULT get_URL(BSTR* url) override;

    // DIID_HTMLDocumentEvents2.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT interfaceForCaller(REFIID iid, void** object) override;

    // Every service comes from the container; E_FAIL without one.
    HRESULT QueryService(REFGUID service, REFIID iid, void** object) override;

    HRESULT get_documentElement(IHTMLElement** element) override;
    HRESULT getElementById(BSTR id, IHTMLElement** element) override;
    HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) override;

    HRESULT TransformPoint(POINT* point, COORD_SYSTEM from, COORD_SYSTEM to, IHTMLElement* element) override;

private:
    friend class LiveElement;
    friend class LiveWindow;

    LiveDocument(const boost::shared_ptr<HtmlDocument>& tree, const std::wstring& url);
    ~LiveDocument();

    // The element object of the node (an element of this page), made when
    // none is held.
    boost::intrusive_ptr<LiveElement> elementFor(const HtmlNode& node);
    // Elements of the list, as a collection.
    HRESULT collect(const std::vector<HtmlNode>& nodes, IHTMLElementCollection** elements);
    // The offset of this page's origin in the window's coordinates: through
    // every frame above it, then the top page's place in the window.
    POINT offsetInTopPage();
    // The images that have a box, with the box in this page's coordinates.
    std::vector<std::pair<HtmlNode, RECT>> laidOutImages();

    RefCount refs_;
    const boost::shared_ptr<HtmlDocument> tree_;
    const std::wstring url_;
    const boost::intrusive_ptr<DispatchConnectionPoint> documentEvents_;
    const boost::intrusive_ptr<DispatchConnectionPoint> windowEvents_;
    boost::shared_ptr<Apartment> apartment_;
    // Guards the tree, the element table, the window and the frame.
    std::recursive_mutex mutex_;
    // The element objects held by anyone; each leaves on its last release.
    std::map<const void*, LiveElement*> elements_;
    // The window object while anyone holds it; it leaves on its last release.
    LiveWindow* window_ = nullptr;
    POINT place_{0, 0};
    boost::intrusive_ptr<LiveElement> frame_;
    boost::intrusive_ptr<IServiceProvider> container_;
};

// The window of a page: the same object for one page as long as it is held.
class LiveWindow final : public WithoutLateBinding<IHTMLWindow2>,
                         public IConnectionPointContainer,
                         public IApartmentBound {
public:
    // IUnknown: IDispatch, IHTMLWindow2, IConnectionPointContainer.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    // Under the page's lock, as for elements.
    ULONG Release() override;

    HRESULT get_document(IHTMLDocument2** document) override;
    // DIID_HTMLWindowEvents2.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT interfaceForCaller(REFIID iid, void** object) override;

private:
    friend class LiveDocument;

    explicit LiveWindow(LiveDocument* document) : document_(document) {}
    ~LiveWindow() = default;

    RefCount refs_;
    const boost::intrusive_ptr<LiveDocument> document_;
};

class LiveElement final : public WithoutLateBinding<IHTMLElement>,
                          public WithoutLateBinding<IHTMLElement2>,
                          public IApartmentBound {
public:
    // IUnknown: IDispatch, IHTMLElement, IHTMLElement2.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    // Under the page's lock, so that the page never hands out an element
    // whose count reached zero.
    ULONG Release() override;

    HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) override;
    HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) override;
    HRESULT get_tagName(BSTR* name) override;
    HRESULT get_innerText(BSTR* text) override;
    HRESULT get_outerHTML(BSTR* html) override;
    HRESULT get_parentElement(IHTMLElement** parent) override;
    HRESULT get_children(IDispatch** children) override;
    HRESULT get_document(IDispatch** document) override;

    HRESULT getBoundingClientRect(IHTMLRect** rect) override;
    HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) override;

    HRESULT interfaceForCaller(REFIID iid, void** object) override;

    // The box in the frame's coordinates; false when the element has none.
    bool box(RECT& rect);

private:
    friend class LiveDocument;

    LiveElement(LiveDocument* document, const HtmlNode& node) : document_(document), node_(node) {}
    ~LiveElement() = default;

    RefCount refs_;
    const boost::intrusive_ptr<LiveDocument> document_;
    HtmlNode node_;
};

// Each object is counted through one place, whichever interface holds it.
inline void intrusive_ptr_add_ref(LiveDocument* document) { document->AddRef(); }
inline void intrusive_ptr_release(LiveDocument* document) { document->Release(); }
inline void intrusive_ptr_add_ref(LiveElement* element) { element->AddRef(); }
inline void intrusive_ptr_release(LiveElement* element) { element->Release(); }

} // namespace tesvara::shim
