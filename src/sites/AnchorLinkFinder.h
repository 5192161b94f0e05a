#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class DomDocument;

// The paging links of result pages that mark them only by an anchor's text or
// class. Every "a" element of the document is looked at in order and the last
// whose text (or whole "class" value) equals the given string exactly wins.
// An href starting with "?" replaces the page URL's query; any other href is
// resolved against the page URL. Empty when no anchor matches.
std::wstring findAnchorLinkByText(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                  const std::wstring& text);
std::wstring findAnchorLinkByClass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                   const std::wstring& className);

} // namespace tesvara
