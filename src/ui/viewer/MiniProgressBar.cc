/*
 * Draws the bar in two passes, the empty track over the whole width and then the filled pieces
 * over its left part. One shared instance holds the six skin pieces and no progress, so each
 * caller passes its own rect and value.
 */
#include "ui/viewer/MiniProgressBar.h"

#include "render/Window.h"

namespace tesvara {

MiniProgressBar* MiniProgressBar::instance()
{
    static MiniProgressBar* bar = new MiniProgressBar;
    return bar;
}

MiniProgressBar::MiniProgressBar()
    : left_(getUiPart("pb.mini.l")),
      middle_(getUiPart("pb.mini.m")),
      right_(getUiPart("pb.mini.r")),
      leftOn_(getUiPart("pb.mini.l.on")),
      middleOn_(getUiPart("pb.mini.m.on")),
      rightOn_(getUiPart("pb.mini.r.on"))
{
}

void MiniProgressBar::draw(Window* window, const Rect& rect, float progress)
{
    const float lw = left_.width;
    const float rw = right_.width;
    const float h = left_.height;
    window->drawSliceAt(rect.x, rect.y, left_);
    window->drawSliceQuad(Quad::fromRect(Rect(rect.x + lw, rect.y, rect.width - rw - lw, h), 0.0f),
                          middle_);
    window->drawSliceAt(rect.x + rect.width - rw, rect.y, right_);

    const float filled = rect.width * progress;
    // With caps 4 wide and a rect of 100, progress 0.05 fills 5 and draws nothing more; 0.5 fills
    // 50, of which the middle takes 42.
    if (!(lw + rw < filled))
        return;
    window->drawSliceAt(rect.x, rect.y, leftOn_);
    window->drawSliceQuad(Quad::fromRect(Rect(rect.x + lw, rect.y, filled - lw - rw, h), 0.0f),
                          middleOn_);
    window->drawSliceAt(rect.x + filled - rw, rect.y, rightOn_);
}

} // namespace tesvara
