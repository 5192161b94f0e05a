#pragma once

// What feed-dump prints: one JSON object a line per item, then a last line
// with the count or the failure.

#include <boost/shared_ptr.hpp>

#include <ostream>
#include <string>

namespace tesvara {
class ContentItem;
}

namespace tesvara::test {

// A JSON string literal of the text (UTF-8, control characters escaped).
std::string jsonString(const std::wstring& text);

// The item's properties as one JSON object on one line: "id", "title",
// "description", "weblink", "mimeType", "thumbnailUrls", "hiResContentUrls",
// "hiResMeta", "onClickFeedUrl", "contentType", "contentSource", "roleType".
// Absent properties read as empty texts and lists, and 0.
std::string itemJson(const ContentItem& item);

// Reads the feed document at a URL, or a file given by its path, through
// RssContentFeed with every page it links, and prints its items and the last
// line. Waits at most `timeoutSeconds`. Returns 0 when the document was read
// as a feed.
int dumpFeed(const std::string& fileOrUrl, std::ostream& out, double timeoutSeconds = 120.0);

} // namespace tesvara::test
