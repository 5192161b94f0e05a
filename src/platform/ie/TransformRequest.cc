/*
 * Unmarshals a document and an element from their streams on the calling thread, asks the document
 * for its display services, and uses them to convert the points in place from frame to global
 * coordinates.
 */
#include "platform/ie/TransformRequest.h"

#include "platform/shim/html/HtmlPageInterfaces.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

shim::HRESULT TransformRequest::serve()
{
    using namespace shim;
    IStream* documentIn = documentStream;
    IStream* elementIn = elementStream;
    // Each stream is released by the call that reads it, so the fields are cleared to leave no
    // dangling pointers in the request.
    documentStream = nullptr;
    elementStream = nullptr;

    IHTMLDocument2* documentRaw = nullptr;
    HRESULT result = CoGetInterfaceAndReleaseStream(documentIn, IID_IHTMLDocument2,
                                                    reinterpret_cast<void**>(&documentRaw));
    const boost::intrusive_ptr<IHTMLDocument2> document(documentRaw, false);
    IHTMLElement* elementRaw = nullptr;
    // Done even when the document failed, so that the second stream is released too; both results
    // are checked afterwards.
    const HRESULT elementResult = CoGetInterfaceAndReleaseStream(elementIn, IID_IHTMLElement,
                                                                 reinterpret_cast<void**>(&elementRaw));
    const boost::intrusive_ptr<IHTMLElement> element(elementRaw, false);
    if (FAILED(result))
        return result;
    if (FAILED(elementResult))
        return elementResult;

    IDisplayServices* displayRaw = nullptr;
    result = document->QueryInterface(IID_IDisplayServices, reinterpret_cast<void**>(&displayRaw));
    const boost::intrusive_ptr<IDisplayServices> display(displayRaw, false);
    if (FAILED(result))
        return result;
    // With null points or a count of zero, the successful result of QueryInterface is returned.
    for (int32_t i = 0; points && i < count; ++i) {
        result = display->TransformPoint(&points[i], COORD_SYSTEM_FRAME, COORD_SYSTEM_GLOBAL, element.get());
    }
    return result;
}

} // namespace tesvara
