#pragma once

#include "core/utils/DomDocument.h"
#include "platform/shim/html/HtmlDocument.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// A downloaded HTML page parsed without a browser window, served through
// DomDocument. Nothing in the page runs while it is parsed or read.
class DomDocumentWin : public DomDocument {
public:
    // The page as a MarshalledDomDocumentWin, so that it can be handed to
    // another thread; empty for an empty or refused body, when `refusal` (if
    // given) says why in words and the log says it too. The bytes are read
    // in the page's encoding, as a browser reads them: its byte-order mark,
    // else the charset of `contentType` (the HTTP answer's Content-Type, when
    // there is one), else its <meta>, else UTF-8 or windows-1252. The parse
    // holds no more memory than HtmlDocument allows one, with `heldAfter`
    // bytes the caller makes once it is over and holds beside it, and what a
    // walk of the whole tree through DomNodeWin holds at its widest.
    static boost::shared_ptr<DomDocument> parse(const std::vector<char>& body,
                                                const std::wstring& contentType = std::wstring(),
                                                std::wstring* refusal = nullptr, size_t heldAfter = 0);

    explicit DomDocumentWin(const boost::shared_ptr<shim::HtmlDocument>& document);

    // The "html" element (the body's parent); empty when there is no body.
    boost::shared_ptr<DomNode> documentElement() override;
    boost::shared_ptr<DomNode> getElementById(const std::wstring& id) override;
    // Every element of the page with that tag name (ignoring case), at any
    // depth, in document order.
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;
    // The "html" element written out as HTML.
    std::wstring markup() override;

protected:
    // Null while the document is handed to another thread.
    boost::shared_ptr<shim::HtmlDocument> document_;
};

} // namespace tesvara
