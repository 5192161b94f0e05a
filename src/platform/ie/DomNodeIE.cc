/*
 * Wraps one element of a live browser page as a DomNode, reading it through COM and turning failed
 * reads into empty results. Lists go through nodeList, which walks a collection and gives each
 * node the same worker window. Positions take a longer path: boundingClientRect reads two corners,
 * then transformPointsToGlobal sends them to the worker window together with the marshalled
 * document and element, and takes the moved points back.
 */
#include "platform/ie/DomNodeIE.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/TransformRequest.h"
#include "platform/shim/com/EnumVariant.h"
#include "platform/shim/com/InterfaceStream.h"
#include "render/Geometry.h"

#include <boost/make_shared.hpp>

namespace tesvara {

using namespace shim;

namespace {

// A BSTR for the duration of a call.
class CallText {
public:
    // The length is passed explicitly, so a null character inside the text does not cut it short.
    explicit CallText(const std::wstring& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~CallText() { SysFreeString(text_); }
    // A copy would free the same BSTR a second time in its destructor.
    CallText(const CallText&) = delete;
    CallText& operator=(const CallText&) = delete;
    // Lent, not given: the string is valid only as long as this object lives.
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

// Asks an object for another interface and takes over the reference that QueryInterface counted.
// Interface and iid must name the same interface, because the answer is cast from void* unchecked.
// A null object gives an empty pointer, so callers need not test first.
template <class Interface>
boost::intrusive_ptr<Interface> query(IUnknown* object, REFIID iid)
{
    void* answer = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &answer)))
        return boost::intrusive_ptr<Interface>();
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(answer), false);
}

} // namespace

DomNodeIE::DomNodeIE(IHTMLElement* element, HWND workerWindow) : element_(element), workerWindow_(workerWindow) {}

// Takes ownership: the BSTR is freed here and the caller must not touch it again. A null BSTR has
// length 0 and may be freed, so it simply gives an empty string.
std::wstring DomNodeIE::takeText(BSTR text)
{
    std::wstring taken(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return taken;
}

// Entries that are not objects, or that refuse the element interface, are skipped. The list can
// therefore be shorter than the collection: 5 entries of which 1 is no element give 4 nodes, in
// the enumerator's order.
std::vector<boost::shared_ptr<DomNode>> DomNodeIE::nodeList(IHTMLElementCollection* collection, HWND workerWindow)
{
    std::vector<boost::shared_ptr<DomNode>> nodes;
    if (!collection)
        return nodes;
    IUnknown* enumeratorRaw = nullptr;
    if (FAILED(collection->get__newEnum(&enumeratorRaw)) || !enumeratorRaw)
        return nodes;
    const boost::intrusive_ptr<IUnknown> enumerator(enumeratorRaw, false);
    const auto items = query<IEnumVARIANT>(enumerator.get(), IID_IEnumVARIANT);
    if (!items)
        return nodes;
    VARIANT item;
    VariantInit(&item);
    // Fetches one entry at a time. The end of the list and an error both answer something other
    // than S_OK, so an error midway keeps the nodes gathered so far.
    while (items->Next(1, &item, nullptr) == S_OK) {
        if (item.vt == VT_DISPATCH && item.pdispVal) {
            if (const auto element = query<IHTMLElement>(item.pdispVal, IID_IHTMLElement))
                nodes.push_back(boost::make_shared<DomNodeIE>(element.get(), workerWindow));
        }
        // Drops the reference the enumerator gave with this entry. It has to happen on each turn,
        // as the next fetch overwrites the variant without releasing what it held.
        VariantClear(&item);
    }
    return nodes;
}

bool DomNodeIE::hasAttribute(const std::wstring& name)
{
    // True only for a value that getAttribute can return as text, so an empty attribute and one
    // that is not a string both count as missing.
    return element_ && !getAttribute(name).empty();
}

// Only string values come back; an attribute the page holds as a number or a boolean gives an
// empty string. The call for "className" does not match "class" again, so the recursion is one
// step deep.
std::wstring DomNodeIE::getAttribute(const std::wstring& name)
{
    // The page keeps the class under its property name.
    if (equalsIgnoreCase(name, L"class"))
        return getAttribute(L"className");
    if (!element_)
        return std::wstring();
    CallText attribute(name);
    VARIANT value;
    VariantInit(&value);
    if (FAILED(element_->getAttribute(attribute.get(), 0, &value)))
        return std::wstring();
    // The text has to be copied out before VariantClear, which frees the string the variant holds.
    std::wstring text;
    if (value.vt == VT_BSTR)
        text.assign(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

void DomNodeIE::setAttribute(const std::wstring& name, const std::wstring& value)
{
    if (!element_)
        return;
    CallText attribute(name);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // The variant owns this string from here on, and the VariantClear after the call frees it.
    text.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    element_->setAttribute(attribute.get(), text, 0);
    VariantClear(&text);
}

std::wstring DomNodeIE::tagName()
{
    BSTR name = nullptr;
    if (!element_ || FAILED(element_->get_tagName(&name)))
        return std::wstring();
    return takeText(name);
}

std::wstring DomNodeIE::namespaceURI()
{
    return std::wstring();
}

std::wstring DomNodeIE::text()
{
    BSTR text = nullptr;
    if (!element_ || FAILED(element_->get_innerText(&text)))
        return std::wstring();
    return takeText(text);
}

Rect DomNodeIE::screenRect()
{
    if (!element_)
        return Rect();
    POINT first{0, 0};
    POINT second{0, 0};
    if (SUCCEEDED(boundingClientRect(element_.get(), first, second)))
        transformPointsToGlobal(element_.get(), first, second);
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    const HWND underCursor = WindowFromPoint(cursor);
    ClientToScreen(underCursor, &first);
    ClientToScreen(underCursor, &second);
    // The size is the difference of the two converted corners: (110, 220) and (310, 260) give 200
    // by 40.
    const int width = second.x - first.x;
    const int height = second.y - first.y;
    return Rect(static_cast<float>(first.x), static_cast<float>(first.y), static_cast<float>(width),
                static_cast<float>(height));
}

boost::shared_ptr<DomNode> DomNodeIE::parent()
{
    // Stays null when the element has no parent, which ends a walk up the tree with an empty
    // pointer.
    IHTMLElement* parentRaw = nullptr;
    if (!element_ || FAILED(element_->get_parentElement(&parentRaw)) || !parentRaw)
        return boost::shared_ptr<DomNode>();
    const boost::intrusive_ptr<IHTMLElement> parent(parentRaw, false);
    return boost::make_shared<DomNodeIE>(parent.get(), workerWindow_);
}

std::vector<boost::shared_ptr<DomNode>> DomNodeIE::children()
{
    IDispatch* childrenRaw = nullptr;
    if (!element_ || FAILED(element_->get_children(&childrenRaw)) || !childrenRaw)
        return std::vector<boost::shared_ptr<DomNode>>();
    const boost::intrusive_ptr<IDispatch> children(childrenRaw, false);
    // The children arrive as a plain dispatch object and must be asked for the collection
    // interface. If that is refused, nodeList gets null and answers an empty list.
    const auto collection = query<IHTMLElementCollection>(children.get(), IID_IHTMLElementCollection);
    return nodeList(collection.get(), workerWindow_);
}

boost::shared_ptr<DomNode> DomNodeIE::firstChildByTag(const std::wstring& name)
{
    // Wraps all the direct children first, then returns the first whose name is equal. The
    // comparison is exact, so "div" does not find a child whose tag name reads "DIV".
    for (const auto& child : children()) {
        if (child->tagName() == name)
            return child;
    }
    return boost::shared_ptr<DomNode>();
}

std::vector<boost::shared_ptr<DomNode>> DomNodeIE::getElementsByTagName(const std::wstring& name)
{
    // The search by tag name belongs to the second element interface. A null element also ends
    // here, because query answers empty for it.
    const auto element2 = query<IHTMLElement2>(element_.get(), IID_IHTMLElement2);
    if (!element2)
        return std::vector<boost::shared_ptr<DomNode>>();
    CallText tag(name);
    IHTMLElementCollection* foundRaw = nullptr;
    if (FAILED(element2->getElementsByTagName(tag.get(), &foundRaw)) || !foundRaw)
        return std::vector<boost::shared_ptr<DomNode>>();
    const boost::intrusive_ptr<IHTMLElementCollection> found(foundRaw, false);
    return nodeList(found.get(), workerWindow_);
}

// Writes the corners only after all four sides have been read, so on failure both points keep the
// values the caller gave them.
HRESULT DomNodeIE::boundingClientRect(IHTMLElement* element, POINT& topLeft, POINT& bottomRight)
{
    const auto element2 = query<IHTMLElement2>(element, IID_IHTMLElement2);
    if (!element2)
        return E_FAIL;
    IHTMLRect* boxRaw = nullptr;
    HRESULT result = element2->getBoundingClientRect(&boxRaw);
    // A call that succeeds without giving a box is turned into E_FAIL, so success from this method
    // means the corners are set.
    if (FAILED(result) || !boxRaw)
        return FAILED(result) ? result : E_FAIL;
    const boost::intrusive_ptr<IHTMLRect> box(boxRaw, false);
    LONG left = 0, top = 0, right = 0, bottom = 0;
    // Stops at the first side that cannot be read, with that call's error left in result.
    if (FAILED(result = box->get_left(&left)) || FAILED(result = box->get_top(&top))
        || FAILED(result = box->get_right(&right)) || FAILED(result = box->get_bottom(&bottom)))
        return result;
    topLeft = POINT{left, top};
    bottomRight = POINT{right, bottom};
    return S_OK;
}

// Has the tab's worker window convert two points for this element. The points change only when the
// result is a success; on failure they stay as passed in.
HRESULT DomNodeIE::transformPointsToGlobal(IHTMLElement* element, POINT& first, POINT& second)
{
    if (!element)
        return E_FAIL;
    IDispatch* documentRaw = nullptr;
    if (FAILED(element->get_document(&documentRaw)) || !documentRaw)
        return E_FAIL;
    const boost::intrusive_ptr<IDispatch> document(documentRaw, false);
    void* pageRaw = nullptr;
    HRESULT result = document->QueryInterface(IID_IHTMLDocument2, &pageRaw);
    if (FAILED(result))
        return result;
    const boost::intrusive_ptr<IHTMLDocument2> page(static_cast<IHTMLDocument2*>(pageRaw), false);

    IStream* documentStream = nullptr;
    // COM interfaces may not simply be handed to another thread as raw pointers, so the document
    // and the element each travel in a stream that the receiver unpacks.
    result = CoMarshalInterThreadInterfaceInStream(IID_IHTMLDocument2, page.get(), &documentStream);
    if (FAILED(result))
        return result;
    IStream* elementStream = nullptr;
    result = CoMarshalInterThreadInterfaceInStream(IID_IHTMLElement, element, &elementStream);
    if (FAILED(result)) {
        // The first stream already exists at this point and has no other owner, so leaving without
        // this release would leak it.
        documentStream->Release();
        return result;
    }
    // A send to a window that is gone answers 0, which would read as
    // success with the points unmoved.
    if (!IsWindow(workerWindow_)) {
        documentStream->Release();
        elementStream->Release();
        return E_FAIL;
    }
    // The receiver works on this copy, not on the caller's points. Array and request can both live
    // on the stack because SendMessageW returns only after the message has been handled.
    POINT points[2] = {first, second};
    TransformRequest request{points, 2, documentStream, elementStream};
    result = static_cast<HRESULT>(shim::SendMessageW(workerWindow_, kTransformPointsMessage, 0,
                                                     reinterpret_cast<LPARAM>(&request)));
    // Streams still in the request were never served: the window went first.
    if (request.documentStream || request.elementStream) {
        // Each stream is tested by itself, so that one already taken by the receiver is not
        // released a second time.
        if (request.documentStream)
            request.documentStream->Release();
        if (request.elementStream)
            request.elementStream->Release();
        return E_FAIL;
    }
    if (SUCCEEDED(result)) {
        first = points[0];
        second = points[1];
    }
    return result;
}

} // namespace tesvara
