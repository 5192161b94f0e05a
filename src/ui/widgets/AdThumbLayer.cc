/*
 * Draws the thumbnail from a background, a centred logo and arrows in the corners, and leads its
 * clicks to the advertisement panel. The button in the top-left corner calls clicked() directly; a
 * press elsewhere is counted and then passed through the same button, so both ways share one
 * callback.
 */
#include "ui/widgets/AdThumbLayer.h"

#include "render/Window.h"
#include "ui/widgets/AdPanel.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

namespace {

// Mirrors the corners of a copy, so one arrow image serves all four corners.
BitmapSlice flipped(const BitmapSlice& slice, bool horizontally, bool vertically)
{
    BitmapSlice result = slice;
    if (horizontally)
        result.corners.flipHorizontal();
    if (vertically)
        result.corners.flipVertical();
    return result;
}

} // namespace

AdThumbLayer::AdThumbLayer() : background_(getUiPart("sa.bg")), logo_(getUiPart("sa.halvoran"))
{
    const BitmapSlice arrow = getUiPart("sa.arrow.16");
    topRight_ = flipped(arrow, true, false);
    bottomRight_ = flipped(arrow, true, true);
    bottomLeft_ = flipped(arrow, false, true);
    open_.setImages(arrow, getUiPart("sa.arrow"));
    open_.position = Vec3(4.0f, 4.0f, 0.0f);
    open_.setClickCallback(boost::bind(&AdThumbLayer::clicked, this));
    addChild(&open_);
}

AdThumbLayer::~AdThumbLayer() {}

void AdThumbLayer::clicked()
{
    // With the panel already open this changes nothing, as setVisible() ignores a repeated state.
    ViewerServices::instance()->adPanel()->setVisible(true);
}

void AdThumbLayer::draw(Window* window_)
{
    const Rect& b = bounds;
    window_->setAlpha(1.0f);
    window_->drawSliceQuad(Quad::fromRect(b, 0.0f), background_);
    // Centring can land on half a pixel, as (101 - 50) / 2 = 25.5 does, hence the rounding.
    const Rect logo =
        Rect(b.x + (b.width - logo_.width) / 2, b.y + (b.height - logo_.height) / 2, logo_.width, logo_.height)
            .rounded();
    window_->drawSliceQuad(Quad::fromRect(logo, 0.0f), logo_);
    // The top-left arrow is missing here because the child button open_ shows it.
    window_->drawSliceAt(b.x + b.width - 16.0f, 4.0f, topRight_);
    window_->drawSliceAt(b.x + b.width - 16.0f, b.y + b.height - 16.0f, bottomRight_);
    window_->drawSliceAt(4.0f, b.y + b.height - 16.0f, bottomLeft_);
}

bool AdThumbLayer::mouseDown(LayerEvent&)
{
    ViewerServices::instance()->countAdClick(ViewerServices::AdThumbClick);
    open_.performClick(true);
    return true;
}

void AdThumbLayer::mouseUp(LayerEvent&) {}

} // namespace tesvara
