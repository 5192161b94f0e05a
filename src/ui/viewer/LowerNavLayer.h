#pragma once

#include "render/Layer2D.h"
#include "ui/viewer/DetailControlsLayer.h"
#include "ui/viewer/ThumbstripLayer.h"
#include "ui/widgets/AnimatedFloat.h"

namespace tesvara {

// The lower bar, in its least form: 43 pixels high, it holds the detail
// controls and the thumbnail strip as hidden children (the detail view
// flashes the buttons and reads the bar's frame) and draws nothing; its
// owner places it along the bottom of the window. Its mode fade (0 on the
// wall, 1 in the detail view) moves only when told. Program's thread only.
class LowerNavLayer : public Layer2D {
public:
    LowerNavLayer()
    {
        setBounds(0.0f, 0.0f, 0.0f, 43.0f);
        detailControls.anchor = Vec2(0.0f, 0.0f);
        thumbstrip.anchor = Vec2(0.0f, 0.0f);
        detailControls.flags |= hidden;
        thumbstrip.flags |= hidden;
        addChild(&detailControls);
        addChild(&thumbstrip);
    }

    // Fades the mode to 0 (wall) or 1 (detail view) over 0.5 s.
    void setModeTarget(float target) { modeFade_.animateTo(target, true, 0.5f); }
    bool isModeFading() const { return modeFade_.isAnimating(); }
    // The mode fade's value at the last update.
    float modeValue() const { return modeValue_; }

    void update(Window*) override
    {
        if (modeFade_.isAnimating())
            modeValue_ = modeFade_.value();
    }

    DetailControlsLayer detailControls;
    ThumbstripLayer thumbstrip;

private:
    AnimatedFloat modeFade_;
    float modeValue_ = 0.0f;
};

} // namespace tesvara
