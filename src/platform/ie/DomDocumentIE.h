#pragma once

// A page shown in a browser tab, read from the program's thread through the
// page's own objects. Elements come out as DomNodeIE with the tab's worker
// window. Every failure answers empty.

#include "core/utils/DomDocument.h"
#include "platform/shim/html/HtmlPageInterfaces.h"
#include "platform/shim/msg/Messages.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

class DomDocumentIE : public DomDocument {
public:
    // Holds one reference on the document (which may be null); the worker
    // window belongs to the tab.
    DomDocumentIE(shim::IHTMLDocument2* document, shim::HWND workerWindow);

    // A page document is no element: empty on a browser page.
    boost::shared_ptr<DomNode> documentElement() override;
    boost::shared_ptr<DomNode> getElementById(const std::wstring& id) override;
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;
    // The root element written out as HTML.
    std::wstring markup() override;

    shim::IHTMLDocument2* document() const { return document_.get(); }

private:
    boost::intrusive_ptr<shim::IHTMLDocument3> document3();

    boost::intrusive_ptr<shim::IHTMLDocument2> document_;
    shim::HWND workerWindow_;
};

} // namespace tesvara
