#pragma once

#include "render/Layer.h"

namespace tesvara {

class ContentLayer;

// The top layer of the content: draws the image that flies between the
// displays in a cross-fade and, while one runs, takes every click and wheel
// turn over the content so that neither display reacts to them.
class ContentTransitionLayer : public Layer {
public:
    explicit ContentTransitionLayer(ContentLayer* contentLayer) : contentLayer_(contentLayer) {}

    // True while a cross-fade runs; otherwise hits pass through.
    bool active = false;

    bool containsPoint(float x, float y) override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    bool scrollWheel(LayerEvent& event) override;

private:
    ContentLayer* contentLayer_; // not owned: the owner
};

} // namespace tesvara
