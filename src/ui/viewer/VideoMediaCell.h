#pragma once

#include "render/MoviePlayer.h"
#include "ui/viewer/MediaCell.h"

#include <string>
#include <vector>

namespace tesvara {

class VideoFrame;

// A media cell that plays a video, the first of its URLs. It starts in the
// loading state, becomes ready when the player has opened the stream and
// failed when the player fails. Decoded pictures come from the player's own
// threads; the cell takes the newest finished one in its update and copies
// it into its bitmap when it draws, so no picture is touched by two threads.
class VideoMediaCell : public MediaCell, public MoviePlayer::Listener {
public:
    typedef MoviePlayer* (*PlayerFactory)(const std::wstring& url);
    // Makes the players of new video cells (tests put a double here).
    static PlayerFactory playerFactory;

    // None when no player could be made.
    MoviePlayer* player = nullptr;
    // Made at the first picture, remade when the video's size changes.
    BitmapRef frameBitmap;
    // The newest picture not yet copied into frameBitmap; one reference held.
    VideoFrame* pendingFrame = nullptr;
    // When playback was started.
    double playStartTime = 0.0;
    // A picture arrived since playback was started.
    bool frameSeen = false;
    int state = loading;

    // Starts at the volume last chosen in the video controls.
    explicit VideoMediaCell(const std::vector<std::wstring>& urls);
    ~VideoMediaCell() override;

    void play();

    void update(Window* window) override;
    void draw(Window* window) override;

    int mediaKind() override { return video; }
    int loadState() override { return state; }
    float loadProgress() override { return -1.0f; }
    // (100, 100) for an open video of unknown size.
    Vec2 contentSize() override;
    BitmapRef bitmap() override { return frameBitmap; }

    // MoviePlayer::Listener
    void stateChanged(MoviePlayer* player) override;
    void playbackEnded(MoviePlayer* player) override;
    void opened(MoviePlayer* player) override;

private:
    static bool hasArea(const Vec2& size);
    void requestRedraw();
};

} // namespace tesvara
