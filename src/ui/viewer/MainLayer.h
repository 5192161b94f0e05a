#pragma once

#include "render/Layer.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/HudLayer.h"
#include "ui/widgets/DragPane.h"

namespace tesvara {

// The root of the viewer's layer tree, covering the whole window: paints
// the background gradient and holds, bottom to top, the content, the
// heads-up display and the drag pane. Handles the keys of the whole viewer,
// Escape and Tab. Program's thread only.
class MainLayer : public Layer {
public:
    HudLayer hud;
    ContentLayer content;
    DragPane dragPane;
    // The gradient at the window's size, rebuilt when that changes.
    BitmapRef background;
    // Set by the heads-up display: the background fades to black with it.
    float backgroundAlpha = 1.0f;

    MainLayer();
    ~MainLayer() override;

    bool containsPoint(float x, float y) override;
    void layout() override;
    void draw(Window* window) override;
    // A click on the bare background takes the keyboard focus away.
    bool mouseDown(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;
};

} // namespace tesvara
