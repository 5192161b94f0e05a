#pragma once

#include "ui/viewer/MetadataCell.h"

namespace tesvara {

class MoviePlayer;

// The video controls line of a video item, in its least form: the player it
// would drive (not owned).
class VideoControlsMetadataCell : public MetadataCell {
public:
    VideoControlsMetadataCell(const boost::shared_ptr<ContentItem>& item, MoviePlayer* player)
        : MetadataCell(item), player_(player)
    {
    }

    MoviePlayer* player() const { return player_; }

private:
    MoviePlayer* player_;
};

} // namespace tesvara
