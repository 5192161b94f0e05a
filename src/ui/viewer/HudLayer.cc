#include "ui/viewer/HudLayer.h"

#include "core/utils/PlatformServices.h"
#include "render/Window.h"
#include "ui/widgets/NumericUtils.h"

#include <cmath>

namespace tesvara {

HudLayer::HudLayer()
{
    shopButton.flags |= hidden;
    addChild(&metadata);
    addChild(&lowerBar);
    addChild(&upperBar);
    addChild(&shopButton);
    addChild(&panels);
    addChild(&status);
    addChild(&categoryMenu);
}

void HudLayer::applyTransform(Matrix4& matrix)
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return;
    const Rect& world = window->worldRect();
    matrix.translate(world.x, world.y, -1.0f);
    const float scale = 1.0f / window->pixelsPerUnit();
    matrix.scale(scale, scale, scale);
}

void HudLayer::update(Window* window_)
{
    if (window_->pixelsPerUnit() <= 0.0f)
        return;
    const Rect& world = window_->worldRect();
    if (std::round(world.width * window_->pixelsPerUnit()) != width_ ||
        std::round(world.height * window_->pixelsPerUnit()) != height_)
        setNeedsLayout();
}

void HudLayer::layout()
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return;
    const Rect& world = window->worldRect();
    width_ = std::round(world.width * window->pixelsPerUnit());
    height_ = std::round(world.height * window->pixelsPerUnit());
    // The box's anchor is its top centre: centred at 40 % of the height.
    status.position = Vec3(roundToInt(width_ * 0.5f), roundToInt(height_ * 0.4f), 0.0f);
    const float barHeight = lowerBar.bounds.height;
    lowerBar.setFrame(0.0f, height_ - barHeight, width_, barHeight);
    panels.setFrame(0.0f, 0.0f, width_, height_);
    panels.adPanel.setFrame(0.0f, 0.0f, width_, height_);
}

void HudLayer::setHudHidden(bool hidden_)
{
    hudHidden_ = hidden_;
}

void HudLayer::wake()
{
    setHudHidden(false);
    lastActivity_ = currentTimeSeconds();
}

} // namespace tesvara
