/*
 * Runs an asynchronous transfer to its end on the calling thread. downloadUrlToFile binds a
 * FileWriter to the URL and runs the posted jobs itself; these drive the writer's callbacks, which
 * write the body and record how the transfer went. The writer's result then decides whether the
 * temporary file is renamed over the target or removed.
 */
#include "platform/shim/net/UrlDownload.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/net/Binding.h"
#include "platform/shim/net/JobQueue.h"
#include "platform/shim/net/UrlMoniker.h"

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara::shim {

namespace {

// A transfer that hears nothing for this long is given up.
constexpr DWORD kSilenceMilliseconds = 60 * 1000;

// Writes the body to an open file, refusing bodies over the cap.
class FileWriter : public BindStatusCallback {
public:
    FileWriter(int fd, size_t maxBytes) : fd_(fd), maxBytes_(maxBytes) {}

    void onStartBinding(const boost::shared_ptr<Binding>& binding) override { binding_ = binding; }
    bool getBindInfo(BindInfo&) override { return true; }
    std::string beginningTransaction() override { return std::string(); }

    BindReply onResponse(int statusCode, const std::string&) override
    {
        status_ = statusCode;
        return statusCode >= 200 && statusCode < 300 ? BindContinue : BindAbort;
    }

    BindReply onProgress(uint64_t, uint64_t, BindStatus, const std::string&) override { return BindContinue; }

    BindReply onDataAvailable(unsigned, DataStream& stream) override
    {
        char buffer[16384];
        for (;;) {
            size_t got = 0;
            stream.read(buffer, sizeof buffer, got);
            if (got == 0)
                return BindContinue;
            // written_ never passes maxBytes_, so this subtraction cannot wrap, as a sum of the
            // two sizes could. With a cap of 100 and 90 written, 10 more bytes pass and 11 are
            // refused before any of them is written.
            if (got > maxBytes_ - written_) {
                tooLarge_ = true;
                return BindAbort;
            }
            if (!writeAll(buffer, got)) {
                writeFailed_ = true;
                return BindAbort;
            }
            written_ += got;
        }
    }

    void onStopBinding(bool failed, const std::string&) override
    {
        failed_ = failed;
        stopped_ = true;
        // The binding was made with this writer as its callback, so letting go here ends any cycle
        // of shared pointers between them. A later giveUp then does nothing.
        binding_.reset();
    }

    bool stopped() const { return stopped_; }
    void giveUp()
    {
        if (binding_)
            binding_->abort();
    }

    HRESULT result() const
    {
        // The order matters: an abort by the writer itself can also end as a failed transfer, so
        // the specific causes are tested before failed_. A 404 thus gives
        // INET_E_RESOURCE_NOT_FOUND. A status still 0 means that no response was reported.
        if (writeFailed_)
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        if (tooLarge_)
            return INET_E_DOWNLOAD_FAILURE;
        if (status_ != 0 && (status_ < 200 || status_ >= 300))
            return INET_E_RESOURCE_NOT_FOUND;
        if (failed_ || status_ == 0)
            return INET_E_DOWNLOAD_FAILURE;
        return S_OK;
    }

private:
    bool writeAll(const char* data, size_t size)
    {
        while (size > 0) {
            // write may take only part of the data, so the loop goes on with the rest. A signal's
            // interruption is retried; a return of 0 counts as failure, since repeating it might
            // never end.
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    const int fd_;
    const size_t maxBytes_;
    boost::shared_ptr<Binding> binding_;
    size_t written_ = 0;
    int status_ = 0;
    bool tooLarge_ = false;
    bool writeFailed_ = false;
    bool failed_ = false;
    bool stopped_ = false;
};

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/file" the part before the slash is empty, so the root has to be named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

HRESULT downloadUrlToFile(const std::string& url, const std::string& path, size_t maxBytes)
{
    if (strncasecmp(url.c_str(), "http://", 7) != 0 && strncasecmp(url.c_str(), "https://", 8) != 0)
        return INET_E_UNKNOWN_PROTOCOL;
    const boost::shared_ptr<UrlMoniker> moniker = UrlMoniker::create(url);
    if (!moniker)
        return INET_E_INVALID_URL;
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
        return E_INVALIDARG;
    // A file cannot be renamed over a directory, so such a target is refused before anything is
    // fetched.
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return E_INVALIDARG;

    // The body goes to a file of its own in the target's folder, which takes
    // the target's name only once it is complete.
    std::string temporary = folderOf(path) + "/.download-XXXXXX";
    // mkostemp fills in the X's in place, so `temporary` then holds the real name that rename and
    // unlink need.
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

    const auto writer = boost::make_shared<FileWriter>(fd, maxBytes);
    const auto jobs = std::make_shared<JobQueue>();
    HRESULT hr = S_OK;
    if (!moniker->bindToStorage(writer, JobQueue::posterFor(jobs))) {
        hr = INET_E_DOWNLOAD_FAILURE;
    } else {
        bool gaveUp = false;
        while (!writer->stopped()) {
            // Each job that runs starts a new wait. The first silent wait asks for an abort and
            // the second gives its onStopBinding time to arrive, so silence holds the caller for
            // two waits at most.
            if (jobs->runNext(kSilenceMilliseconds)) {
                continue;
            } else if (!gaveUp) {
                gaveUp = true;
                writer->giveUp();
            } else {
                break; // not even the abort came back
            }
        }
        // Once given up, the download counts as failed even if the transfer stops in good order
        // afterwards.
        hr = writer->stopped() && !gaveUp ? writer->result() : INET_E_DOWNLOAD_FAILURE;
    }
    // Some file systems report a failed write only at close, so this comes before the rename and
    // can still keep the old target in place.
    if (::close(fd) != 0 && SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (SUCCEEDED(hr) && ::rename(temporary.c_str(), path.c_str()) != 0)
        hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (FAILED(hr))
        ::unlink(temporary.c_str());
    return hr;
}

HRESULT URLDownloadToFileW(IUnknown*, const wchar_t* url, const wchar_t* path, DWORD, IUnknown* callback)
{
    if (!url || !path || callback)
        return E_INVALIDARG;
    return downloadUrlToFile(utf8FromWide(url), utf8FromWide(path), kMaxUrlDownloadBytes);
}

} // namespace tesvara::shim
