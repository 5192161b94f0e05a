#pragma once

#include "core/utils/DomDocument.h"
#include "platform/shim/xml/XmlDocument.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// A parsed XML document served through DomDocument.
class CXmlDomDocument : public DomDocument {
public:
    // Empty when the body is empty or not well-formed. The bytes read in the
    // document's own encoding: its byte-order mark, else its declaration,
    // else the charset of the response's Content-Type, else UTF-8. When the
    // document is refused, `refusal` (if given) says why in words ("not
    // well-formed XML", "too many attributes on one element", ...), and so
    // does the log.
    static boost::shared_ptr<DomDocument> parse(const std::vector<char>& body,
                                                const std::wstring& contentType = std::wstring(),
                                                std::wstring* refusal = nullptr);

    explicit CXmlDomDocument(const shim::XmlNode& root);

    boost::shared_ptr<DomNode> documentElement() override;
    // XML documents have no ids: always empty.
    boost::shared_ptr<DomNode> getElementById(const std::wstring& id) override;
    // Descendants of the root element of that name (never the root itself).
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;
    std::wstring markup() override;

private:
    shim::XmlNode root_;
};

} // namespace tesvara
