/*
 * Keeps decoded pictures in circulation between a pool and their holders. A frame from acquire is
 * listed as live; its last release passes it to recycle, which moves it to the free list or leaves
 * it to be deleted. One process-wide lock covers the counts and the lists, so a pool's destruction
 * can't interleave with a release.
 */
#include "render/VideoFrame.h"

#include "render/AVLibrary.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstring>
#include <new>


namespace tesvara {

namespace {

// Guards every pool and the count of every frame: a frame moves between its
// pool's lists and the holders on several threads.
boost::recursive_mutex& frameLock()
{
    // Never destroyed, so a frame released during process exit still finds a valid lock.
    static boost::recursive_mutex* lock = new boost::recursive_mutex;
    return *lock;
}

typedef boost::lock_guard<boost::recursive_mutex> FrameGuard;

uint32_t* allocatePixels(size_t bytes)
{
    // A player has loaded the library by then.
    void* buffer = AVLibrary::load() ? av().av_mallocz(bytes > 0 ? bytes : 1) : nullptr;
    if (!buffer)
        throw std::bad_alloc();
    return static_cast<uint32_t*>(buffer);
}

} // namespace

VideoFrame::VideoFrame(int pixelCount)
    : pixels(allocatePixels(static_cast<size_t>(pixelCount > 0 ? pixelCount : 0) * 4))
{
}

// The count starts at 0 here; acquire sets it to 1 for new and reused frames alike.
VideoFrame::VideoFrame(VideoFramePool* pool, size_t bufferSize)
    : pixels(allocatePixels(bufferSize)), refCount_(0), pool_(pool)
{
}

VideoFrame::~VideoFrame()
{
    av().av_free(pixels);
}

void VideoFrame::addRef()
{
    FrameGuard guard(frameLock());
    ++refCount_;
}

void VideoFrame::release()
{
    {
        FrameGuard guard(frameLock());
        // The inner scope drops the lock before the delete below; by then no pool lists the frame.
        if (--refCount_ > 0)
            return;
        if (pool_ && pool_->recycle(this))
            return;
    }
    delete this;
}

VideoFramePool::VideoFramePool(size_t bufferSize, size_t maxFree) : bufferSize_(bufferSize), maxFree_(maxFree) {}

VideoFramePool::~VideoFramePool()
{
    FrameGuard guard(frameLock());
    // Live frames outlast the pool; with a null pool their last release deletes them instead of
    // calling recycle.
    for (VideoFrame* frame : live_)
        frame->pool_ = nullptr;
    for (VideoFrame* frame : free_)
        delete frame;
}

VideoFrame* VideoFramePool::acquire()
{
    FrameGuard guard(frameLock());
    VideoFrame* frame;
    if (!free_.empty()) {
        frame = free_.back();
        free_.pop_back();
    } else {
        frame = new VideoFrame(this, bufferSize_);
        ++allocations_;
    }
    live_.insert(frame);
    frame->refCount_ = 1;
    frame->timeStamp = -1.0;
    return frame;
}

// The caller holds the lock. With maxFree_ 3 and three frames free, a fourth leaves the live set
// and is refused, so release deletes it.
bool VideoFramePool::recycle(VideoFrame* frame)
{
    live_.erase(frame);
    if (free_.size() >= maxFree_)
        return false;
    free_.push_back(frame);
    return true;
}

size_t VideoFramePool::freeCount()
{
    FrameGuard guard(frameLock());
    return free_.size();
}

size_t VideoFramePool::liveCount()
{
    FrameGuard guard(frameLock());
    return live_.size();
}

size_t VideoFramePool::allocationCount()
{
    FrameGuard guard(frameLock());
    // Reuse and deletion leave this total unchanged.
    return allocations_;
}

} // namespace tesvara
