#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"

namespace tesvara {

class ScrollLayer;

// The thin vertical bar of a scroll layer: a stretchable thumb whose length
// shows the visible fraction and whose place shows the position (0 at the
// top, 1 at the bottom). Pressing the track jumps there; dragging moves the
// thumb. It draws at a fifth of its parent's opacity. Program's thread only.
class ScrollBar : public Layer2D {
public:
    class Listener {
    public:
        virtual ~Listener() {}
        // After the position changed through the bar.
        virtual void scrollBarMoved(ScrollBar* bar) = 0;
    };

    static constexpr float kWidth = 13.0f;

    ScrollBar();

    void setListener(Listener* listener) { listener_ = listener; }
    // Clamped to [0, 1]; tells the listener.
    void setPosition(float position);
    float position() const { return position_; }
    float visibleFraction() const { return visibleFraction_; }
    // The thumb with a wider band for pressing, in local coordinates.
    Rect thumbRect();

    // (13, 0): the width is fixed, the height is the scroll layer's choice.
    Vec2 size() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;

private:
    friend class ScrollLayer;

    Listener* listener_ = nullptr;
    BitmapSlice3 thumbImage_;
    float position_ = 0.0f;
    float visibleFraction_ = 0.0f;
    float positionAtPress_ = 0.0f;
};

} // namespace tesvara
