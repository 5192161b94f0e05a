#pragma once

// The tree of a parsed document as text, one node a line, two spaces per
// depth: elements as <tag> with their attributes sorted on the lines below as
// name="value", text nodes in double quotes, comments as <!--text-->. Special
// characters in texts and values are written with backslash escapes (\n, \t,
// \r, \", \\). Used by the dom-dump tool and its test.

#include "core/utils/DomDocument.h"

#include <ostream>
#include <string>
#include <vector>

namespace tesvara::test {

// The document's tree, from the nodes above its root element (comments
// before the root included).
std::string dumpDocument(DomDocument& document);
// The same written out as it is walked.
void dumpDocument(DomDocument& document, std::ostream& out);

// Parses the bytes as HTML (DomDocumentWin) or XML (CXmlDomDocument); empty
// when they do not parse, with why in `refusal` when it is given.
boost::shared_ptr<DomDocument> parseDocument(const std::vector<char>& bytes, bool xml,
                                             std::wstring* refusal = nullptr);

} // namespace tesvara::test
