#pragma once

// An element of a page shown in a browser tab, read from the program's
// thread. Every call goes into the page's own objects; the element's
// rectangle, which only the tab's thread can place in the top page, is asked
// of the tab's worker window by a synchronous message. Every failure answers
// empty: a tab that has closed leaves nodes that read as empty.

#include "core/utils/DomNode.h"
#include "platform/shim/html/HtmlPageInterfaces.h"
#include "platform/shim/msg/Messages.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

class DomNodeIE : public DomNode {
public:
    // Holds one reference on the element (which may be null); the worker
    // window belongs to the tab.
    DomNodeIE(shim::IHTMLElement* element, shim::HWND workerWindow);

    // The elements of a collection, in its order, as nodes with the worker
    // window; empty for a null collection.
    static std::vector<boost::shared_ptr<DomNode>> nodeList(shim::IHTMLElementCollection* collection,
                                                            shim::HWND workerWindow);
    // The text of a BSTR, which is then freed.
    static std::wstring takeText(shim::BSTR text);

    // True when getAttribute gives a non-empty text.
    bool hasAttribute(const std::wstring& name) override;
    // Any case of "class" reads the class name.
    std::wstring getAttribute(const std::wstring& name) override;
    void setAttribute(const std::wstring& name, const std::wstring& value) override;
    // As the page gives it: upper case for HTML elements.
    std::wstring tagName() override;
    // Always empty.
    std::wstring namespaceURI() override;
    std::wstring text() override;
    // In screen coordinates, placed by the window under the cursor: callers
    // ask while the mouse is over the element. An element whose box cannot
    // be read gives a zero-sized rectangle at that window's top-left corner.
    Rect screenRect() override;
    boost::shared_ptr<DomNode> parent() override;
    // Child elements only.
    std::vector<boost::shared_ptr<DomNode>> children() override;
    // Compares tag names exactly: "IMG" finds an image, "img" does not.
    boost::shared_ptr<DomNode> firstChildByTag(const std::wstring& name) override;
    // Descendants at any depth, tag names ignoring case.
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;

    // The element's box in its frame: top-left into topLeft, bottom-right
    // into bottomRight.
    virtual shim::HRESULT boundingClientRect(shim::IHTMLElement* element, shim::POINT& topLeft,
                                             shim::POINT& bottomRight);
    // Moves both points from the element's frame into the top page, by the
    // tab's worker window; the points change only on success. Blocks until
    // the tab's thread has answered.
    virtual shim::HRESULT transformPointsToGlobal(shim::IHTMLElement* element, shim::POINT& first,
                                                  shim::POINT& second);

private:
    boost::intrusive_ptr<shim::IHTMLElement> element_;
    shim::HWND workerWindow_;
};

} // namespace tesvara
