/*
 * Fits an icon into its bounds: layout() works out the rect that draw() uses, and setIcon() asks
 * for both again.
 */
#include "ui/viewer/NavPathLayer.h"

#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/SliceFrame.h"

namespace tesvara {

namespace {

const float kMaxIconHeight = 27.0f;

} // namespace

void NavPathLayer::setIcon(const BitmapSlice& icon)
{
    icon_ = icon;
    setNeedsLayoutAndRedraw();
}

void NavPathLayer::layout()
{
    float width = icon_.width;
    float height = icon_.height;
    if (height > kMaxIconHeight) {
        // The width shrinks in proportion: a 40 by 54 icon becomes 20 by 27.
        width = roundToInt(width / height * kMaxIconHeight);
        height = kMaxIconHeight;
    }
    iconRect_ = Rect(0.0f, roundToInt(bounds.y + (bounds.height - height) / 2.0f), roundToInt(width),
                     roundToInt(height));
}

void NavPathLayer::draw(Window* window_)
{
    drawSliceIn(window_, icon_, iconRect_.x, iconRect_.y, iconRect_.width, iconRect_.height);
}

} // namespace tesvara
