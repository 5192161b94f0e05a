/*
 * Turns the "file:" URL of a local folder into an HTML listing and a live document. pageForUrl
 * runs the whole path: the URL is decoded to a byte path, the path is checked to be a folder, its
 * entries are read and sorted, and the page is built as one string. Paths and names stay raw file
 * system bytes; they are encoded or escaped only as they are written into the page. Nothing is
 * kept between calls.
 */
#include "host/FolderListingPage.h"

#include "platform/shim/base/Utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tesvara::host {

namespace {

using shim::utf8FromWide;
using shim::wideFromUtf8;

struct Entry {
    std::string name;
    bool folder;
};

// Bytes kept as they are in a file URL's path; the rest is percent-encoded.
bool plainInUrl(unsigned char c)
{
    // '/' is kept so that a whole path can be encoded in one go. '%' is not in the set, so a name
    // holding "%41" is written "%2541" and decodes back to itself.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
        || c == '.' || c == '_' || c == '~';
}

std::string fileUrl(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Taken as unsigned, so that bytes above 0x7F still give digit indexes from 0 to 15: 0xC3
    // becomes "%C3".
    for (unsigned char c : path) {
        if (plainInUrl(c)) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(digits[c >> 4]);
            url.push_back(digits[c & 15]);
        }
    }
    return url;
}

// -1 for anything but a hex digit, by which pathOfUrl tells an escape from a stray '%'.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Text for the page: valid UTF-8 (undecodable bytes become U+FFFD) with the
// characters that could open markup or close an attribute escaped.
void appendEscaped(std::string& out, const std::string& bytes)
{
    // Going byte by byte cannot split a character: in UTF-8, bytes below 0x80 never occur inside a
    // longer sequence.
    for (char c : utf8FromWide(wideFromUtf8(bytes.data(), bytes.size()))) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
}

// Regular files and folders only; entries whose kind the listing does not
// tell are asked without following links.
bool listedKind(int folderFd, const dirent& entry, bool& folder)
{
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat info;
        // An entry removed since readdir returned it fails here and is left out.
        if (::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    folder = type == DT_DIR;
    return type == DT_DIR || type == DT_REG;
}

// The folder's listed entries, at most kMaxEntries; `cut` tells that more
// were left out.
bool readEntries(const std::string& folder, std::vector<Entry>& entries, bool& cut)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return false;
    cut = false;
    for (;;) {
        const dirent* entry = ::readdir(directory);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = false;
        if (!listedKind(::dirfd(directory), *entry, isFolder))
            continue;
        // Tested only when one more listable entry has turned up, so a folder with exactly
        // kMaxEntries of them is not marked as cut.
        if (entries.size() == FolderListingPage::kMaxEntries) {
            cut = true;
            break;
        }
        entries.push_back(Entry{entry->d_name, isFolder});
    }
    ::closedir(directory);
    // Sorting follows the cap, so a cut listing holds the entries the directory gave first, not
    // the first by name. Names compare by byte: "Zoo" comes before "apple".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return true;
}

} // namespace

bool FolderListingPage::html(const std::string& folder, std::string& out)
{
    // PATH_MAX counts the closing NUL, hence >= and not >.
    if (folder.empty() || folder[0] != '/' || folder.size() >= PATH_MAX)
        return false;
    std::vector<Entry> entries;
    bool cut = false;
    if (!readEntries(folder, entries, cut))
        return false;

    const std::string base = folder.back() == '/' ? folder : folder + "/";
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    appendEscaped(page, folder);
    page += "</title></head>\n<body><h1>";
    appendEscaped(page, folder);
    page += "</h1>\n<ul class=\"listing\">\n";
    for (const Entry& entry : entries) {
        page += entry.folder ? "<li class=\"folder\"><a href=\"" : "<li class=\"file\"><a href=\"";
        // Percent-encoded: only URL-safe bytes, nothing to escape.
        page += fileUrl(base + entry.name + (entry.folder ? "/" : ""));
        page += "\">";
        appendEscaped(page, entry.name);
        if (entry.folder)
            page += '/';
        page += "</a></li>\n";
    }
    page += "</ul>\n";
    if (cut)
        page += "<p class=\"cut\">Only the first " + std::to_string(kMaxEntries) + " entries are listed.</p>\n";
    page += "</body></html>\n";
    out.swap(page);
    return true;
}

bool FolderListingPage::pathOfUrl(const std::wstring& url, std::string& path)
{
    static const wchar_t scheme[] = L"file://";
    const size_t schemeLength = sizeof(scheme) / sizeof(scheme[0]) - 1;
    if (url.size() < schemeLength || !std::equal(scheme, scheme + schemeLength, url.begin(), [](wchar_t a, wchar_t b) {
            return a == (b >= L'A' && b <= L'Z' ? b - L'A' + L'a' : b);
        }))
        return false;
    std::wstring rest = url.substr(schemeLength);
    const size_t slash = rest.find(L'/');
    if (slash == std::wstring::npos)
        return false;
    const std::wstring host = rest.substr(0, slash);
    if (!host.empty() && host != L"localhost")
        return false;
    // Cut before decoding, so that "%23" and "%3F" stay part of a name. With no query or fragment
    // the count is npos - slash, which substr clips to the end.
    rest = rest.substr(slash, rest.find_first_of(L"?#", slash) - slash);

    std::string decoded;
    const std::string bytes = utf8FromWide(rest);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = 0, low = 0;
        // Both digits must be there, or the '%' is kept as it stands: "%20" becomes 2 * 16 + 0 =
        // 32, a space, while "%4" at the end and "%zz" stay unchanged.
        if (bytes[i] == '%' && i + 2 < bytes.size() && (high = hexValue(bytes[i + 1])) >= 0
            && (low = hexValue(bytes[i + 2])) >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            decoded.push_back(bytes[i]);
        }
    }
    // A NUL would end the path early at the file system.
    if (decoded.find('\0') != std::string::npos || decoded.size() >= PATH_MAX)
        return false;
    path.swap(decoded);
    return true;
}

bool FolderListingPage::folderOfUrl(const std::wstring& url, std::string& folder)
{
    std::string path;
    struct stat info;
    // stat follows links, so a URL naming a link to a folder is accepted, although listings leave
    // links out.
    if (!pathOfUrl(url, path) || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    folder.swap(path);
    return true;
}

boost::intrusive_ptr<shim::LiveDocument> FolderListingPage::pageForUrl(const std::wstring& url)
{
    std::string folder, page;
    // A folder can pass the first test and still fail the second, when opendir may not read it.
    if (!folderOfUrl(url, folder) || !html(folder, page))
        return nullptr;
    return shim::LiveDocument::fromHtml(page);
}

} // namespace tesvara::host
