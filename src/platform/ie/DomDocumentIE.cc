/*
 * Reads a live browser page through its COM interfaces and hands out its elements as DomNodeIE
 * objects that carry the tab's worker window. Lookups by id or tag name, and the markup, go
 * through document3, which asks the page for the newer interface on each call. Raw pointers that
 * come back are put into an intrusive_ptr that takes over their reference, so early returns
 * release them.
 */
#include "platform/ie/DomDocumentIE.h"

#include "platform/ie/DomNodeIE.h"

#include <boost/make_shared.hpp>

namespace tesvara {

using namespace shim;

DomDocumentIE::DomDocumentIE(IHTMLDocument2* document, HWND workerWindow)
    : document_(document), workerWindow_(workerWindow)
{
}

boost::intrusive_ptr<IHTMLDocument3> DomDocumentIE::document3()
{
    void* answer = nullptr;
    if (!document_ || FAILED(document_->QueryInterface(IID_IHTMLDocument3, &answer)) || !answer)
        return boost::intrusive_ptr<IHTMLDocument3>();
    // QueryInterface has already counted a reference for the caller. The false makes the smart
    // pointer take that one over; adding another would keep the page's document from ever being
    // freed.
    return boost::intrusive_ptr<IHTMLDocument3>(static_cast<IHTMLDocument3*>(answer), false);
}

boost::shared_ptr<DomNode> DomDocumentIE::documentElement()
{
    void* answer = nullptr;
    if (!document_ || FAILED(document_->QueryInterface(IID_IHTMLElement, &answer)) || !answer)
        return boost::shared_ptr<DomNode>();
    const boost::intrusive_ptr<IHTMLElement> element(static_cast<IHTMLElement*>(answer), false);
    return boost::make_shared<DomNodeIE>(element.get(), workerWindow_);
}

boost::shared_ptr<DomNode> DomDocumentIE::getElementById(const std::wstring& id)
{
    const auto document = document3();
    if (!document)
        return boost::shared_ptr<DomNode>();
    BSTR text = SysAllocStringLen(id.data(), static_cast<UINT>(id.size()));
    IHTMLElement* foundRaw = nullptr;
    const HRESULT result = document->getElementById(text, &foundRaw);
    // Freed before the result is looked at, so that neither of the returns below can leak it.
    SysFreeString(text);
    if (FAILED(result) || !foundRaw)
        return boost::shared_ptr<DomNode>();
    const boost::intrusive_ptr<IHTMLElement> found(foundRaw, false);
    return boost::make_shared<DomNodeIE>(found.get(), workerWindow_);
}

std::vector<boost::shared_ptr<DomNode>> DomDocumentIE::getElementsByTagName(const std::wstring& name)
{
    const auto document = document3();
    if (!document)
        return std::vector<boost::shared_ptr<DomNode>>();
    BSTR text = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    IHTMLElementCollection* foundRaw = nullptr;
    const HRESULT result = document->getElementsByTagName(text, &foundRaw);
    SysFreeString(text);
    // Both tests are needed: a COM call can succeed and still leave the pointer null, and nothing
    // may be wrapped then.
    if (FAILED(result) || !foundRaw)
        return std::vector<boost::shared_ptr<DomNode>>();
    const boost::intrusive_ptr<IHTMLElementCollection> found(foundRaw, false);
    return DomNodeIE::nodeList(found.get(), workerWindow_);
}

std::wstring DomDocumentIE::markup()
{
    const auto document = document3();
    IHTMLElement* rootRaw = nullptr;
    if (!document || FAILED(document->get_documentElement(&rootRaw)) || !rootRaw)
        return std::wstring();
    const boost::intrusive_ptr<IHTMLElement> root(rootRaw, false);
    BSTR html = nullptr;
    if (FAILED(root->get_outerHTML(&html)))
        return std::wstring();
    // takeText copies the string and frees it, so html must not be freed here as well.
    return DomNodeIE::takeText(html);
}

} // namespace tesvara
