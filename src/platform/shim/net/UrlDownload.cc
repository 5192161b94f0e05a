#include "platform/shim/net/UrlDownload.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/net/Binding.h"
#include "platform/shim/net/UrlMoniker.h"

#include <boost/make_shared.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara::shim {

namespace {

// A transfer that hears nothing for this long is given up.
constexpr auto kSilenceLimit = std::chrono::seconds(60);

// The binding's jobs, run by the downloading thread.
class JobQueue {
public:
    // The poster holds the queue weakly: jobs still arriving after the
    // download returned are dropped.
    static Poster posterFor(const std::shared_ptr<JobQueue>& queue)
    {
        std::weak_ptr<JobQueue> weak = queue;
        return [weak](const boost::function<void()>& job) {
            if (const auto alive = weak.lock())
                alive->push(job);
        };
    }

    void push(const boost::function<void()>& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(job);
        }
        ready_.notify_one();
    }

    // The next job, or an empty one after kSilenceLimit without any.
    boost::function<void()> next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready_.wait_for(lock, kSilenceLimit, [this] { return !jobs_.empty(); }))
            return boost::function<void()>();
        boost::function<void()> job = jobs_.front();
        jobs_.pop_front();
        return job;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<boost::function<void()>> jobs_;
};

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

    void onStopBinding(bool failed) override
    {
        failed_ = failed;
        stopped_ = true;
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
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return E_INVALIDARG;

    // The body goes to a file of its own in the target's folder, which takes
    // the target's name only once it is complete.
    std::string temporary = folderOf(path) + "/.download-XXXXXX";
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
            const boost::function<void()> job = jobs->next();
            if (job) {
                job();
            } else if (!gaveUp) {
                gaveUp = true;
                writer->giveUp();
            } else {
                break; // not even the abort came back
            }
        }
        hr = writer->stopped() && !gaveUp ? writer->result() : INET_E_DOWNLOAD_FAILURE;
    }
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
