#include "render/AVHttpStream.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "render/AVLibrary.h"
#include "render/MoviePlayerAVC.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <algorithm>
#include <cstring>

namespace tesvara {

namespace {

const int kEndOfData = 0;
const int kTransferFailed = -5;
const int kInterrupted = -4;
const int kNotSupported = -40;

bool isPlayableScheme(const std::wstring& url)
{
    return startsWithIgnoreCase(url, L"http://") || startsWithIgnoreCase(url, L"https://")
        || startsWithIgnoreCase(url, L"file:");
}

int readThunk(void* opaque, uint8_t* buffer, int count)
{
    const int result = static_cast<AVHttpStream*>(opaque)->readPacket(buffer, count);
    // The library spells the end of the data as its own code.
    return result == kEndOfData ? AVERROR_EOF : result;
}

int64_t seekThunk(void* opaque, int64_t offset, int whence)
{
    return static_cast<AVHttpStream*>(opaque)->seek(offset, whence & ~AVSEEK_FORCE);
}

} // namespace

AVHttpStream::AVHttpStream(const std::wstring& url)
    : maxBytes_(static_cast<int64_t>(
          ConfigManager::getInstance()->getDouble(L"Video", L"MaxDownloadBytes", static_cast<double>(kDefaultMaxBytes))))
{
    if (isPlayableScheme(url))
        request_ = HttpRequest::create(L"GET", url, true);
    if (request_) {
        request_->addHeader(L"Connection", L"close");
        // A stream the user watches: cut only when it stops moving.
        request_->setDeadline(0);
        request_->setListener(this);
        if (!request_->start()) {
            request_->release();
            request_ = nullptr;
        }
    }
    complete_ = !request_;
}

AVHttpStream::~AVHttpStream()
{
    if (request_)
        request_->release();
    if (context_) {
        av().av_freep(&context_->buffer);
        av().avio_context_free(&context_);
    }
}

AVIOContext* AVHttpStream::context()
{
    if (context_ || !AVLibrary::load())
        return context_;
    unsigned char* buffer = static_cast<unsigned char*>(av().av_malloc(kBufferSize));
    if (buffer) {
        context_ = av().avio_alloc_context(buffer, kBufferSize, 0, this, &readThunk, nullptr, &seekThunk);
        if (!context_)
            av().av_free(buffer);
    }
    return context_;
}

int AVHttpStream::readPacket(uint8_t* buffer, int count)
{
    boost::unique_lock<boost::mutex> lock(mutex_);
    // Within a known length the bytes asked for are on their way. A download
    // without one may stall or end anywhere: waiting there for more than has
    // arrived would hold a demultiplexer that only needs the clip's header
    // for as long as the server is silent, so it gets what is there.
    const auto mustWait = [&] {
        const int64_t downloaded = static_cast<int64_t>(data_.size());
        return position_ + count >= downloaded && (lengthKnown_ || position_ >= downloaded);
    };
    while (mustWait() && !complete_ && error_ == 0) {
        if (MoviePlayerAVC::interruptRequested())
            return kInterrupted;
        arrived_.timed_wait(lock, boost::get_system_time() + boost::posix_time::milliseconds(100));
    }
    const int64_t available = static_cast<int64_t>(data_.size()) - position_;
    if (available > 0 && error_ == 0) {
        const int copied = static_cast<int>(std::min<int64_t>(count, available));
        std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(copied));
        position_ += copied;
        return copied;
    }
    return error_;
}

int AVHttpStream::writePacket(const uint8_t*, int)
{
    return kNotSupported;
}

int64_t AVHttpStream::seek(int64_t offset, int whence)
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    if (whence == kSizeQuery) {
        // A download that came without a length and still runs has no size
        // yet: answering 0 would tell the demultiplexer the file is empty,
        // and no clip sent in chunks could open before it had all arrived.
        if (headersReceived_ && !lengthKnown_ && !complete_ && error_ == 0)
            return kSizeUnknown;
        return lengthKnown_ || !complete_ ? totalSize_ : static_cast<int64_t>(data_.size());
    }
    if (whence == 2 && totalSize_ == -1)
        return -1;
    // Without a content length the bytes downloaded so far are the size
    // known, so that a file sent in chunks can still be read with seeks.
    const int64_t known = lengthKnown_ ? totalSize_ : static_cast<int64_t>(data_.size());
    // While such a download still runs its end is not known yet: a seek
    // forward past the bytes that have arrived is taken, and the next read
    // waits for them (or finds the end of the data), as it does within a
    // known length. A demultiplexer skipping ahead on a slow connection
    // would otherwise fail the whole clip.
    const bool growing = !lengthKnown_ && !complete_ && error_ == 0;
    int64_t target = offset;
    if (whence == 1)
        target = position_ + offset;
    else if (whence == 2)
        target = known + offset;
    if (target < 0 || (target > known && !growing))
        return -1;
    position_ = target;
    return target;
}

double AVHttpStream::bufferProgress()
{
    if (!request_)
        return 0.0;
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        if (complete_)
            return 1.0;
    }
    const int32_t length = request_->contentLength();
    if (length <= 0)
        return 0.0;
    const double share = static_cast<double>(request_->bytesReceived()) / length;
    return std::min(1.0, std::max(0.0, share));
}

size_t AVHttpStream::bytesDownloaded()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    return data_.size();
}

void AVHttpStream::progress(HttpRequest* request)
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    copyBody(request);
    arrived_.notify_all();
}

void AVHttpStream::stateChanged(HttpRequest* request)
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    if (request->state() == HttpRequest::HeadersReceived) {
        headersReceived_ = true;
        const int32_t length = request->contentLength();
        if (length != -1) {
            if (length < 0 || length > maxBytes_) {
                fail();
            } else {
                totalSize_ = length;
                lengthKnown_ = true;
                data_.reserve(static_cast<size_t>(length));
            }
        }
    } else if (request->state() == HttpRequest::Complete) {
        copyBody(request);
        int32_t status = 0;
        request->statusCode(status);
        if (status != 200)
            error_ = kTransferFailed;
        complete_ = true;
        arrived_.notify_all();
    }
}

void AVHttpStream::copyBody(HttpRequest* request)
{
    if (error_ != 0)
        return;
    const std::vector<char>& body = request->responseBody();
    if (static_cast<int64_t>(body.size()) > maxBytes_) {
        fail();
        return;
    }
    const size_t old = data_.size();
    if (body.size() <= old)
        return;
    data_.resize(body.size());
    std::memcpy(data_.data() + old, body.data() + old, body.size() - old);
}

void AVHttpStream::fail()
{
    // Nothing more is kept of a download over the cap; the reader sees the
    // failure at once.
    error_ = kTransferFailed;
    complete_ = true;
    std::vector<uint8_t>().swap(data_);
    if (request_)
        request_->cancel();
    arrived_.notify_all();
}

} // namespace tesvara
