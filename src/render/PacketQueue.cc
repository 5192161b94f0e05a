/*
 * Hands packets from a producer to a consumer through a deque guarded by one mutex, with a
 * condition variable to wake a blocked get. Sentinels travel in the same deque as data, so they
 * keep their place in the order, and are told apart by address alone. An abort makes get fail
 * until flush empties the queue and clears the state.
 */
#include "render/PacketQueue.h"

#include "render/AVLibrary.h"

namespace tesvara {

namespace {

AVPacket* makeSentinel()
{
    AVPacket* packet = av().av_packet_alloc();
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

} // namespace

PacketQueue::~PacketQueue()
{
    flush();
}

AVPacket* PacketQueue::flushPacket()
{
    static AVPacket* const packet = makeSentinel();
    return packet;
}

AVPacket* PacketQueue::endPacket()
{
    static AVPacket* const packet = makeSentinel();
    return packet;
}

bool PacketQueue::isSentinel(const AVPacket* packet)
{
    return packet == flushPacket() || packet == endPacket();
}

void PacketQueue::put(AVPacket* packet)
{
    // Sentinels are shared, so they skip this step. It runs before the lock is taken, so a data
    // copy doesn't hold up the consumer. On failure the packet is freed and dropped without notice
    // to the caller.
    if (!isSentinel(packet) && av().av_packet_make_refcounted(packet) < 0) {
        av().av_packet_free(&packet);
        return;
    }
    boost::lock_guard<boost::mutex> lock(mutex_);
    packets_.push_back(packet);
    bytes_ += packet->size;
    arrived_.notify_one();
}

int PacketQueue::get(AVPacket** packet, bool block)
{
    boost::unique_lock<boost::mutex> lock(mutex_);
    for (;;) {
        // Tested before the deque, so after an abort even queued packets are withheld.
        if (aborted_)
            return -1;
        if (!packets_.empty()) {
            *packet = packets_.front();
            packets_.pop_front();
            bytes_ -= (*packet)->size;
            return 1;
        }
        if (!block)
            return 0;
        ++waiting_;
        // The wait releases the mutex, which lets consumerWaits see the raised count.
        arrived_.wait(lock);
        --waiting_;
    }
}

void PacketQueue::flush()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    for (AVPacket* packet : packets_) {
        if (!isSentinel(packet))
            av().av_packet_free(&packet);
    }
    packets_.clear();
    bytes_ = 0;
    aborted_ = false;
}

void PacketQueue::abort()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    aborted_ = true;
    arrived_.notify_all();
}

bool PacketQueue::isAborted()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    return aborted_;
}

bool PacketQueue::consumerWaits()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    // A woken consumer stays counted until it retakes the mutex, so the deque must be checked too.
    return waiting_ > 0 && packets_.empty();
}

int64_t PacketQueue::byteCount()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    return bytes_;
}

int64_t PacketQueue::span()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    if (packets_.empty())
        return 0;
    size_t first = 0;
    // A leading packet without a stamp is skipped: flush sentinel, 100, 180 gives 80. Only one is
    // skipped.
    if (isSentinel(packets_[0]) || packets_[0]->pts == AV_NOPTS_VALUE)
        first = 1;
    if (first >= packets_.size())
        return 0;
    const int64_t start = packets_[first]->pts;
    const int64_t end = packets_.back()->pts;
    if (start == AV_NOPTS_VALUE || end == AV_NOPTS_VALUE)
        return 0;
    return end - start;
}

} // namespace tesvara
