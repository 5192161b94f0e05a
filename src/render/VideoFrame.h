#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace tesvara {

class VideoFramePool;

// One decoded picture of a video, 32-bit pixels of the video's size in the
// bytes blue, green, red, alpha, rows top to bottom without padding. Shared
// by reference counting between the player's threads and the program's
// thread; the last release hands it back to its pool, or frees it.
class VideoFrame {
public:
    // A frame of no pool with one reference, for the creator; pixels
    // zero-filled.
    explicit VideoFrame(int pixelCount);
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    void addRef();
    void release();

    uint32_t* pixels = nullptr;
    // Seconds; -1 until the decoder sets it.
    double timeStamp = -1.0;

private:
    friend class VideoFramePool;
    VideoFrame(VideoFramePool* pool, size_t bufferSize);
    ~VideoFrame();

    // Both guarded by the process-wide frame lock.
    int refCount_ = 1;
    VideoFramePool* pool_ = nullptr;
};

// Recycles the pixel buffers of one video's frames: at most `maxFree` free
// frames are kept, so steady playback allocates none. Frames still held
// when the pool goes free themselves at their last release. Any thread.
class VideoFramePool {
public:
    VideoFramePool(size_t bufferSize, size_t maxFree);
    ~VideoFramePool();
    VideoFramePool(const VideoFramePool&) = delete;
    VideoFramePool& operator=(const VideoFramePool&) = delete;

    // A frame with one reference for the caller; its pixels hold whatever
    // they held before, its time stamp is -1.
    VideoFrame* acquire();

    size_t bufferSize() const { return bufferSize_; }
    size_t freeCount();
    size_t liveCount();
    // Frames this pool has allocated in all.
    size_t allocationCount();

private:
    friend class VideoFrame;
    // Under the frame lock; true when the pool keeps the frame.
    bool recycle(VideoFrame* frame);

    const size_t bufferSize_;
    const size_t maxFree_;
    std::vector<VideoFrame*> free_;
    std::set<VideoFrame*> live_;
    size_t allocations_ = 0;
};

} // namespace tesvara
