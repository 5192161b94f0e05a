/*
 * Turns downloaded bytes or a local file into a parsed XML document served through the DomDocument
 * interface. Both ways in meet in parse, which loads the bytes and keeps only the root element.
 * Later searches start from that root, and the nodes they find are handed out as CXmlDomNode
 * objects. A refused document is an empty pointer, so callers must test the result before using
 * it.
 */
#include "platform/ie/CXmlDomDocument.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"
#include "platform/ie/CXmlDomNode.h"
#include "platform/shim/net/LocalFile.h"
#include "platform/shim/net/NetSession.h"
#include "platform/shim/xml/XmlEncoding.h"

namespace tesvara {

boost::shared_ptr<DomDocument> CXmlDomDocument::parse(const std::vector<char>& body, const std::wstring& contentType,
                                                      std::wstring* refusal)
{
    // Gives each refusal the same shape: an empty pointer, plus the reason when the caller asked
    // for one. On success the caller's string is left as it was.
    const auto refuse = [refusal](const std::string& why) {
        if (refusal)
            *refusal = fromUtf8(why);
        return boost::shared_ptr<DomDocument>();
    };
    if (body.empty())
        return refuse("empty");
    const std::string charset = shim::XmlEncoding::charsetOfContentType(toUtf8(contentType));
    std::string why;
    const boost::shared_ptr<shim::XmlDocument> doc
        = shim::XmlDocument::load(std::string_view(body.data(), body.size()), charset, &why);
    if (!doc) {
        TLOG_INFO << "CXmlDomDocument::parse - document refused: " << why;
        return refuse(why);
    }
    const shim::XmlNode root = doc->documentElement();
    // A document can load and still have no root element. Refusing it here means that a document
    // made by parse holds a root that is not null.
    if (root.isNull())
        return refuse("not well-formed XML");
    return boost::shared_ptr<DomDocument>(new CXmlDomDocument(root));
}

CXmlDomDocument::CXmlDomDocument(const shim::XmlNode& root) : root_(root) {}

boost::shared_ptr<DomDocument> readXmlFile(const std::wstring& path)
{
    // Read as a "file:" request reads local files, with the same cap.
    std::vector<char> body;
    // Only absolute paths are read: "feed.xml" is refused before the disk is touched. The empty
    // test must come first, because front() on an empty string is undefined.
    if (path.empty() || path.front() != L'/'
        || !shim::readRegularFile(toUtf8(path), shim::NetSession::kMaxLocalFileBytes, body))
        return boost::shared_ptr<DomDocument>();
    return CXmlDomDocument::parse(body);
}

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
