#pragma once

#include "render/Layer2D.h"
#include "ui/viewer/DetailControlsLayer.h"
#include "ui/viewer/ThumbstripLayer.h"

namespace tesvara {

// The lower bar, in its least form: 43 pixels high, it holds the detail
// controls and the thumbnail strip as hidden children (the detail view
// flashes the buttons and reads the bar's frame) and draws nothing; its
// owner places it along the bottom of the window. Program's thread only.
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

    DetailControlsLayer detailControls;
    ThumbstripLayer thumbstrip;
};

} // namespace tesvara
