#include "platform/ie/CXmlDomDocument.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomNode.h"

namespace tesvara {

boost::shared_ptr<DomDocument> CXmlDomDocument::parse(const std::vector<char>& body)
{
    if (body.empty())
        return boost::shared_ptr<DomDocument>();
    size_t start = 0;
    if (body.size() > 3 && static_cast<unsigned char>(body[0]) == 0xEF
        && static_cast<unsigned char>(body[1]) == 0xBB && static_cast<unsigned char>(body[2]) == 0xBF)
        start = 3;
    // Through wide text and back: broken UTF-8 becomes U+FFFD instead of
    // failing the whole document.
    const std::string text = toUtf8(fromUtf8(std::string(body.begin() + start, body.end())));
    const boost::shared_ptr<shim::XmlDocument> doc = shim::XmlDocument::load(text);
    if (!doc)
        return boost::shared_ptr<DomDocument>();
    const shim::XmlNode root = doc->documentElement();
    if (root.isNull())
        return boost::shared_ptr<DomDocument>();
    return boost::shared_ptr<DomDocument>(new CXmlDomDocument(root));
}

CXmlDomDocument::CXmlDomDocument(const shim::XmlNode& root) : root_(root) {}

boost::shared_ptr<DomNode> CXmlDomDocument::documentElement()
{
    return CXmlDomNode::wrap(root_);
}

boost::shared_ptr<DomNode> CXmlDomDocument::getElementById(const std::wstring&)
{
    return boost::shared_ptr<DomNode>();
}

std::vector<boost::shared_ptr<DomNode>> CXmlDomDocument::getElementsByTagName(const std::wstring& name)
{
    return CXmlDomNode::wrapAll(root_.getElementsByTagName(toUtf8(name)));
}

std::wstring CXmlDomDocument::markup()
{
    return fromUtf8(root_.xml());
}

} // namespace tesvara
