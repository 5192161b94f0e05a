#pragma once

// Eased values: each moves from where it is to a new target over a fixed
// time along a cosine ease. They hold no timer; the value is computed from
// `currentTimeSeconds` whenever it is read, so an owner reads it while it
// updates or draws and requests redraws itself while `isAnimating()`.
// Plain values, copied freely; program's thread only.

#include "render/Geometry.h"

namespace tesvara {

class AnimatedFloat {
public:
    AnimatedFloat() {}
    explicit AnimatedFloat(float value) : to_(value) {}

    // Eased fraction 0..1 of the running animation; 1 at rest. A read at or
    // after the end (or of a zero-length animation) ends it.
    double progress();
    float value();
    // True from animateTo(..., true, ...) until a read ends the animation;
    // never looks at the clock.
    bool isAnimating() const { return startTime_ != 0; }
    float target() const { return to_; }

    // The current target again changes nothing, not even a running
    // animation. Animated, it starts from the current value with the full
    // duration; otherwise the value jumps and any animation stops.
    void animateTo(const float& target, bool animated, float duration);

private:
    float from_ = 0.0f;
    float to_ = 0.0f;
    double startTime_ = 0;
    float duration_ = 0.0f;
};

class AnimatedPoint {
public:
    AnimatedPoint() {}
    explicit AnimatedPoint(const Vec2& value) : toX_(value.x), toY_(value.y) {}

    double progress();
    Vec2 value();
    bool isAnimating() const { return startTime_ != 0; }
    Vec2 target() const { return Vec2(toX_, toY_); }
    // A point that differs in one coordinate only is a new target.
    void animateTo(const Vec2& target, bool animated, float duration);

private:
    float fromX_ = 0.0f;
    float fromY_ = 0.0f;
    float toX_ = 0.0f;
    float toY_ = 0.0f;
    double startTime_ = 0;
    float duration_ = 0.0f;
};

class AnimatedRect {
public:
    AnimatedRect() {}
    explicit AnimatedRect(const Rect& value) : to_(value) {}

    double progress();
    Rect value();
    bool isAnimating() const { return startTime_ != 0; }
    const Rect& target() const { return to_; }
    void animateTo(const Rect& target, bool animated, float duration);

private:
    Rect from_;
    Rect to_;
    double startTime_ = 0;
    float duration_ = 0.0f;
};

} // namespace tesvara
