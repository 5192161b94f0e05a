#pragma once

#include "render/Layer2D.h"
#include "ui/widgets/ScrollBar.h"

namespace tesvara {

// A clipping viewport over one taller content layer, scrolled vertically by
// the wheel and by its bar and sliding smoothly towards the wanted offset.
// The content's bounds origin y is the scroll offset. The content is not
// owned. Program's thread only.
class ScrollLayer : public Layer2D, public ScrollBar::Listener {
public:
    ScrollLayer();
    ~ScrollLayer() override;

    // The old content leaves the children (not deleted); the bar stays last.
    void setContentLayer(Layer2D* layer);
    Layer2D* contentLayer() const { return content_; }
    ScrollBar& scrollBar() { return bar_; }
    float targetOffset() const { return targetOffset_; }

    // Floors and clamps the offset; animated, only the target moves and the
    // frames slide the content there.
    void scrollTo(float offset, bool animated);
    // The bar position of an offset, 0 when the content fits.
    float offsetToPosition(float offset);
    // Follows an offset the content set itself.
    void syncFromContent();

    bool clipsHitTest() override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    void drawAfterChildren(Window* window) override;
    // Every wheel event is consumed, with or without content.
    bool scrollWheel(LayerEvent& event) override;
    void scrollBarMoved(ScrollBar* bar) override;

private:
    // Content height minus viewport height, at least 0.
    float maximumOffset() const;
    void setContentOffset(float offset);

    Layer2D* content_ = nullptr;
    ScrollBar bar_;
    float targetOffset_ = 0.0f;
};

} // namespace tesvara
