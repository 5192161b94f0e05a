#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvara {

// Sound output for the video player: a stream of interleaved 16-bit samples
// that its listener supplies block by block while it plays.
class AudioStream {
public:
    class Listener {
    public:
        // On the output's own thread: write exactly `count` bytes.
        virtual void fill(AudioStream* stream, uint8_t* bytes, size_t count) = 0;

    protected:
        virtual ~Listener() {}
    };

    // Stops and waits until the listener is no longer called.
    virtual ~AudioStream() {}
    // Not owned; null for none.
    virtual void setListener(Listener* listener) = 0;
    virtual void play() = 0;
    // A later play resumes where it stopped.
    virtual void stop() = 0;

    // A stopped stream for 16-bit samples (sampleFormat 0) at that rate and
    // channel count; null without sound output. Made by the platform.
    static AudioStream* create(int sampleFormat, float sampleRate, int channels);
};

} // namespace tesvara
