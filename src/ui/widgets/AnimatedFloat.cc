#include "ui/widgets/AnimatedFloat.h"

#include "core/utils/PlatformServices.h"

#include <cmath>
#include <limits>

namespace tesvara {

namespace {

// The animation ends once this fraction of its time has passed: the
// single-precision 1 - 2^-23, so a read that lands a rounding error short of
// the end still comes to rest.
const double kEndFraction = 1.0f - std::numeric_limits<float>::epsilon();

// Shared by the three types: the eased fraction, ending the animation when
// its time is up. A zero or negative duration is up at the first read.
double easedProgress(double& startTime, float duration)
{
    if (startTime == 0)
        return 1.0;
    if (duration <= 0.0f) {
        startTime = 0;
        return 1.0;
    }
    const double t = (currentTimeSeconds() - startTime) / duration;
    if (t >= kEndFraction) {
        startTime = 0;
        return 1.0;
    }
    return 0.5 - 0.5 * std::cos(M_PI * t);
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

double AnimatedFloat::progress()
{
    return easedProgress(startTime_, duration_);
}

float AnimatedFloat::value()
{
    const float t = static_cast<float>(progress());
    // Once ended, the target itself: from + (to - from) may miss it by a
    // rounding error.
    if (startTime_ == 0)
        return to_;
    return from_ + t * (to_ - from_);
}

void AnimatedFloat::animateTo(const float& target, bool animated, float duration)
{
    if (target == to_)
        return;
    if (animated) {
        from_ = value();
        to_ = target;
        startTime_ = currentTimeSeconds();
        duration_ = duration;
    } else {
        to_ = target;
        startTime_ = 0;
    }
}

double AnimatedPoint::progress()
{
    return easedProgress(startTime_, duration_);
}

Vec2 AnimatedPoint::value()
{
    const float t = static_cast<float>(progress());
    if (startTime_ == 0)
        return Vec2(toX_, toY_);
    return Vec2(fromX_ + t * (toX_ - fromX_), fromY_ + t * (toY_ - fromY_));
}

void AnimatedPoint::animateTo(const Vec2& target, bool animated, float duration)
{
    if (target.x == toX_ && target.y == toY_)
        return;
    if (animated) {
        const Vec2 current = value();
        fromX_ = current.x;
        fromY_ = current.y;
        startTime_ = currentTimeSeconds();
        duration_ = duration;
    } else {
        startTime_ = 0;
    }
    toX_ = target.x;
    toY_ = target.y;
}

double AnimatedRect::progress()
{
    return easedProgress(startTime_, duration_);
}

Rect AnimatedRect::value()
{
    const float t = static_cast<float>(progress());
    if (startTime_ == 0)
        return to_;
    return Rect::lerp(t, from_, to_);
}

void AnimatedRect::animateTo(const Rect& target, bool animated, float duration)
{
    if (sameRect(target, to_))
        return;
    if (animated) {
        from_ = value();
        startTime_ = currentTimeSeconds();
        duration_ = duration;
    } else {
        startTime_ = 0;
    }
    to_ = target;
}

} // namespace tesvara
