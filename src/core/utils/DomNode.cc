/*
 * Builds name reading and the search for neighbouring anchors from the node's virtual accessors
 * alone, so a subclass can inherit both or override them.
 */
#include "core/utils/DomNode.h"

#include "core/utils/TextUtils.h"

namespace tesvara {

void DomNode::readName(std::wstring& tag, std::wstring& namespaceUri)
{
    tag = tagName();
    namespaceUri = namespaceURI();
}

boost::shared_ptr<DomNode> DomNode::previousSiblingAnchor()
{
    return siblingAnchor(true);
}

boost::shared_ptr<DomNode> DomNode::nextSiblingAnchor()
{
    return siblingAnchor(false);
}

// Matches go by tag and class, not identity, so the search may start from a sibling other than
// this node. With children a1, div, a2, div of one class, looking back from the second div returns
// a1, found from the first div.
boost::shared_ptr<DomNode> DomNode::siblingAnchor(bool before)
{
    const boost::shared_ptr<DomNode> up = parent();
    if (!up)
        return boost::shared_ptr<DomNode>();
    const std::vector<boost::shared_ptr<DomNode>> siblings = up->children();
    const std::wstring tag = tagName();
    const std::wstring cls = getAttribute(L"class");

    for (size_t i = 0; i < siblings.size(); ++i) {
        const boost::shared_ptr<DomNode>& entry = siblings[i];
        if (!equalsIgnoreCase(entry->tagName(), tag) || !equalsIgnoreCase(entry->getAttribute(L"class"), cls))
            continue;
        if (before) {
            // The test reads k before lowering it, so the body sees i - 1 down to 0 and no wrapped
            // index.
            for (size_t k = i; k-- > 0;)
                if (equalsIgnoreCase(siblings[k]->tagName(), L"a"))
                    return siblings[k];
        } else {
            for (size_t k = i + 1; k < siblings.size(); ++k)
                if (equalsIgnoreCase(siblings[k]->tagName(), L"a"))
                    return siblings[k];
        }
    }
    return boost::shared_ptr<DomNode>();
}

} // namespace tesvara
