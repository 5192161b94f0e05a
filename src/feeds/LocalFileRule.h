#pragma once

#include <string>

namespace tesvara {

// Only documents that are themselves local files (local folder pages,
// installed files) may name local files. URLs that a web page, feed or
// quick-view document names are used only when this answers true, so that a
// document fetched from the network never makes the program read the disk.

// A "file:" URL (any letter case).
bool isLocalFileUrl(const std::wstring& url);
// True unless `url` is a local file and `documentUrl` is not.
bool documentMayName(const std::wstring& documentUrl, const std::wstring& url);

} // namespace tesvara
