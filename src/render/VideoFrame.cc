#include "render/VideoFrame.h"

namespace tesvara {

VideoFrame::VideoFrame(int pixelCount) : pixels(new uint32_t[pixelCount > 0 ? pixelCount : 0]()) {}

VideoFrame::~VideoFrame()
{
    delete[] pixels;
}

void VideoFrame::addRef()
{
    refCount_.fetch_add(1, std::memory_order_relaxed);
}

void VideoFrame::release()
{
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

} // namespace tesvara
