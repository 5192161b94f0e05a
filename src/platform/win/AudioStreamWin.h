#pragma once

#include "platform/shim/sound/SoundDevice.h"
#include "render/AudioStream.h"

#include <boost/thread/thread.hpp>

#include <atomic>

namespace tesvara {

// Sound output through one looping buffer of about 100 ms, in two halves: a
// feeder thread wakes each time the play cursor crosses a half and asks the
// listener to fill the half just played. The setting "Sound" / "Output"
// ("null": the clocked null sink; "none": no output) overrides the choice of
// a device.
class AudioStreamWin : public AudioStream {
public:
    // Null when no output can be made (or the format is not 0, 16-bit).
    static AudioStreamWin* create(int sampleFormat, float sampleRate, int channels);
    // The bytes of the buffer for that rate and channel count: 100 ms,
    // rounded up to the next multiple of 4 (grown by 4 when already one).
    static unsigned bufferSizeFor(float sampleRate, int channels);

    // Stops, ends the feeder thread and waits for it, then lets the buffer go.
    ~AudioStreamWin() override;

    void setListener(Listener* listener) override;
    void play() override;
    void stop() override;

    unsigned bufferSize() const { return size_; }
    bool isPlaying() const { return playing_; }
    bool isFirstPlay() const { return firstPlay_; }
    shim::SoundBuffer* soundBufferForTesting() const { return buffer_; }

private:
    AudioStreamWin(shim::SoundDevice* device, shim::SoundBuffer* buffer, unsigned size);
    static void feed(AudioStreamWin* stream);
    void fillHalf(int half);

    shim::SoundDevice* device_;
    shim::SoundBuffer* buffer_;
    std::atomic<Listener*> listener_{nullptr};
    shim::HANDLE stopEvent_;
    // Set as the cursor reaches the start and the middle of the buffer.
    shim::HANDLE reachedStart_;
    shim::HANDLE reachedMiddle_;
    boost::thread* feeder_ = nullptr;
    const unsigned size_;
    std::atomic<bool> playing_{false};
    bool firstPlay_ = true;
};

} // namespace tesvara
