#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/Button.h"

namespace tesvara {

// The small clickable picture of the service in the lower navigation bar,
// with an arrow in each corner; the top-left arrow is a button. Any click
// opens the advertisement panel; one outside the button also counts a thumb
// click. Its owner sets its size. Program's thread only.
class AdThumbLayer : public Layer2D {
public:
    AdThumbLayer();
    ~AdThumbLayer() override;

    // Opens the viewer's advertisement panel.
    void clicked();
    Button& openButton() { return open_; }

    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

private:
    BitmapSlice background_;
    BitmapSlice logo_;
    BitmapSlice topRight_;
    BitmapSlice bottomRight_;
    BitmapSlice bottomLeft_;
    Button open_;
};

} // namespace tesvara
