/*
 * Turns the bytes of a page into a parsed document and answers lookups on it by converting names
 * to UTF-8, asking the shim's HtmlDocument, and wrapping the resulting nodes as DomNode objects.
 * Parsing hands back the marshalled subclass, while the lookups here work on whatever document_
 * holds at the time. Each lookup gives an empty result when document_ is null.
 */
#include "platform/win/DomDocumentWin.h"

#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"
#include "platform/win/DomNodeWin.h"
#include "platform/win/MarshalledDomDocumentWin.h"

namespace tesvara {

boost::shared_ptr<DomDocument> DomDocumentWin::parse(const std::vector<char>& body, const std::wstring& contentType,
                                                     std::wstring* refusal, size_t heldAfter)
{
    // Stands as the refusal for an empty body, which never reaches the parser; otherwise the
    // parser is given this string to fill in.
    std::string why = "empty";
    const boost::shared_ptr<shim::HtmlDocument> document
        = body.empty() ? boost::shared_ptr<shim::HtmlDocument>()
                       : shim::HtmlDocument::parse(std::string_view(body.data(), body.size()), &why,
                                                   toUtf8(contentType), heldAfter, DomNodeWin::walkBytesPerNode());
    if (!document) {
        // An empty body is reported through `refusal` alone and leaves no log line.
        if (!body.empty()) {
            TLOG_INFO << "DomDocumentWin::parse - page refused: " << why;
        }
        if (refusal)
            *refusal = fromUtf8(why);
        return boost::shared_ptr<DomDocument>();
    }
    return boost::shared_ptr<DomDocument>(new MarshalledDomDocumentWin(document));
}

DomDocumentWin::DomDocumentWin(const boost::shared_ptr<shim::HtmlDocument>& document) : document_(document) {}

boost::shared_ptr<DomNode> DomDocumentWin::documentElement()
{
    // A null document_ is an expected state here, so callers get an empty pointer, the same answer
    // as for a page without a body.
    if (!document_)
        return boost::shared_ptr<DomNode>();
    return DomNodeWin::wrap(document_->body().parentElement());
}

boost::shared_ptr<DomNode> DomDocumentWin::getElementById(const std::wstring& id)
{
    if (!document_)
        return boost::shared_ptr<DomNode>();
    return DomNodeWin::wrap(document_->getElementById(toUtf8(id)));
}

std::vector<boost::shared_ptr<DomNode>> DomDocumentWin::getElementsByTagName(const std::wstring& name)
{
    if (!document_)
        return std::vector<boost::shared_ptr<DomNode>>();
    return DomNodeWin::wrapAll(document_->getElementsByTagName(toUtf8(name)));
}

std::wstring DomDocumentWin::markup()
{
    if (!document_)
        return std::wstring();
    return fromUtf8(document_->documentElement().outerHtml());
}

} // namespace tesvara
