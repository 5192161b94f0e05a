#pragma once

// The interfaces of a page shown in a browser tab, as the program reads it:
// the document, its elements, element lists and rectangles, and the
// transformation of points between a frame and the top page. Only the
// members the program calls are here. The interfaces derive from IDispatch;
// documents and elements also answer for it (elements travel in VT_DISPATCH
// variants), with no late-bound members.
//
// Tag names come in upper case; attribute names are looked up ignoring case
// and by their property names ("className" for the class).

#include "platform/shim/com/Bstr.h"
#include "platform/shim/com/Dispatch.h"
#include "platform/shim/com/Variant.h"

namespace tesvara::shim {

// {332C4425-26CB-11D0-B483-00C04FD90119}
constexpr IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
// {3050F485-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IHTMLDocument3 = {0x3050F485, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F434-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IHTMLElement2 = {0x3050F434, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F21F-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IHTMLElementCollection = {0x3050F21F, 0x98B5, 0x11CF,
                                            {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F4A3-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IHTMLRect = {0x3050F4A3, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F69D-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IDisplayServices = {0x3050F69D, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {332C4427-26CB-11D0-B483-00C04FD90119}
constexpr IID IID_IHTMLWindow2 = {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
// {3050F32D-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID IID_IHTMLEventObj = {0x3050F32D, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// The page's events, delivered through IDispatch::Invoke; each passes the
// event object (IHTMLEventObj, VT_DISPATCH).
// {3050F613-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID DIID_HTMLDocumentEvents2 = {0x3050F613, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F625-98B5-11CF-BB82-00AA00BDCE0B}
constexpr IID DIID_HTMLWindowEvents2 = {0x3050F625, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
constexpr DISPID DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOVER = static_cast<DISPID>(0x80010008u);
constexpr DISPID DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEOUT = static_cast<DISPID>(0x80010009u);
constexpr DISPID DISPID_HTMLWINDOWEVENTS2_ONFOCUS = static_cast<DISPID>(0x80010001u);

class IHTMLElement;
class IHTMLElementCollection;
class IHTMLWindow2;

// The page document. The program reaches the rest through IHTMLDocument3
// and IDisplayServices; a page document is not an element. Documents shown
// in a browser also answer IConnectionPointContainer for their events.
class IHTMLDocument2 : public IDispatch {
public:
    // The window that shows the document; it answers
    // IConnectionPointContainer for the window's events.
    virtual HRESULT get_parentWindow(IHTMLWindow2** window) = 0;
    // The address of the page; an empty string for a page with none.
    virtual HRESULT get_URL(BSTR* url) = 0;

protected:
    ~IHTMLDocument2() = default;
};

// The window of a shown page.
class IHTMLWindow2 : public IDispatch {
public:
    // The document the window shows (IHTMLDocument2).
    virtual HRESULT get_document(IHTMLDocument2** document) = 0;

protected:
    ~IHTMLWindow2() = default;
};

class IHTMLDocument3 : public IDispatch {
public:
    // The root element ("HTML"); S_OK with null when there is none.
    virtual HRESULT get_documentElement(IHTMLElement** element) = 0;
    // The first element of that id in document order; S_OK with null when
    // there is none.
    virtual HRESULT getElementById(BSTR id, IHTMLElement** element) = 0;
    // Every element of that tag name (ignoring case; "*" for all), in
    // document order.
    virtual HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) = 0;

protected:
    ~IHTMLDocument3() = default;
};

class IHTMLElement : public IDispatch {
public:
    // flags is 0 (names ignoring case) or 1 (exact names).
    virtual HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) = 0;
    // A VT_BSTR value, or VT_NULL when the element has no such attribute.
    virtual HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) = 0;
    virtual HRESULT get_tagName(BSTR* name) = 0;
    virtual HRESULT get_innerText(BSTR* text) = 0;
    virtual HRESULT get_outerHTML(BSTR* html) = 0;
    // S_OK with null at the root.
    virtual HRESULT get_parentElement(IHTMLElement** parent) = 0;
    // The child elements as an IHTMLElementCollection.
    virtual HRESULT get_children(IDispatch** children) = 0;
    // The element's document (IHTMLDocument2 among its interfaces).
    virtual HRESULT get_document(IDispatch** document) = 0;

protected:
    ~IHTMLElement() = default;
};

class IHTMLRect : public IDispatch {
public:
    virtual HRESULT get_left(LONG* value) = 0;
    virtual HRESULT get_top(LONG* value) = 0;
    virtual HRESULT get_right(LONG* value) = 0;
    virtual HRESULT get_bottom(LONG* value) = 0;

protected:
    ~IHTMLRect() = default;
};

class IHTMLElement2 : public IDispatch {
public:
    // The element's box in the coordinates of its frame. E_FAIL for an
    // element the page does not lay out.
    virtual HRESULT getBoundingClientRect(IHTMLRect** rect) = 0;
    // The descendants of that tag name at any depth (ignoring case; "*" for
    // all), in document order.
    virtual HRESULT getElementsByTagName(BSTR name, IHTMLElementCollection** elements) = 0;

protected:
    ~IHTMLElement2() = default;
};

class IHTMLElementCollection : public IDispatch {
public:
    // An IEnumVARIANT over the elements, each a VT_DISPATCH.
    virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;

protected:
    ~IHTMLElementCollection() = default;
};

// What a page event passes to its handlers.
class IHTMLEventObj : public IDispatch {
public:
    // The element the event happened at; S_OK with null when there is none.
    virtual HRESULT get_srcElement(IHTMLElement** element) = 0;

protected:
    ~IHTMLEventObj() = default;
};

enum COORD_SYSTEM {
    COORD_SYSTEM_GLOBAL = 0,
    COORD_SYSTEM_PARENT = 1,
    COORD_SYSTEM_CONTAINER = 2,
    COORD_SYSTEM_CONTENT = 3,
    COORD_SYSTEM_FRAME = 4,
    COORD_SYSTEM_CLIENT = 5,
};

class IDisplayServices : public IUnknown {
public:
    // Moves the point from one coordinate system to another, relative to
    // the element. Pages here know the frame and global systems only
    // (E_INVALIDARG for others).
    virtual HRESULT TransformPoint(POINT* point, COORD_SYSTEM from, COORD_SYSTEM to, IHTMLElement* element) = 0;

protected:
    ~IDisplayServices() = default;
};

} // namespace tesvara::shim
