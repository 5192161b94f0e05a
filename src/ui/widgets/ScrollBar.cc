/*
 * Turns presses and drags on the bar into a position from 0 to 1 and reports it to the listener.
 * The thumb is worked out afresh from the bounds, position_ and visibleFraction_ whenever it is
 * drawn or pressed. visibleFraction_ comes from the friend ScrollLayer, which sets it during its
 * own layout.
 */
#include "ui/widgets/ScrollBar.h"

#include "render/Window.h"

#include <algorithm>

namespace tesvara {

namespace {

// The track leaves this much at each end of the bar.
const float kTrackInset = 4.0f;
const float kMinimumThumb = 15.0f;
const float kBarAlpha = 0.2f;

float clampUnit(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

} // namespace

ScrollBar::ScrollBar() : thumbImage_(getUiPart("panel.scroll.bar"), 4.0f, true)
{
    alpha = kBarAlpha;
}

void ScrollBar::setPosition(float position)
{
    position_ = clampUnit(position);
    if (listener_)
        listener_->scrollBarMoved(this);
}

// A bar 208 high has a track of 200; with a fraction of 0.25 and a position of 0.5 the thumb is 50
// long and starts at 150 * 0.5 + 4 = 79.
Rect ScrollBar::thumbRect()
{
    const float track = bounds.height - 2.0f * kTrackInset;
    const float length = std::max(kMinimumThumb, track * visibleFraction_);
    const float top = (track - length) * position_ + kTrackInset;
    return Rect(0.0f, top, 15.0f, length);
}

Vec2 ScrollBar::size()
{
    return Vec2(kWidth, 0.0f);
}

void ScrollBar::draw(Window* window_)
{
    const Rect thumb = thumbRect();
    window_->drawSlice3(3.0f, thumb.y, 7.0f, thumb.height, thumbImage_);
}

bool ScrollBar::mouseDown(LayerEvent& event)
{
    if (event.button != 0)
        return false;
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    if (!thumbRect().contains(local.x, local.y))
        setPosition((local.y - kTrackInset) / (bounds.height - 2.0f * kTrackInset));
    // Taken after a possible jump, so a drag goes on from where the press put the thumb.
    positionAtPress_ = position_;
    return true;
}

void ScrollBar::mouseDragged(LayerEvent& event)
{
    // The distance the thumb can travel; none when it fills the track.
    const float travel = (1.0f - visibleFraction_) * (bounds.height - 2.0f * kTrackInset);
    if (!window || !(travel > 0.0f))
        return;
    setPosition(positionAtPress_ + event.dragDelta.y * window->pixelsPerUnit() / travel);
}

} // namespace tesvara
