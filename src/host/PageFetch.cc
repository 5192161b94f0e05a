#include "host/PageFetch.h"

#include "host/FolderListingPage.h"
#include "host/PageLoader.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/net/LocalFile.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "platform/shim/net/TransferFailure.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace tesvara::host {

size_t PageFetch::collect(char* data, size_t size, size_t count, void* fetch)
{
    auto* self = static_cast<PageFetch*>(fetch);
    std::string& bytes = self->result_.bytes;
    const size_t length = size * count;
    if (self->isAbandoned() || bytes.size() + length > PageLoader::kMaxPageBytes)
        return 0; // aborts the transfer
    bytes.append(data, length);
    return length;
}

int PageFetch::progress(void* fetch, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<PageFetch*>(fetch)->isAbandoned() ? 1 : 0;
}

PageFetch::PageFetch(const std::wstring& url, std::chrono::steady_clock::time_point deadline,
                     const std::atomic<bool>* abandoned)
    : deadline_(deadline), abandoned_(abandoned)
{
    if (PageLoader::isWebAddress(url)) {
        if (prepareHttp(shim::utf8FromWide(url)))
            return;
    } else {
        read(url);
    }
    ended_ = true;
}

PageFetch::~PageFetch()
{
    if (easy_)
        curl_easy_cleanup(easy_);
    curl_slist_free_all(connectTo_);
}

void PageFetch::read(const std::wstring& url)
{
    Result& r = result_;
    if (url == L"about:blank") {
        r.loaded = true;
        return;
    }
    // A folder shows as its listing page.
    std::string folder;
    if (FolderListingPage::folderOfUrl(url, folder)) {
        r.loaded = FolderListingPage::html(folder, r.bytes);
        if (!r.loaded)
            r.reason = "no such folder";
        return;
    }
    const std::string path = PageLoader::localPath(url);
    if (path.empty()) {
        r.reason = "only http, https and local files are opened";
        return;
    }
    if (FolderListingPage::html(path, r.bytes)) {
        r.loaded = true;
        return;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        r.reason = std::strerror(errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        r.reason = "not a regular file";
        return;
    }
    if (static_cast<uint64_t>(info.st_size) > PageLoader::kMaxPageBytes) {
        r.reason = "the file is larger than " + std::to_string(PageLoader::kMaxPageBytes >> 20) + " MB";
        return;
    }
    std::vector<char> bytes;
    if (!shim::readRegularFile(path, PageLoader::kMaxPageBytes, bytes)) {
        r.reason = "the file cannot be read";
        return;
    }
    r.bytes.assign(bytes.begin(), bytes.end());
    r.loaded = true;
}

bool PageFetch::prepareHttp(const std::string& url)
{
    // The test form's host map: a mapped host is reached on loopback, and
    // while hosts are mapped no other host is reached at all.
    std::string rule;
    if (!shim::LoopbackHosts::route(url, rule)) {
        result_.reason = "the host is not on the test form's host map";
        return false;
    }
    easy_ = curl_easy_init();
    if (!easy_) {
        result_.reason = "the network library could not start";
        return false;
    }
    connectTo_ = rule.empty() ? nullptr : curl_slist_append(nullptr, rule.c_str());
    curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, rule.empty() ? nullptr : "*");
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    // Looked at while the transfer waits as well as while it moves (the
    // library reports progress at least once a second).
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // A name server that never answers holds its lookup's thread, not the
    // transfer's end nor its removal: that thread is left to end alone.
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    // A redirect from a mapped host could lead off the map: not followed.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, rule.empty() ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // A server that stalls fails as it does for the viewer's own requests;
    // one that trickles a byte a second or more fails at the deadline.
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, shim::lowSpeedSeconds());
    // What is left until the deadline; at least a millisecond, as none
    // means no limit to the library.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(left.count(), 1)));
    return true;
}

void PageFetch::finish(CURLcode code)
{
    if (ended_ || !easy_)
        return;
    ended_ = true;
    Result& r = result_;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        r.contentType = type;
    if (isAbandoned()) {
        r.reason = "abandoned";
        return;
    }
    if (code == CURLE_WRITE_ERROR) {
        r.reason = "the page is larger than " + std::to_string(PageLoader::kMaxPageBytes >> 20) + " MB";
        return;
    }
    // The words the viewer uses for its pictures; the library's own words
    // otherwise, not its error buffer: that names the address, query
    // included.
    if (code != CURLE_OK) {
        // The library counts the time on a clock of its own, in whole
        // milliseconds: a time-out close to the deadline is the deadline's.
        r.outOfTime = code == CURLE_OPERATION_TIMEDOUT
                      && std::chrono::steady_clock::now() >= deadline_ - std::chrono::seconds(1);
        const std::string way = shim::noAnswerWay(easy_, code);
        r.reason = way.empty() ? curl_easy_strerror(code) : "no answer from the server (" + way + ")";
        return;
    }
    if (status < 200 || status >= 300) {
        r.reason = shim::httpStatusCause(status);
        return;
    }
    r.loaded = true;
}

} // namespace tesvara::host
