#pragma once

// The page the stand-in browser shows for a local folder ("file:" URL of a
// folder), as a browser's folder view: the folder's path as title and
// heading, then one link per entry, folders first, each group by name. A
// link's href is the entry's own "file:" URL (percent-encoded bytes, a
// folder's with its final "/"), its text the entry's name.
//
// Only regular files and folders are listed (no links, devices, pipes or
// sockets), at most kMaxEntries of them; a longer listing ends with a note
// that it was cut short. Names reach the page as text, escaped: no name can
// add markup.
//
//   std::string html;
//   if (FolderListingPage::html("/home/me/Pictures", html)) ...
//   auto page = FolderListingPage::pageForUrl(L"file:///home/me/Pictures/");

#include "platform/shim/html/LiveDocument.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <string>

namespace tesvara::host {

class FolderListingPage {
public:
    static constexpr size_t kMaxEntries = 1000;

    // The listing (UTF-8 HTML) of the folder at that absolute path (bytes as
    // the file system names them). False, with `out` untouched, when the
    // path names no folder that can be read.
    static bool html(const std::string& folder, std::string& out);

    // The local path a "file:" URL names ("file:///path" or
    // "file://localhost/path", percent-decoded), whatever is there. False
    // for other URLs and hosts.
    static bool pathOfUrl(const std::wstring& url, std::string& path);
    // The folder a "file:" URL names ("file:///path" or
    // "file://localhost/path", percent-decoded) when it is a folder. False
    // for other URLs, hosts and paths.
    static bool folderOfUrl(const std::wstring& url, std::string& folder);

    // The live page of the folder the URL names; null when it names none.
    static boost::intrusive_ptr<shim::LiveDocument> pageForUrl(const std::wstring& url);
};

} // namespace tesvara::host
