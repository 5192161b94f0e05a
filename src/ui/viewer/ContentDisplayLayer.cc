/*
 * Gives the displays of a feed their shared default behaviour. A display that does not override
 * the transition pair declines the cross-fade, and ContentLayer then switches to or from it at
 * once. The metadata slots are chosen by the item's content type, and the transition state is read
 * from the content layer.
 */
#include "ui/viewer/ContentDisplayLayer.h"

#include "feeds/ContentItem.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/DefaultMetadataCell.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MetadataLayout.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/VideoControlsMetadataCell.h"
#include "ui/viewer/VideoMediaCell.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool ContentDisplayLayer::beginTransition(bool, BitmapRef&, Quad&, MediaCellPtr&, Vec2&)
{
    return false;
}

void ContentDisplayLayer::endTransition(bool, BitmapRef&, Quad&, MediaCellPtr&, Vec2&) {}

void ContentDisplayLayer::buildMetadataCells(const ItemPtr& item, const MediaCellPtr& mediaCell)
{
    if (!item || !mediaCell)
        return;
    MetadataLayout& metadata = UIController::instance()->hudLayer()->metadata;
    switch (item->getInt(L"contentType")) {
    case 1: // image
        metadata.setUpperCell(boost::make_shared<DefaultMetadataCell>(item));
        metadata.setLowerCell(boost::shared_ptr<MetadataCell>());
        break;
    case 2: { // video; the lower slot keeps its cell unless a player can be controlled
        metadata.setUpperCell(boost::make_shared<DefaultMetadataCell>(item));
        VideoMediaCell* video = dynamic_cast<VideoMediaCell*>(mediaCell.get());
        // Both tests matter: the cell may be of another kind, or a video cell may have no player
        // yet to control.
        if (video && video->player)
            metadata.setLowerCell(boost::make_shared<VideoControlsMetadataCell>(item, video->player));
        break;
    }
    // Other content types leave both slots as they are.
    default:
        break;
    }
}

bool ContentDisplayLayer::isTransitioning() const
{
    // A display made without a content layer counts as not in transition.
    return contentLayer_ && contentLayer_->isTransitioning();
}

} // namespace tesvara
