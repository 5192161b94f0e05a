#pragma once

#include "render/Geometry.h"

namespace tesvara {

class VideoFrame;

// A video player: plays a video file with its sound inside the viewer. All
// operations and notifications are on the program's thread.
class MoviePlayer {
public:
    enum State { opening = 0, starting = 1, playing = 2, paused = 3, seeking = 4, failed = 5 };

    // Told on the program's thread, the first listener before the second;
    // each does nothing by default.
    class Listener {
    public:
        virtual void stateChanged(MoviePlayer*) {}
        // The stream played to its end.
        virtual void playbackEnded(MoviePlayer*) {}
        virtual void opened(MoviePlayer*) {}
        virtual void closed(MoviePlayer*) {}

    protected:
        virtual ~Listener() {}
    };

    // After it the caller must not use the player.
    virtual void close() = 0;
    virtual int state() = 0;
    // The stream has opened.
    virtual bool isOpen() = 0;
    // Playing is wished.
    virtual bool isPlaying() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Three flags kept for callers; nothing else reads them. The first is
    // lowered by play and pause, the second starts raised.
    virtual void raiseFirstFlag() = 0;
    virtual bool secondFlag() = 0;
    // Raises the second flag whatever the argument.
    virtual void setSecondFlag(bool value) = 0;
    // Seconds; 0 until open.
    virtual double duration() = 0;
    // Seconds played; 0 until open.
    virtual double position() = 0;
    // To that many seconds; the state is seeking until it is done.
    virtual void seek(double seconds) = 0;
    // The share of the file downloaded, 0 to 1; 0 while its length is
    // unknown.
    virtual double bufferProgress() = 0;
    // In pixels; (0, 0) without a video stream.
    virtual Vec2 videoSize() = 0;
    // The picture due now with one reference for the caller, who releases
    // it; null when none.
    virtual VideoFrame* currentFrame() = 0;
    // 0 to 1.
    virtual float volume() = 0;
    virtual void setVolume(double volume) = 0;
    // Not owned; null for none.
    virtual void setListener(Listener* listener) = 0;
    virtual void setSecondListener(Listener* listener) = 0;

protected:
    virtual ~MoviePlayer() {}
};

} // namespace tesvara
