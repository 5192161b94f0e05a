#pragma once

namespace tesvara {

// The slideshow, in its least form: whether it plays. Program's thread only.
class SlideshowController {
public:
    void setPlaying(bool playing) { playing_ = playing; }
    bool isPlaying() const { return playing_; }

private:
    bool playing_ = false;
};

} // namespace tesvara
