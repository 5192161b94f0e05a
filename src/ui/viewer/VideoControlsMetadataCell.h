#pragma once

#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/FtFont.h"
#include "render/MoviePlayer.h"
#include "ui/viewer/MetadataCell.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/Button.h"

namespace tesvara {

// The video line of the metadata panel: play/pause, a seek track with the
// buffered part and the position knob, the time label, the sound icon and a
// volume track. It drives the player of the shown video cell and hears it as
// its second listener; it never owns it, forgets it when the player closes
// and lets go of it when the line leaves the panel. Seeks stay within the
// buffered part, at most one every 0.03 s while the knob is dragged.
// Program's thread only.
class VideoControlsMetadataCell : public MetadataCell, public MoviePlayer::Listener {
public:
    VideoControlsMetadataCell(const boost::shared_ptr<ContentItem>& item, MoviePlayer* player);
    ~VideoControlsMetadataCell() override;

    // Seeks to that fraction of the duration, clamped to the buffered part;
    // unless forced, nothing within 0.03 s of the last seek. True when it
    // sought.
    bool seekTo(double fraction, bool force);
    // The player's volume, also kept by the controller for the next video.
    void setVolume(double fraction);
    void placePositionKnob(double fraction);
    void placeVolumeKnob(double fraction);
    // Reserves the time label's room for the video's length.
    void measureTimeLabel();
    void renderTimeLabel();
    void onPlayClicked();

    // MetadataCell
    void relayout() override {}
    float preferredHeight() override { return 23.0f; }
    void detach() override;

    // Layer
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

    // MoviePlayer::Listener
    void stateChanged(MoviePlayer* player) override;
    void playbackEnded(MoviePlayer* player) override;
    void opened(MoviePlayer* player) override;
    void closed(MoviePlayer* player) override;

    // Null once the player closed or the line was detached.
    MoviePlayer* player() const { return player_; }
    Button& playButton() { return playButton_; }
    const Rect& seekTrack() const { return seekTrack_; }
    const Rect& volumeTrack() const { return volumeTrack_; }
    const Rect& soundRect() const { return soundRect_; }
    const Rect& timeLabelRect() const { return timeLabelRect_; }
    const Rect& positionKnobRect() const { return positionKnobRect_; }
    const Rect& volumeKnobRect() const { return volumeKnobRect_; }
    const Vec2& timeLabelSize() const { return timeLabelSize_; }
    const BitmapRef& timeBitmap() const { return timeBitmap_; }
    // The text of the last time label rendered.
    const std::wstring& timeText() const { return timeText_; }
    double duration() const { return duration_; }
    double playPosition() const { return position_; }
    bool isPaused() const { return paused_; }
    bool hasFailed() const { return failed_; }
    float glowAlpha() { return glowAlpha_.value(); }

private:
    FtFont* font_;
    BitmapSlice soundIcon_;
    Rect soundRect_;
    Rect volumeTrack_;
    Vec2 timeLabelSize_;
    Rect timeLabelRect_;
    BitmapRef timeBitmap_;
    std::wstring timeText_;
    BitmapSlice bufferLeftCap_;
    BitmapSlice bufferRightCap_;
    BitmapSlice bufferFill_;
    BitmapSlice knob_;
    Rect positionKnobRect_;
    Rect volumeKnobRect_;
    BitmapSlice glow_;
    BitmapSlice trackLeftCap_;
    BitmapSlice trackRightCap_;
    BitmapSlice trackFill_;
    Rect seekTrack_;
    Button playButton_;
    AnimatedFloat glowAlpha_;
    MoviePlayer* player_;
    bool paused_ = false;
    float textColour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    double duration_ = -1.0;
    double position_ = 0.0;
    double bufferProgress_ = 0.0;
    double glowStartTime_ = 0.0;
    bool timeLabelDirty_ = true;
    bool draggingPosition_ = false;
    bool draggingVolume_ = false;
    bool failed_ = false;
    double lastSeekTime_ = 0.0;
    bool seekPending_ = false;
    bool detached_ = false;
};

} // namespace tesvara
