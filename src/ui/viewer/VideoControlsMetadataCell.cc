/*
 * Draws and drives the controls of a video: play button, seek track with buffer and knob, time
 * label and volume track. The cell registers as the player's second listener and is told of
 * opening, state changes, the end and closing; position, buffer and duration it polls in update.
 * Mouse presses and drags become player calls through seekTo and setVolume. A negative duration_
 * counts as not yet known, and failed_ stops polling, seeking and the label. player_ becomes null
 * after detach or closed, so methods that use the member test it first.
 */
#include "ui/viewer/VideoControlsMetadataCell.h"

#include "core/utils/PlatformServices.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/SliceFrame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tesvara {

namespace {

const float kGlowFadeSeconds = 0.5f;
// Dragging the knob sends at most one seek in this time.
const double kSeekInterval = 0.03;

double clamp01(double value)
{
    return std::min(1.0, std::max(0.0, value));
}

// The three pieces of a track: the caps at their own size, the fill between.
void drawTrack(Window* window, const Rect& track, const BitmapSlice& leftCap, const BitmapSlice& fill,
               const BitmapSlice& rightCap)
{
    window->drawSliceAt(track.x, track.y, leftCap);
    const float fillLeft = track.x + leftCap.width;
    const float fillRight = track.x + track.width - rightCap.width;
    drawSliceIn(window, fill, fillLeft, track.y, fillRight - fillLeft, fill.height);
    window->drawSliceAt(fillRight, track.y, rightCap);
}

} // namespace

VideoControlsMetadataCell::VideoControlsMetadataCell(const boost::shared_ptr<ContentItem>& shownItem,
                                                     MoviePlayer* player)
    : MetadataCell(shownItem),
      font_(FtFont::get(0, 11, 0, FT_ENCODING_UNICODE)),
      soundIcon_(getUiPart("vidplay.sound")),
      bufferLeftCap_(getUiPart("vidplay.bufhead.lcap")),
      bufferRightCap_(mirroredSlice(getUiPart("vidplay.bufhead.lcap"))),
      bufferFill_(getUiPart("vidplay.bufhead.fill")),
      knob_(getUiPart("vidplay.curpos")),
      glow_(getUiPart("md.buffer.glow")),
      trackLeftCap_(mirroredSlice(getUiPart("vidplay.notch.rcap"))),
      trackRightCap_(getUiPart("vidplay.notch.rcap")),
      trackFill_(getUiPart("vidplay.notch.fill")),
      player_(player)
{
    // Pause pictures and disabled to begin with: opened enables the button, and stateChanged swaps
    // the pictures when paused_ flips.
    playButton_.setImages(getUiPart("vidplay.pause"), getUiPart("vidplay.pause.dn"));
    playButton_.setClickCallback([this] { onPlayClicked(); });
    playButton_.setEnabled(false);
    addChild(&playButton_);
    if (player_)
        player_->setSecondListener(this);
    // The buffering sweep shows until the player opens.
    glowAlpha_.animateTo(1.0f, true, kGlowFadeSeconds);
}

VideoControlsMetadataCell::~VideoControlsMetadataCell()
{
    detach();
}

// Takes the cell off the player, which would otherwise go on calling a destroyed listener. The
// destructor runs it too, so an earlier call must leave the second one nothing to do; after closed
// there is no player to unregister from.
void VideoControlsMetadataCell::detach()
{
    if (player_ && !detached_) {
        player_->setSecondListener(nullptr);
        player_ = nullptr;
    }
    detached_ = true;
}

void VideoControlsMetadataCell::measureTimeLabel()
{
    if (duration_ < 0.0 || failed_)
        return;
    // The room fits the longest label of the video's length.
    const wchar_t* sample;
    // The limits are 10, 100 and 1000 minutes. A video of 754 s ends at 12:34 and gets the room of
    // "99:99 / 99:99"; from 60000 s on the size stays as it was.
    if (duration_ < 600.0)
        sample = L"9:99 / 9:99";
    else if (duration_ < 6000.0)
        sample = L"99:99 / 99:99";
    else if (duration_ < 60000.0)
        sample = L"999:99 / 999:99";
    else
        return;
    const std::wstring text(sample);
    timeLabelSize_ = font_->measureTextInRect(text.data(), text.data() + text.size(),
                                              Rect(0.0f, 0.0f, 1000.0f, 1000.0f), 0);
}

void VideoControlsMetadataCell::layout()
{
    const float y = bounds.y;
    const float w = bounds.width;
    const float h = bounds.height;
    // Every element is centred on the line 6 pixels above the middle; x
    // counts from the line's left edge.
    auto centredTop = [&](float height) { return y - 6.0f + (h - height) * 0.5f; };

    measureTimeLabel();
    const Rect button =
        Rect(5.0f, centredTop(playButton_.bounds.height), playButton_.bounds.width, playButton_.bounds.height)
            .rounded();
    playButton_.position = Vec3(button.x, button.y, playButton_.position.z);

    // The right-hand parts are placed from the right edge inwards: volume track, sound icon, time
    // label; the seek track takes what is left. The volume track is a tenth of the width but at
    // least 35: a width of 604 gives 60, a width of 300 gives 35.
    const float trackWidth = std::trunc(std::max(35.0f, w * 0.1f));
    volumeTrack_ = Rect(w - trackWidth - 12.0f, centredTop(trackFill_.height), trackWidth, trackFill_.height).rounded();
    soundRect_ = Rect(volumeTrack_.x - soundIcon_.width - 5.0f, volumeTrack_.y, soundIcon_.width, volumeTrack_.height)
                     .rounded();
    timeLabelRect_ = Rect(soundRect_.x - timeLabelSize_.x - 10.0f, centredTop(timeLabelSize_.y), timeLabelSize_.x,
                          timeLabelSize_.y)
                         .rounded();
    const float seekLeft = playButton_.bounds.width + 10.0f;
    seekTrack_ = Rect(seekLeft, centredTop(trackFill_.height), timeLabelRect_.x - seekLeft - 5.0f, trackFill_.height)
                     .rounded();
    positionKnobRect_ = Rect(seekTrack_.x, centredTop(knob_.height), knob_.width, knob_.height).rounded();
    // Both tracks have the same height and centre line, so the position knob's y and size suit the
    // volume knob as well; placeVolumeKnob changes only x.
    volumeKnobRect_ = positionKnobRect_;
    if (player_)
        placeVolumeKnob(player_->volume());
    requestRedraw();
}

namespace {

// The knob's centre travels from 5 inside the left end to 5 inside the right end. On a track at x
// 50, 210 wide, the fraction 0.5 puts the centre at 0.5 * 200 + 50 + 5 = 155. A fraction outside 0
// to 1, beyond a tiny tolerance, leaves the knob where it is.
void placeKnob(Rect& knob, const Rect& track, double fraction)
{
    if (fraction < -FLT_EPSILON || fraction > 1.0000001)
        return;
    knob.x = static_cast<float>(fraction * (track.width - 10.0f) + track.x + 5.0f - knob.width * 0.5f);
}

} // namespace

void VideoControlsMetadataCell::placePositionKnob(double fraction)
{
    placeKnob(positionKnobRect_, seekTrack_, fraction);
}

void VideoControlsMetadataCell::placeVolumeKnob(double fraction)
{
    placeKnob(volumeKnobRect_, volumeTrack_, fraction);
}

// Returns whether a seek was sent. Unless forced, a call too soon after the last seek changes
// nothing, and seekPending_ stays set for mouseUp to act on. With 0.4 buffered of a 200 s video, a
// request for 0.7 seeks to 80 s.
bool VideoControlsMetadataCell::seekTo(double fraction, bool force)
{
    if (!player_)
        return false;
    // Nothing past what has been downloaded.
    fraction = std::min(std::max(fraction, 0.0), bufferProgress_);
    const double now = currentTimeSeconds();
    if (!force && now - lastSeekTime_ <= kSeekInterval)
        return false;
    player_->seek(fraction * duration_);
    // Stored without waiting for the player, because update does not take over the player's
    // position while it is seeking.
    position_ = fraction * duration_;
    placePositionKnob(fraction);
    seekPending_ = false;
    lastSeekTime_ = now;
    timeLabelDirty_ = true;
    return true;
}

void VideoControlsMetadataCell::setVolume(double fraction)
{
    if (!player_)
        return;
    player_->setVolume(fraction);
    // The controller outlives the cell, so the chosen volume is kept there after the cell is gone.
    UIController::instance()->setVideoVolume(fraction);
    placeVolumeKnob(fraction);
}

void VideoControlsMetadataCell::onPlayClicked()
{
    if (!player_)
        return;
    // paused_ is not touched here; it follows in stateChanged, when the player reports its new
    // state.
    if (!paused_) {
        player_->pause();
        return;
    }
    // Play at the end starts again.
    if (duration_ > 0.0 && std::fabs(duration_ - position_) <= 0.1)
        player_->seek(0.0);
    player_->play();
}

bool VideoControlsMetadataCell::mouseDown(LayerEvent& event)
{
    if (!player_ || failed_)
        return false;
    const Vec2 p = windowToLocal(event.position.x, event.position.y);
    // Widens the clickable strip to about the knob's height: a knob 16 high on a track 8 high
    // gives 4 above and 4 below.
    const float grow = std::trunc((knob_.height - seekTrack_.height) * 0.5f);
    const Rect seekArea(seekTrack_.x, seekTrack_.y - grow, seekTrack_.width, seekTrack_.height + 2.0f * grow);
    if (seekArea.contains(p.x, p.y)) {
        // A press beyond the downloaded part moves the knob only to the end of the buffer. It is
        // then not under the pointer, and no drag begins unless the two still overlap.
        seekTo((p.x - seekTrack_.x) / seekTrack_.width, false);
        // The knob has just moved under the pointer.
        if (positionKnobRect_.contains(p.x, p.y))
            draggingPosition_ = true;
        requestRedraw();
    }
    const Rect volumeArea(volumeTrack_.x, volumeTrack_.y - grow, volumeTrack_.width,
                          volumeTrack_.height + 2.0f * grow);
    if (volumeArea.contains(p.x, p.y)) {
        setVolume((p.x - volumeTrack_.x) / volumeTrack_.width);
        if (volumeKnobRect_.contains(p.x, p.y))
            draggingVolume_ = true;
        requestRedraw();
    }
    return true;
}

void VideoControlsMetadataCell::mouseDragged(LayerEvent& event)
{
    if (!player_ || failed_)
        return;
    const Vec2 p = windowToLocal(event.position.x, event.position.y);
    if (draggingPosition_) {
        // Set before the call, since a seek that goes out clears it again. It therefore stays set
        // only when the interval held the seek back.
        seekPending_ = true;
        seekTo(clamp01((p.x - seekTrack_.x) / seekTrack_.width), false);
    }
    if (draggingVolume_) {
        // Clamped because the pointer may leave the track during a drag; past either end the
        // volume stays at 0 or 1.
        setVolume(clamp01((p.x - volumeTrack_.x) / volumeTrack_.width));
        requestRedraw();
    }
}

void VideoControlsMetadataCell::mouseUp(LayerEvent& event)
{
    if (player_ && !failed_ && draggingPosition_ && seekPending_) {
        // The seek held back last is sent now.
        const Vec2 p = windowToLocal(event.position.x, event.position.y);
        seekTo((p.x - seekTrack_.x) / seekTrack_.width, true);
    }
    // Cleared on every release, even when the player failed or closed during the drag, so that no
    // later movement continues it.
    draggingPosition_ = false;
    draggingVolume_ = false;
}

void VideoControlsMetadataCell::update(Window*)
{
    if (glowAlpha_.isAnimating()) {
        glowAlpha_.value();
        requestRedraw();
    }
    if (!player_ || failed_ || !player_->isOpen())
        return;
    // While the player is not playing, the cell's own position_ stands, such as the end set by
    // playbackEnded.
    const double shown = player_->isPlaying() ? player_->position() : position_;
    // Before the duration is known this gives a negative position; the knob then stays put, and
    // renderTimeLabel shows 0:00.
    const double clamped = std::min(shown, duration_);
    const double buffered = player_->bufferProgress();
    if (duration_ > 0.0) {
        // The label is rendered again when the whole second changes, as from 12.9 to 13.1, and not
        // on every update.
        if (std::floor(position_) != std::floor(clamped))
            timeLabelDirty_ = true;
        if (buffered != bufferProgress_)
            requestRedraw();
    }
    // During a drag or a running seek the player's position may still be the old one; taking it
    // would pull the knob back from where the user put it.
    const bool seeking = player_->state() == MoviePlayer::seeking;
    if (!draggingPosition_ && !seeking)
        position_ = clamped;
    // Stored after the comparison above, which needs the previous value to notice progress.
    bufferProgress_ = buffered;
    const double duration = player_->duration();
    // The time label's room depends on the duration.
    if (duration_ < 0.0 && duration > 0.0)
        setNeedsLayout();
    duration_ = duration;
    if (timeLabelDirty_)
        renderTimeLabel();
    if (!draggingPosition_ && duration_ > 0.0 && position_ > 0.0 && !seeking)
        placePositionKnob(position_ / duration_);
}

void VideoControlsMetadataCell::renderTimeLabel()
{
    // Returning here leaves timeLabelDirty_ set, so update tries again until the duration is
    // known.
    if (!player_ || duration_ < 0.0 || failed_)
        return;
    if (player_->isOpen()) {
        // Minutes are not split into hours: 75.4 s of 3723 s reads "1:15 / 62:03".
        const long p = std::max(0L, static_cast<long>(roundToInt(static_cast<float>(position_))));
        const long d = static_cast<long>(roundToInt(static_cast<float>(duration_)));
        wchar_t text[64];
        swprintf(text, sizeof text / sizeof text[0], L"%ld:%02ld / %ld:%02ld", p / 60, p % 60, d / 60, d % 60);
        timeText_ = text;
        timeBitmap_ = font_->renderText(timeText_, textColour_, 0);
    }
    timeLabelDirty_ = false;
}

void VideoControlsMetadataCell::draw(Window* window_)
{
    drawTrack(window_, seekTrack_, trackLeftCap_, trackFill_, trackRightCap_);
    // After a failure the tracks stay, without buffer, knob or time.
    if (player_ && !failed_ && player_->isOpen() && duration_ > 0.0) {
        // The fill grows with the buffer and the right cap comes only at exactly 1.0. With a track
        // 200 wide and caps of 4, half a buffer draws a fill of 192 * 0.5 = 96 after the left cap.
        if (bufferProgress_ > 0.0 && bufferProgress_ <= 1.0) {
            window_->drawSliceAt(seekTrack_.x, seekTrack_.y, bufferLeftCap_);
            const float fillWidth = static_cast<float>(
                (seekTrack_.width - bufferLeftCap_.width - bufferRightCap_.width) * bufferProgress_);
            drawSliceIn(window_, bufferFill_, seekTrack_.x + bufferLeftCap_.width, seekTrack_.y, fillWidth,
                        bufferFill_.height);
            if (bufferProgress_ == 1.0)
                window_->drawSliceAt(seekTrack_.x + seekTrack_.width - bufferRightCap_.width, seekTrack_.y,
                                     bufferRightCap_);
        }
        drawSliceIn(window_, knob_, positionKnobRect_.x, positionKnobRect_.y, positionKnobRect_.width,
                    positionKnobRect_.height);
        if (timeBitmap_) {
            // At its own size in the room kept for the longest label.
            window_->setAlpha(0.5f);
            window_->drawBitmapAt(timeLabelRect_.x, timeLabelRect_.y, timeBitmap_);
            window_->setAlpha(1.0f);
        }
    }
    drawSliceIn(window_, soundIcon_, soundRect_.x, soundRect_.y, soundRect_.width, soundRect_.height);
    drawTrack(window_, volumeTrack_, trackLeftCap_, trackFill_, trackRightCap_);
    drawSliceIn(window_, knob_, volumeKnobRect_.x, volumeKnobRect_.y, volumeKnobRect_.width, volumeKnobRect_.height);

    const float a = glowAlpha_.value();
    if (a > FLT_EPSILON) {
        const double now = currentTimeSeconds();
        // s runs from 0 to 1 over a sweep. The glow fades in up to 0.3, is full until 0.7 and
        // fades out after that: at 0.15 and at 0.85 it has half of its strength.
        double s = (now - glowStartTime_) * 0.5;
        // One sweep every 2 s.
        if (s >= 1.0) {
            glowStartTime_ = now;
            s = 0.0;
        }
        float alpha_ = a;
        if (s < 0.3)
            alpha_ *= static_cast<float>(s * 3.3333332);
        else if (s > 0.7)
            alpha_ *= static_cast<float>((1.0 - s) * 3.3333332);
        window_->setAlpha(alpha_);
        // The glow, 65 wide, starts 20 left of the track and ends 20 past its right end. On a
        // track 225 wide it travels 200, from -20 to 180, where its right edge is at 245.
        drawSliceIn(window_, glow_, static_cast<float>(s * (seekTrack_.width - 65.0f + 40.0f)) + seekTrack_.x - 20.0f,
                    seekTrack_.y - 5.0f, 65.0f, 19.0f);
        window_->setAlpha(1.0f);
        // Each frame asks for the next while the glow is visible; once it has faded out, this
        // chain stops.
        requestRedraw();
    }
}

void VideoControlsMetadataCell::stateChanged(MoviePlayer* player)
{
    // The button shows what a click would do, so playing brings the pause pictures and paused the
    // play pictures. States not listed, seeking among them, leave the button alone.
    switch (player->state()) {
    case MoviePlayer::playing:
        if (paused_)
            playButton_.setImages(getUiPart("vidplay.pause"), getUiPart("vidplay.pause.dn"));
        paused_ = false;
        break;
    case MoviePlayer::paused:
        if (!paused_)
            playButton_.setImages(getUiPart("vidplay.play"), getUiPart("vidplay.play.dn"));
        paused_ = true;
        break;
    case MoviePlayer::failed:
        playButton_.setEnabled(false);
        // A player that fails before it opens never reaches opened, so the buffering sweep has to
        // be faded out here too.
        glowAlpha_.animateTo(0.0f, true, kGlowFadeSeconds);
        failed_ = true;
        break;
    default:
        break;
    }
}

void VideoControlsMetadataCell::playbackEnded(MoviePlayer*)
{
    if (!player_)
        return;
    // Pausing at the end and setting position_ to the full duration lets the next click on play
    // start from the beginning, by the test in onPlayClicked.
    player_->pause();
    position_ = duration_;
    timeLabelDirty_ = true;
    requestRedraw();
}

void VideoControlsMetadataCell::opened(MoviePlayer*)
{
    playButton_.setEnabled(true);
    timeLabelDirty_ = true;
    requestRedraw();
    // Ends the buffering sweep that the constructor started.
    glowAlpha_.animateTo(0.0f, true, kGlowFadeSeconds);
}

void VideoControlsMetadataCell::closed(MoviePlayer*)
{
    // Dropped without unregistering; from here on detach and the mouse handlers find no player and
    // leave it alone.
    player_ = nullptr;
}

} // namespace tesvara
