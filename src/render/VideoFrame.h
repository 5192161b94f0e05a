#pragma once

#include <atomic>
#include <cstdint>

namespace tesvara {

// One decoded picture of a video, 32-bit pixels of the video's size in the
// bytes blue, green, red, alpha, rows top to bottom without padding. Shared
// by reference counting between the player's threads and the program's
// thread; the last release frees it.
class VideoFrame {
public:
    // One reference, for the creator; pixels zero-filled.
    explicit VideoFrame(int pixelCount);
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    void addRef();
    void release();

    uint32_t* pixels = nullptr;
    // Seconds; -1 until the decoder sets it.
    double timeStamp = -1.0;

private:
    ~VideoFrame();

    std::atomic<int> refCount_{1};
};

} // namespace tesvara
