#pragma once

namespace tesvara {

// A video player, in its least form: the operations the viewer calls first.
class MoviePlayer {
public:
    // After it the caller must not use the player.
    virtual void close() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() = 0;

protected:
    virtual ~MoviePlayer() {}
};

} // namespace tesvara
