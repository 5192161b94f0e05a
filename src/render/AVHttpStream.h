#pragma once

#include "core/utils/HttpRequest.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct AVIOContext;

namespace tesvara {

// Downloads a video file over HTTP on the program's thread and serves it to
// the demultiplexer's thread as a seekable byte stream. The whole file stays
// in memory, up to a cap ("Video" / "MaxDownloadBytes"); a larger file fails
// the stream with -5. http, https and "file:" URLs are read (which documents
// may name local files is decided by their readers); any other, or a URL no
// request can be made for, reads as an empty stream.
class AVHttpStream : public HttpRequest::Listener {
public:
    static const int kBufferSize = 32768;
    static const int64_t kDefaultMaxBytes = 512LL * 1024 * 1024;
    // The whence of the size query.
    static const int kSizeQuery = 0x10000;
    // The size query's answer for a download without a length still running.
    static constexpr int64_t kSizeUnknown = -1;

    // Starts the download at once. On the program's thread.
    explicit AVHttpStream(const std::wstring& url);
    // Cancels the download. On the program's thread.
    ~AVHttpStream() override;
    AVHttpStream(const AVHttpStream&) = delete;
    AVHttpStream& operator=(const AVHttpStream&) = delete;

    // The byte stream the media library reads through, made on the first
    // call; null when the library is missing or could not make it. On the
    // demultiplexer's thread.
    AVIOContext* context();

    // On the demultiplexer's thread. Waits, at most 100 ms at a time, while
    // the bytes wanted are not all downloaded and the download runs (one
    // without a length waits only while no byte past the position has
    // arrived); answers the bytes copied, 0 at the end of the data, -5 after
    // a failed transfer, -4 when the player is closing.
    int readPacket(uint8_t* buffer, int count);
    // Always -40: the stream is read-only.
    int writePacket(const uint8_t* buffer, int count);
    // Whence 0, 1, 2 or the size query; the new position, or -1 beyond the
    // known size: the content length, else the bytes downloaded so far (a
    // download without a length that still runs takes any position ahead).
    // The size query answers 0 before the headers and kSizeUnknown while a
    // download without a length runs.
    int64_t seek(int64_t offset, int whence);

    // On the program's thread: 0 while the length is unknown or without a
    // request, 1 once complete, else the share downloaded.
    double bufferProgress();

    // Bytes downloaded and kept so far; any thread.
    size_t bytesDownloaded();

    // HttpRequest::Listener, on the program's thread.
    void progress(HttpRequest* request) override;
    void stateChanged(HttpRequest* request) override;

private:
    // Under the mutex.
    void copyBody(HttpRequest* request);
    void fail();

    boost::mutex mutex_;
    boost::condition_variable arrived_;
    HttpRequest* request_ = nullptr;
    AVIOContext* context_ = nullptr;
    int64_t maxBytes_;

    // Guarded by the mutex.
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
    int64_t totalSize_ = 0;
    bool lengthKnown_ = false;
    bool headersReceived_ = false;
    int error_ = 0;
    // The transfer has ended (or never began).
    bool complete_ = false;
};

} // namespace tesvara
