#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <deque>

struct AVPacket;

namespace tesvara {

// Demultiplexed packets of one stream on their way from the demultiplexer's
// thread to a decoder. Two sentinel packets, known by identity, pass through
// without being copied or freed: the flush sentinel (a seek happened) and the
// end sentinel (the input has ended).
class PacketQueue {
public:
    PacketQueue() = default;
    // Frees the packets still queued.
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    static AVPacket* flushPacket();
    static AVPacket* endPacket();
    static bool isSentinel(const AVPacket* packet);

    // Takes the packet (a sentinel, or one the caller allocated); its data
    // becomes its own.
    void put(AVPacket* packet);
    // 1 with a packet for the caller (who frees it unless it is a
    // sentinel); 0 when empty and not blocking; -1 once aborted.
    int get(AVPacket** packet, bool block);
    // Frees every packet; the queue is no longer aborted.
    void flush();
    // Wakes every waiter; gets answer -1 until the next flush.
    void abort();
    bool isAborted();
    // Whether a consumer waits in a blocking get with nothing queued: it has
    // taken all there was.
    bool consumerWaits();

    // The data bytes queued.
    int64_t byteCount();
    // The presentation stamps from the first real packet to the last, in the
    // stream's units; 0 when either is missing.
    int64_t span();

private:
    boost::mutex mutex_;
    boost::condition_variable arrived_;
    std::deque<AVPacket*> packets_;
    int64_t bytes_ = 0;
    bool aborted_ = false;
    // Consumers blocked in get.
    int waiting_ = 0;
};

} // namespace tesvara
