#pragma once

#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/viewer/DetailControlsLayer.h"
#include "ui/viewer/ThumbstripLayer.h"
#include "ui/viewer/WallScroller.h"
#include "ui/widgets/AdThumbLayer.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/Button.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class ContentDisplayLayer;

// The bar along the bottom of the viewer. On the wall it is 43 pixels high
// with the mode button, the wall scroller and the logo button; in the detail view it grows to
// 101 pixels with the mode button, the detail controls, the thumbnail strip
// and the about thumbnail. The two looks cross-fade over 0.5 s whenever the
// shown display changes. Its owner places it and draws its background.
// Program's thread only.
class LowerNavLayer : public Layer2D, public sigslot::has_slots<> {
public:
    static constexpr float wallHeight = 43.0f;
    static constexpr float detailHeight = 101.0f;
    static constexpr float fadeSeconds = 0.5f;

    // Connects to the content layer's display changes on the program's
    // thread, once the layer tree stands.
    LowerNavLayer();
    ~LowerNavLayer() override;

    // The background over the bar's frame, in its parent's coordinates.
    void drawBackground(Window* window);
    void onDisplayChanged(const ContentDisplayLayer* display);
    void onModeButton();
    void onLogoButton();

    // 0 on the wall, 1 in the detail view, as of the last update.
    float modeValue() const { return modeValue_; }
    bool isModeFading() const { return modeFade_.isAnimating(); }
    // The display the mode button switches to; null when none is shown.
    ContentDisplayLayer* modeTarget() const { return modeTarget_; }

    void update(Window* window) override;
    void layout() override;

    Button modeButton;
    AdThumbLayer aboutThumb;
    WallScroller scroller;
    DetailControlsLayer detailControls;
    ThumbstripLayer thumbstrip;
    Button logoButton;

private:
    BitmapSlice background_;
    ContentDisplayLayer* modeTarget_ = nullptr;
    AnimatedFloat modeFade_;
    float modeValue_ = 0.0f;
    // Lets the posted connection find out that the bar has gone.
    boost::shared_ptr<bool> alive_;
};

} // namespace tesvara
