#pragma once

#include "render/Geometry.h"

namespace tesvara {

class VideoFrame;

// A video player, in its least form: the operations the viewer calls first.
class MoviePlayer {
public:
    enum State { opening = 0, starting = 1, playing = 2, paused = 3, seeking = 4, failed = 5 };

    // Told on the program's thread; each does nothing by default.
    class Listener {
    public:
        virtual void stateChanged(MoviePlayer*) {}
        // The stream played to its end.
        virtual void playbackEnded(MoviePlayer*) {}
        virtual void opened(MoviePlayer*) {}
        virtual void closed(MoviePlayer*) {}

    protected:
        ~Listener() {}
    };

    // After it the caller must not use the player.
    virtual void close() = 0;
    virtual int state() = 0;
    // The stream has opened.
    virtual bool isOpen() = 0;
    virtual bool isPlaying() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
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

protected:
    virtual ~MoviePlayer() {}
};

} // namespace tesvara
